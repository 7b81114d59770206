// Prints what a top-level window of another Wine process shows: its title, then the class, id
// and text of each child window, one per line in UTF-8, in the children's order, and last the id
// of the control with the keyboard focus. Waits up to the given seconds for a visible window
// whose title is exactly the given one.
//   win32_window_text TITLE [SECONDS]
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace {

std::string Utf8(const std::wstring& wide)
{
    std::string text;
    chronak::win32::Utf8FromWide(wide.c_str(), text);
    return text;
}

std::wstring Text(HWND window)
{
    // WM_GETTEXT reaches into the other process, which GetWindowText does not for a control.
    const auto length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

// Control texts carry line breaks: printed as "\n" so that each control stays one line.
std::string OneLine(const std::wstring& text)
{
    std::string line;
    for (const char c : Utf8(text)) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    if (::IsWindowVisible(window) && Text(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintChild(HWND window, LPARAM parent)
{
    if (::GetParent(window) != reinterpret_cast<HWND>(parent)) {
        return TRUE;  // only the window's own controls
    }
    wchar_t className[128] = {};
    ::GetClassNameW(window, className, 128);
    std::printf("%s|%d|%s\n", Utf8(className).c_str(), ::GetDlgCtrlID(window), OneLine(Text(window)).c_str());
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: win32_window_text TITLE [SECONDS]\n");
        return 2;
    }
    // Lines end in "\n" alone, as the shell reading them expects.
    _setmode(_fileno(stdout), _O_BINARY);
    Search search{argv[1]};
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 20;
    for (int tenth = 0; tenth < seconds * 10 && search.found == nullptr; ++tenth) {
        ::EnumWindows(&FindTitled, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            ::Sleep(100);
        }
    }
    if (search.found == nullptr) {
        std::fprintf(stderr, "no window titled \"%s\"\n", Utf8(search.title).c_str());
        return 1;
    }
    std::printf("%s\n", OneLine(Text(search.found)).c_str());
    ::EnumChildWindows(search.found, &PrintChild, reinterpret_cast<LPARAM>(search.found));
    // Last the control that has the keyboard focus in that window's thread.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(search.found, nullptr), &thread) && thread.hwndFocus) {
        std::printf("focus|%d\n", ::GetDlgCtrlID(thread.hwndFocus));
    }
    std::fflush(stdout);
    return 0;
}
