#include "frontend/win32/progress_window.h"

#include "platform/api/file_system.h"
#include "platform/win32/wide_text.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

namespace {

constexpr wchar_t kClassName[] = L"ChronakProgress";
// IDC_ARROW as a number: the name is the narrow form in a build without UNICODE.
constexpr WORD kSystemArrowCursor = 32512;
// Wide enough for a deep path, narrow enough to stay a small box on any screen.
constexpr int kTextWidth = 420;
constexpr int kMargin = 12;
constexpr int kLineHeight = 18;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 26;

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
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void CProgressWindow::Open(ProgressKind kind)
{
    Close();
    m_cancelled = false;
    m_kind = kind;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    RegisterWindowClass(instance, &WindowProc);
    m_owner = AfxGetApp().m_mainWindow;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 2 * kMargin + kTextWidth, 3 * kMargin + 2 * kLineHeight + kButtonHeight + 4};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT ownerRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (m_owner != nullptr) {
        ::GetWindowRect(m_owner, &ownerRect);
    }
    const int left = (ownerRect.left + ownerRect.right - width) / 2;
    const int top = (ownerRect.top + ownerRect.bottom - height) / 2;

    m_window = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, WideText(AfxGetApp().GetTitle()).c_str(), style,
                                 left, top, width, height, m_owner, nullptr, instance, nullptr);
    if (m_window == nullptr) {
        return;
    }
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto font = reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT));
    m_count = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, kMargin, kTextWidth,
                                kLineHeight, m_window, nullptr, instance, nullptr);
    // The end of a path says where the run is; the middle is what gives way.
    m_folder = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_PATHELLIPSIS, kMargin,
                                 kMargin + kLineHeight, kTextWidth, kLineHeight, m_window, nullptr, instance,
                                 nullptr);
    const HWND cancel = ::CreateWindowExW(
        0, L"BUTTON", WideText(kProgressCancelButton).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        kMargin + kTextWidth - kButtonWidth, 2 * kMargin + 2 * kLineHeight, kButtonWidth, kButtonHeight, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    for (const HWND child : {m_count, m_folder, cancel}) {
        ::SendMessageW(child, WM_SETFONT, font, FALSE);
    }
    Update(0, {});
    // The dialog takes no input until the run ends, as under any modal window.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, FALSE);
    }
    ::ShowWindow(m_window, SW_SHOW);
    ::SetFocus(cancel);
    ::UpdateWindow(m_window);
}

void CProgressWindow::Update(std::uint64_t filesStamped, const std::string& folder)
{
    if (m_window == nullptr) {
        return;
    }
    ::SetWindowTextW(m_count, WideText(ProgressCountText(m_kind, filesStamped)).c_str());
    ::SetWindowTextW(m_folder, WideText(kProgressFolderLabel + ShownPath(folder)).c_str());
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
    m_window = m_count = m_folder = nullptr;
    m_owner = nullptr;
}

}  // namespace chronak::win32
