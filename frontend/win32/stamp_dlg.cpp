/*
 * Runs the main dialog: creates it modeless from its template, pumps messages until the window is
 * destroyed, and turns clicks, keys, menu choices and dropped files into calls on m_model.
 * DialogProc finds the object through DWLP_USER and hands messages to HandleMessage. m_hWnd ties
 * the parts together: it is set in WM_INITDIALOG and cleared in WM_NCDESTROY, which is what ends
 * the loop in DoModal. Paths arrive from the caller, from a drop or from another process, and each
 * way goes through the model's GivePaths before ShowGivenPaths updates the window.
 */
#include "frontend/win32/stamp_dlg.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/win32/advanced_dlg.h"
#include "platform/win32/wide_text.h"
#include "res/dialog_template.h"
#include "res/resource.h"
#include "ui/dialog_geometry.h"

namespace chronak::win32 {

namespace {

// The ids start at 1 because the menu call returns 0 when nothing is chosen. They equal IDOK and
// IDCANCEL, so they must not reach HandleMessage as a WM_COMMAND.
constexpr UINT kUndoMenuItem = 1;
constexpr UINT kAdvancedMenuItem = 2;

// The window property of a dialog that takes the paths of later starts, and the tag of their
// message.
constexpr wchar_t kTakesPathsProperty[] = L"Chronak.TakesGivenPaths";
// Sender and receiver must agree on this value: HandleMessage leaves a WM_COPYDATA with another
// dwData unhandled.
constexpr ULONG_PTR kGivenPathsTag = 0x43484750;  // "CHGP"

// Callback for EnumWindows: found points to the caller's HWND. Returning FALSE stops at the first
// match; without a match the caller's handle stays as it was.
BOOL CALLBACK FindDialogTakingPaths(HWND window, LPARAM found)
{
    if (::GetPropW(window, kTakesPathsProperty) != nullptr) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// GetKeyState gives the state that belongs to the message being processed, not the keyboard at
// this instant. The high bit means down; the low bit is only the toggle state.
bool KeyDown(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}

}  // namespace

CStampDlg::CStampDlg()
    : m_hIcon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP)))
{
}

// The window goes while the members still exist, because DestroyWindow calls back into DialogProc,
// which uses this object.
CStampDlg::~CStampDlg()
{
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

bool CStampDlg::Create()
{
    // The object travels as the lParam of WM_INITDIALOG, so OnInitDialog has already run when this
    // call returns.
    m_hWnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, &DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
}

int CStampDlg::DoModal()
{
    if (m_hWnd == nullptr && !Create()) {
        return -1;
    }
    MSG message;
    // EndDialog destroys the window during a dispatch, which clears m_hWnd; no WM_QUIT is needed
    // to leave the loop.
    while (m_hWnd != nullptr) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW has three outcomes: 0 for WM_QUIT, -1 for an error, anything else for a
        // message. Leaving here without EndDialog returns the initial -1.
        if (got == 0 || got == -1) {
            break;
        }
        if (!PreTranslateMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return m_result;
}

bool CStampDlg::PreTranslateMessage(MSG& message)
{
    if (m_hWnd == nullptr) {
        return false;
    }
    m_webLink.RelayEvent(message);
    m_mailLink.RelayEvent(message);
    // The loop receives messages for every window of the thread; the shortcuts apply only to this
    // dialog and its children.
    const bool ours = message.hwnd == m_hWnd || ::IsChild(m_hWnd, message.hwnd);
    // AltGr counts as Ctrl plus Alt, so without the test for Alt, typing AltGr+E would open the
    // extended dialog.
    if (ours && message.message == WM_KEYDOWN && !KeyDown(VK_MENU)) {
        const bool control = KeyDown(VK_CONTROL);
        const bool shift = KeyDown(VK_SHIFT);
        if (message.wParam == 'Z' && control && !shift) {
            m_model.OnUndoKey();
            return true;
        }
        if (message.wParam == 'E' && control && !shift) {
            OpenAdvancedDialog();
            return true;
        }
        if (message.wParam == VK_F1 && !control && !shift) {
            m_model.OnHelpKey();
            return true;
        }
    }
    // Handles Tab, Enter, Esc and the like; TRUE means the message is already processed and must
    // not be dispatched a second time.
    return ::IsDialogMessageW(m_hWnd, &message) != FALSE;
}

INT_PTR CALLBACK CStampDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CStampDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        // Set here and not only in Create, since OnInitDialog needs the handle before
        // CreateDialogParamW returns.
        self->m_hWnd = window;
        return self->OnInitDialog() ? TRUE : FALSE;
    }
    auto* self = reinterpret_cast<CStampDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when no object is stored yet.
    if (self == nullptr) {
        return FALSE;
    }
    // The last message of the window: the property has to be removed before the window is gone,
    // and the object must not keep a dead handle.
    if (message == WM_NCDESTROY) {
        ::RemovePropW(window, kTakesPathsProperty);
        self->m_hWnd = nullptr;
        return FALSE;
    }
    return self->HandleMessage(message, wParam, lParam);
}

