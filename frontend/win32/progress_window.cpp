#include "frontend/win32/progress_window.h"

#include "res/string_table.h"
#include "ui/dialog_geometry.h"

#include "platform/api/file_system.h"
#include "platform/win32/wide_text.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

namespace {

constexpr wchar_t kClassName[] = L"ChronakProgress";
// IDC_ARROW as a number: the name is the narrow form in a build without UNICODE.
constexpr WORD kSystemArrowCursor = 32512;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
// In dialog units, as a dialog template would give them: the window grows with its font, and so
// with the screen's DPI. The text is wide enough for a deep path and narrow enough to stay a
// small box on any screen; a line leaves room for the descenders.
constexpr int kMargin = 7;
constexpr int kTextWidth = 280;
constexpr int kLineHeight = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// The dialog font's size in points.
constexpr int kFontPoints = 8;

// The dialog manager's base units of a font: the average width of the Latin letters, and the
// character height.
BaseUnits BaseUnitsOf(HWND window, HFONT font)
{
    const HDC dc = ::GetDC(window);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    SIZE letters{};
    constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ::GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(kSystemArrowCursor));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);  // a second run finds it registered, which is as good
}

}  // namespace

CProgressWindow::~CProgressWindow()
{
    Close();
}

LRESULT CALLBACK CProgressWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CProgressWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        // "Abbrechen", Esc and the close box all stop the run.
        if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
            self->m_cancelled = true;
            return 0;
        }
        // Moved to a screen of another DPI: laid out anew for it where the system suggests.
        if (message == WM_DPICHANGED) {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            self->LayOut(HIWORD(wParam), suggested->left, suggested->top);
            return 0;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

SIZE CProgressWindow::FrameSize(UINT dpi) const
{
    RECT frame{0, 0, m_client.cx, m_client.cy};
    ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void CProgressWindow::LayOut(UINT dpi, int left, int top)
{
    const HFONT previous = m_font;
    m_font = ::CreateFontW(-::MulDiv(kFontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
    const BaseUnits base = BaseUnitsOf(m_window, m_font);
    const auto x = [base](int units) { return DialogUnitsToPixelsX(units, base); };
    const auto y = [base](int units) { return DialogUnitsToPixelsY(units, base); };
    ::SetWindowPos(m_count, nullptr, x(kMargin), y(kMargin), x(kTextWidth), y(kLineHeight),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(m_folder, nullptr, x(kMargin), y(kMargin + kLineHeight), x(kTextWidth), y(kLineHeight),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    const int buttonTop = 2 * kMargin + 2 * kLineHeight;
    ::SetWindowPos(m_cancel, nullptr, x(kMargin + kTextWidth - kButtonWidth), y(buttonTop), x(kButtonWidth),
                   y(kButtonHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    for (const HWND child : {m_count, m_folder, m_cancel}) {
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    }
    if (previous != nullptr) {
        ::DeleteObject(previous);
    }
    m_client = {x(2 * kMargin + kTextWidth), y(buttonTop + kButtonHeight + kMargin)};
    const SIZE frame = FrameSize(dpi);
    ::SetWindowPos(m_window, nullptr, left, top, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProgressWindow::Open(ProgressKind kind)
{
    Close();
    m_cancelled = false;
    m_kind = kind;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, &WindowProc);
    m_owner = AfxGetApp().m_ownerWindow;

    // Made first, then laid out for the DPI of the screen it is on, and centred over the dialog.
    m_window = ::CreateWindowExW(kExStyle, kClassName, WideText(AfxGetApp().GetTitle()).c_str(), kStyle, 0, 0, 0,
                                 0, m_owner, nullptr, instance, nullptr);
    if (m_window == nullptr) {
        return;
    }
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_count = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0, m_window, nullptr,
                                instance, nullptr);
    // The end of a path says where the run is; the middle is what gives way.
    m_folder = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_PATHELLIPSIS, 0, 0, 0, 0,
                                 m_window, nullptr, instance, nullptr);
    m_cancel = ::CreateWindowExW(0, L"BUTTON", WideText(ResText(IDS_PROGRESS_CANCEL)).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, m_window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    const UINT dpi = ::GetDpiForWindow(m_window);
    LayOut(dpi, 0, 0);
    const SIZE frame = FrameSize(dpi);
    RECT ownerRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (m_owner != nullptr) {
        ::GetWindowRect(m_owner, &ownerRect);
    }
    ::SetWindowPos(m_window, nullptr, (ownerRect.left + ownerRect.right - frame.cx) / 2,
                   (ownerRect.top + ownerRect.bottom - frame.cy) / 2, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    Update(0, {});
    // The dialog takes no input until the run ends, as under any modal window.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, FALSE);
    }
    ::ShowWindow(m_window, SW_SHOW);
    ::SetFocus(m_cancel);
    ::UpdateWindow(m_window);
}

void CProgressWindow::Update(std::uint64_t filesStamped, const std::string& folder)
{
    if (m_window == nullptr) {
        return;
    }
    ::SetWindowTextW(m_count, WideText(ProgressCountText(m_kind, filesStamped)).c_str());
    ::SetWindowTextW(m_folder, WideText(ResText(IDS_PROGRESS_FOLDER) + ShownPath(folder)).c_str());
}

bool CProgressWindow::CancelRequested()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: the loop that waits for it gets it back after the run.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            m_cancelled = true;
            break;
        }
        if (m_window != nullptr && ::IsDialogMessageW(m_window, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return m_cancelled;
}

void CProgressWindow::Close()
{
    if (m_window == nullptr) {
        return;
    }
    // Enabled before the window goes, so that the activation returns to the dialog.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, TRUE);
    }
    ::DestroyWindow(m_window);
    m_window = m_count = m_folder = m_cancel = nullptr;
    m_owner = nullptr;
    if (m_font != nullptr) {
        ::DeleteObject(m_font);
        m_font = nullptr;
    }
}

}  // namespace chronak::win32
