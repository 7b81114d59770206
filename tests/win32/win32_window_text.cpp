// Prints what a top-level window of another Wine process shows: its title, then the class, id
// and text of each child window, one per line in UTF-8, in the children's order; for a tree,
// a line "tree|ID|TEXT|expanded|CHILDREN" of its selected item; and last the id of the control
// with the keyboard focus. Waits up to the given seconds for a visible window whose title is
// exactly the given one. With --menu, waits for a context menu to show instead.
//   win32_window_text TITLE [SECONDS]
//   win32_window_text --menu [SECONDS]
#include <windows.h>
#include <commctrl.h>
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

// A tree's items live in the other process: the question and its answer go through memory
// taken there, as a tree message carries pointers the system does not copy across.
void PrintSelectedTreeItem(HWND tree)
{
    const auto selected = static_cast<LPARAM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == 0) {
        return;
    }
    DWORD processId = 0;
    ::GetWindowThreadProcessId(tree, &processId);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return;
    }
    constexpr int kTextLength = 512;
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + kTextLength * sizeof(wchar_t),
                                                       MEM_COMMIT, PAGE_READWRITE));
    if (remote != nullptr) {
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE;
        item.hItem = reinterpret_cast<HTREEITEM>(selected);
        item.stateMask = TVIS_EXPANDED;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
        item.cchTextMax = kTextLength;
        std::vector<wchar_t> text(kTextLength + 1);
        if (::WriteProcessMemory(process, remote, &item, sizeof item, nullptr) &&
            ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) &&
            ::ReadProcessMemory(process, remote, &item, sizeof item, nullptr) &&
            ::ReadProcessMemory(process, remote + sizeof(TVITEMW), text.data(), kTextLength * sizeof(wchar_t),
                                nullptr)) {
            // Listed children, not the item's claim to have some: a folder shows its plus sign
            // before it has been read.
            const bool listed = ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, selected) != 0;
            std::printf("tree|%d|%s|%s|%s\n", ::GetDlgCtrlID(tree), OneLine(text.data()).c_str(),
                        (item.state & TVIS_EXPANDED) ? "expanded" : "closed", listed ? "listed" : "none");
        }
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
}

BOOL CALLBACK FindMenu(HWND window, LPARAM found)
{
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (::IsWindowVisible(window) && std::wstring(className) == L"#32768") {
        *reinterpret_cast<bool*>(found) = true;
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
    if (std::wstring(className) == WC_TREEVIEWW) {
        PrintSelectedTreeItem(window);
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: win32_window_text TITLE [SECONDS] | --menu [SECONDS]\n");
        return 2;
    }
    // Lines end in "\n" alone, as the shell reading them expects.
    _setmode(_fileno(stdout), _O_BINARY);
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 20;
    if (std::wstring(argv[1]) == L"--menu") {
        bool shown = false;
        for (int tenth = 0; tenth < seconds * 10 && !shown; ++tenth) {
            ::EnumWindows(&FindMenu, reinterpret_cast<LPARAM>(&shown));
            if (!shown) {
                ::Sleep(100);
            }
        }
        if (!shown) {
            std::fprintf(stderr, "no context menu showed\n");
        }
        return shown ? 0 : 1;
    }
    Search search{argv[1]};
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