// TRUE means handled and FALSE asks for the default. WM_CTLCOLORSTATIC and WM_QUERYDRAGICON are
// exceptions: a dialog procedure returns their brush or icon directly.
INT_PTR CStampDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SELECT_FILES:
            if (HIWORD(wParam) == BN_CLICKED) {
                m_model.OnFilesButton();
            }
            return TRUE;
        case IDC_SELECT_FOLDER:
            if (HIWORD(wParam) == BN_CLICKED) {
                m_model.OnFolderButton();
            }
            return TRUE;
        case IDC_STAMP_GIVEN:
            if (HIWORD(wParam) == BN_CLICKED) {
                m_model.OnGivenPathsButton();
            }
            return TRUE;
        case IDOK:
            // Reads the pickers while they still exist; EndDialog destroys them. Cancelling skips
            // this step.
            UpdateData(true);
            EndDialog(IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(IDCANCEL); return TRUE;
        default: return FALSE;
        }
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto dc = reinterpret_cast<HDC>(wParam);
        // The link answers its own colour request.
        if (control != nullptr && control == m_webLink.window()) {
            return reinterpret_cast<INT_PTR>(m_webLink.OnCtlColor(dc));
        }
        if (control != nullptr && control == m_mailLink.window()) {
            return reinterpret_cast<INT_PTR>(m_mailLink.OnCtlColor(dc));
        }
        return FALSE;
    }
    case WM_CONTEXTMENU: OnContextMenu(lParam); return TRUE;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return TRUE;
    case WM_COPYDATA:
        if (lParam != 0 && reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData == kGivenPathsTag) {
            // HandToRunningDialog waits for the answer and accepts only TRUE, which has to go
            // through DWLP_MSGRESULT.
            OnPathsHandedOver(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_PAINT: return OnPaintIconic() ? TRUE : FALSE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(m_hIcon);
    default: return FALSE;
    }
}

bool CStampDlg::UpdateData(bool saveAndValidate)
{
    DoDataExchange(saveAndValidate);
    return true;
}

void CStampDlg::DoDataExchange(bool save)
{
    // The first exchange attaches the link controls to their labels; later ones do nothing.
    if (m_webLink.window() == nullptr) {
        m_webLink.SubclassWindow(::GetDlgItem(m_hWnd, IDC_WEB_LINK));
    }
    if (m_mailLink.window() == nullptr) {
        m_mailLink.SubclassWindow(::GetDlgItem(m_hWnd, IDC_MAIL_LINK));
    }
    // Relies on AttachPickers having been called, so OnInitDialog does that before its first
    // UpdateData.
    m_model.ExchangePickers(save);
}

