#include "tests/win32/window_fit.h"

#include <cstdio>

#include "platform/win32/wide_text.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {

namespace {

std::wstring TextOf(HWND window)
{
    // One more than the reported length, for the null GetWindowTextW writes at the end; the resize
    // then cuts the string to the count it returns, so a failed read gives an empty text.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What the text needs in the control's font: its lines broken where it has line breaks, and,
// given a width, where a line would be wider, between words, as the control breaks them; with
// prefixes, an "&" marks the next letter and takes no room.
SIZE TextSize(HWND control, const std::wstring& text, int wrapWidth, bool prefixes)
{
    const HDC dc = ::GetDC(control);
    auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(SYSTEM_FONT));
    RECT needed{0, 0, wrapWidth, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                DT_CALCRECT | (prefixes ? 0 : DT_NOPREFIX) | DT_EXPANDTABS | (wrapWidth > 0 ? DT_WORDBREAK : 0));
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return {needed.right - needed.left, needed.bottom - needed.top};
}

struct Collected {
    HWND parent;
    std::vector<ControlFit> fits;
};

BOOL CALLBACK Collect(HWND control, LPARAM parameter)
{
    auto* collected = reinterpret_cast<Collected*>(parameter);
    if (::GetParent(control) != collected->parent || !::IsWindowVisible(control)) {
        return TRUE;
    }
    wchar_t className[64] = {};
    ::GetClassNameW(control, className, 64);
    const std::wstring kind = className;
    std::wstring text = TextOf(control);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    if (kind == L"SysDateTimePick32") {
        // Its text is what it shows; WM_GETTEXT gives it.
        wchar_t shown[64] = {};
        ::SendMessageW(control, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(shown));
        text = shown;
    } else if (kind != L"Button" && kind != L"Static") {
        return TRUE;
    }
    if (text.empty() || (kind == L"Static" && (style & SS_TYPEMASK) == SS_ICON)) {
        return TRUE;
    }
    RECT client;
    ::GetClientRect(control, &client);
    ControlFit fit;
    fit.control = Utf8(className) + "|" + std::to_string(::GetDlgCtrlID(control)) + "|" + Utf8(text);
    fit.room = {client.right, client.bottom};
    const DWORD buttonType = style & BS_TYPEMASK;
    const bool checkOrRadio = kind == L"Button" && buttonType != BS_PUSHBUTTON && buttonType != BS_DEFPUSHBUTTON &&
                              buttonType != BS_GROUPBOX;
    if (checkOrRadio) {
        // Its text stands beside the box or the circle and the gap after it.
        fit.room.cx -= ::GetSystemMetricsForDpi(SM_CXMENUCHECK, ::GetDpiForWindow(control)) +
                       2 * ::GetSystemMetrics(SM_CXEDGE);
    } else if (kind == L"Button") {
        // A push button draws its text inside its raised edge, a group box its title in its frame.
        fit.room.cx -= 2 * ::GetSystemMetrics(SM_CXEDGE);
        fit.room.cy -= 2 * ::GetSystemMetrics(SM_CYEDGE);
    } else if (kind == L"SysDateTimePick32") {
        // Beside the text, the drop-down button or the arrows.
        fit.room.cx -= ::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXEDGE);
        fit.room.cy -= 2 * ::GetSystemMetrics(SM_CYEDGE);
    } else {
        fit.widthCounts = (style & (SS_PATHELLIPSIS | SS_ENDELLIPSIS | SS_WORDELLIPSIS)) == 0;
    }
    // A text static breaks its lines between words, as does a multi-line button.
    const DWORD type = style & SS_TYPEMASK;
    const bool wraps = kind == L"Button" ? (style & BS_MULTILINE) != 0
                       : kind == L"Static" ? (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && fit.widthCounts
                                           : false;
    const bool prefixes = kind == L"Button" || (kind == L"Static" && (style & SS_NOPREFIX) == 0);
    fit.text = TextSize(control, text, wraps ? fit.room.cx : 0, prefixes);
    collected->fits.push_back(fit);
    return TRUE;
}

}  // namespace

std::string ControlFit::Describe() const
{
    std::string line;
    for (const char c : control) {
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return line + ": text " + std::to_string(text.cx) + "x" + std::to_string(text.cy) + " in " +
           std::to_string(room.cx) + "x" + std::to_string(room.cy) + (widthCounts ? "" : " (shortened to fit)");
}

std::vector<ControlFit> ControlFits(HWND window)
{
    // Passed to Collect by address; EnumChildWindows returns only after its last callback, so the
    // local outlives every use.
    Collected collected{window, {}};
    ::EnumChildWindows(window, &Collect, reinterpret_cast<LPARAM>(&collected));
    return collected.fits;
}

std::string Overflowing(const std::vector<ControlFit>& fits)
{
    std::string text;
    for (const ControlFit& fit : fits) {
        if (!fit.Fits()) {
            text += fit.Describe() + "\n";
        }
    }
    return text;
}

// Answers true only when the copy, all three writes and the closing of the file succeeded.
bool SaveWindowPicture(HWND window, const std::string& bmpPath)
{
    // Taken once every part of the window has painted: half a second of the window's own thread
    // handling its messages.
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Messages are handled by the thread that created the window. If that is this thread, the loop
    // has to dispatch them itself; for another thread's window it only waits.
    const bool ours = ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
    // The signed difference stays right when the tick count wraps: started at 0xFFFFFF00, until is
    // 0xF4, and the difference is still 500.
    for (const DWORD until = ::GetTickCount() + 500; static_cast<LONG>(until - ::GetTickCount()) > 0;) {
        if (!ours) {
            ::Sleep(50);
            continue;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        // Empties the queue, because the wait above wakes only for messages that arrived since the
        // queue was last looked at.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0) {
        return false;
    }
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bitmap owns the memory bits points to, so the file is written before DeleteObject below.
    // On failure bits stays null, which is checked before writing.
    const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // From the window's own surface: a part beyond the screen's edge is drawn there too.
    const HDC drawn = ::GetWindowDC(window);
    // GDI may hold drawing back in a batch; GdiFlush below completes it before the pixels are read
    // through bits.
    const bool copied = ::BitBlt(memory, 0, 0, width, height, drawn, 0, 0, SRCCOPY) != FALSE;
    ::ReleaseDC(window, drawn);
    ::GdiFlush();
    // Rows are padded to a multiple of 4 bytes: a width of 101 needs 303, and 306 masked gives
    // 304.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;  // "BM"
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    info.bmiHeader.biSizeImage = imageBytes;
    bool written = false;
    if (copied && bits != nullptr) {
        std::wstring wide;
        FILE* file = win32::WideFromUtf8(bmpPath, wide) ? _wfopen(wide.c_str(), L"wb") : nullptr;
        if (file != nullptr) {
            written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                      std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
                      std::fwrite(bits, imageBytes, 1, file) == 1;
            // fclose stands first so that the file is closed even after a failed write; its own
            // failure counts too, as buffered data may be written only then.
            written = std::fclose(file) == 0 && written;
        }
    }
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return written;
}

}  // namespace chronak::test