bool CStampDlg::OnInitDialog()
{
    m_datePicker = std::make_unique<CDateTimePicker>(::GetDlgItem(m_hWnd, IDC_DATE), CDateTimePicker::Kind::Date);
    m_timePicker = std::make_unique<CDateTimePicker>(::GetDlgItem(m_hWnd, IDC_TIME), CDateTimePicker::Kind::Time);
    m_model.AttachPickers(*m_datePicker, *m_timePicker);
    // Also attaches the links, and so comes before their addresses are set.
    UpdateData(false);
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The maker's addresses are the labels' texts in the template.
    m_mailLink.SetLinkURL(std::string(MainDialogControlText(IDC_MAIL_LINK)));
    m_webLink.SetLinkURL(std::string(MainDialogControlText(IDC_WEB_LINK)));
    m_model.ShowStartValues();
    ::DragAcceptFiles(m_hWnd, TRUE);
    // Catches up on paths given before the window existed, which GivePaths could only store in the
    // model.
    if (m_model.HasGivenPaths()) {
        ShowGivenPaths();
    }
    // Before the template's WS_VISIBLE shows it.
    CenterWindow();
    return true;  // the focus goes to the first tab stop: the file button, or the one for given paths
}

void CStampDlg::GivePaths(const std::vector<std::string>& paths)
{
    if (m_model.GivePaths(paths) && m_hWnd != nullptr) {
        ShowGivenPaths();
    }
}

void CStampDlg::ShowGivenPaths()
{
    // The button's existence marks the controls as made; later calls only renew the line of text.
    if (::GetDlgItem(m_hWnd, IDC_STAMP_GIVEN) == nullptr) {
        // Controls created by hand do not get the template's font, so it is taken from the dialog.
        const auto font = static_cast<WPARAM>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        // The button goes first in the tab order, the line after the time picker.
        HWND after = HWND_TOP;
        for (const ControlTemplate& control : GivenPathsControls()) {
            // Corners in dialog units, turned into pixels below. With a horizontal base unit of 6,
            // x 10 and width 50 give 10 to 60, mapped to 15 to 90: 75 pixels wide.
            RECT place{control.x, control.y, control.x + control.cx, control.y + control.cy};
            ::MapDialogRect(m_hWnd, &place);
            const bool button = control.kind == ControlKind::PushButton;
            const DWORD style = WS_CHILD | WS_VISIBLE | control.style | (button ? WS_TABSTOP | BS_PUSHBUTTON : 0);
            const HWND made = ::CreateWindowExW(0, button ? L"BUTTON" : L"STATIC", WideText(std::string(control.text)).c_str(),
                                                style, place.left, place.top, place.right - place.left,
                                                place.bottom - place.top, m_hWnd,
                                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(control.id)),
                                                ::GetModuleHandleW(nullptr), nullptr);
            ::SendMessageW(made, WM_SETFONT, font, FALSE);
            ::SetWindowPos(made, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // Goes by position, not by kind: the button must come first in GivenPathsControls to
            // lead the tab order.
            after = ::GetDlgItem(m_hWnd, IDC_TIME);
        }
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SELECT_FILES), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SELECT_FOLDER), SW_HIDE);
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_STAMP_GIVEN)), TRUE);
    }
    ::SetDlgItemTextW(m_hWnd, IDC_GIVEN_PATHS, WideText(m_model.GivenPathsLine()).c_str());
}

bool CStampDlg::HandToRunningDialog(const std::vector<std::string>& paths)
{
    HWND running = nullptr;
    ::EnumWindows(&FindDialogTakingPaths, reinterpret_cast<LPARAM>(&running));
    if (running == nullptr) {
        return false;
    }
    // The paths in UTF-8, each ended by a zero byte.
    std::string block;
    // "/a" and "/b" become six bytes, the last one zero.
    for (const std::string& path : paths) {
        block += path;
        block += '\0';
    }
    COPYDATASTRUCT data{kGivenPathsTag, static_cast<DWORD>(block.size()), block.data()};
    // Stays FALSE unless the other dialog answers; a timeout or any answer but TRUE makes the
    // function return false.
    DWORD_PTR taken = FALSE;
    // A dialog in the middle of a run answers once the run lets its messages through.
    return ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000,
                                 &taken) != 0 &&
           taken == TRUE;
}

void CStampDlg::TakeLaterPaths()
{
    // Needs the window to exist. The property's value only has to be non-null, as
    // FindDialogTakingPaths tests nothing else.
    if (m_model.HasGivenPaths()) {
        ::SetPropW(m_hWnd, kTakesPathsProperty, reinterpret_cast<HANDLE>(1));
    }
}

void CStampDlg::OnPathsHandedOver(const COPYDATASTRUCT& data)
{
    // What another process sent: split at the zero bytes, each piece a path to be checked like any.
    const std::string block(static_cast<const char*>(data.lpData), data.lpData != nullptr ? data.cbData : 0);
    std::vector<std::string> paths;
    for (std::size_t start = 0; start < block.size();) {
        // For "/a", zero, "/b", zero, the pieces end at 2 and 5 and start reaches 6, the size. If
        // the last zero is missing, min takes the rest; npos itself plus one would wrap to 0 and
        // restart the loop.
        const std::size_t end = std::min(block.find('\0', start), block.size());
        paths.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    if (m_model.GivePaths(paths, CStampDialogModel::GivenHow::Adding)) {
        ShowGivenPaths();
    }
    ::SetForegroundWindow(m_hWnd);
}

void CStampDlg::OnDropFiles(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length query leaves out the terminating zero, hence the extra character. A name that
        // cannot be fetched or converted is skipped and the others still count.
        std::wstring wide(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        std::string path;
        if (::DragQueryFileW(drop, i, wide.data(), static_cast<UINT>(wide.size())) != 0 &&
            CorePath(wide.c_str(), path)) {
            paths.push_back(std::move(path));
        }
    }
    ::DragFinish(drop);
    GivePaths(paths);
    ::SetForegroundWindow(m_hWnd);
}

void CStampDlg::CenterWindow()
{
    RECT work;
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        return;
    }
    RECT frame;
    ::GetWindowRect(m_hWnd, &frame);
    const WinPoint position = CenteredPosition(WinRect{work.left, work.top, work.right, work.bottom},
                                               frame.right - frame.left, frame.bottom - frame.top);
    ::SetWindowPos(m_hWnd, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CStampDlg::OnPaintIconic()
{
    // Tested before BeginPaint, which clears the update region and would leave the default
    // painting nothing to draw.
    if (!::IsIconic(m_hWnd)) {
        return false;
    }
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const WinPoint at = MinimizedIconPosition(client.right - client.left, client.bottom - client.top,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    ::DrawIcon(dc, at.x, at.y, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
    return true;
}

void CStampDlg::OnContextMenu(LPARAM position)
{
    // Screen coordinates are negative left of or above the primary monitor: 0xFFF6 has to become
    // -10, not 65526.
    POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the dialog's top left corner.
        at = POINT{0, 0};
        ::ClientToScreen(m_hWnd, &at);
    }
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, kUndoMenuItem, WideText(CStampDialogModel::UndoEntryText()).c_str());
    ::AppendMenuW(menu, MF_STRING, kAdvancedMenuItem, WideText(CAdvancedDialogModel::EntryText()).c_str());
    // TPM_RETURNCMD gives the choice as the result instead of posting a WM_COMMAND; 0, for a
    // dismissed menu, matches neither branch.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    // Run once the menu is gone, so that the question is not owned by a closing popup.
    if (chosen == kUndoMenuItem) {
        m_model.OnUndoEntry();
    } else if (chosen == kAdvancedMenuItem) {
        OpenAdvancedDialog();
    }
}

void CStampDlg::OpenAdvancedDialog()
{
    CAdvancedDlg advanced(m_advanced);
    advanced.DoModal(m_hWnd);
}

void CStampDlg::EndDialog(int result)
{
    // Stored first, because DestroyWindow clears m_hWnd before it returns and DoModal then hands
    // out this value.
    m_result = result;
    ::DestroyWindow(m_hWnd);
}

}  // namespace chronak::win32
