#include "frontend/win32/advanced_dlg.h"

#include <algorithm>
#include <string>

#include "platform/win32/wide_text.h"
#include "res/resource.h"

namespace chronak::win32 {

CAdvancedDlg::CAdvancedDlg(CAdvancedDialogModel& model) : m_model(model) {}

CAdvancedDlg::~CAdvancedDlg()
{
    if (m_hWnd != nullptr) {
        ::DestroyWindow(m_hWnd);
    }
}

bool CAdvancedDlg::Create(HWND owner)
{
    m_owner = owner;
    m_hWnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ADVANCED), owner, &DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
}

int CAdvancedDlg::DoModal(HWND owner)
{
    if (m_hWnd == nullptr && !Create(owner)) {
        return -1;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, FALSE);
    }
    MSG message;
    while (m_hWnd != nullptr) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program's end is for the loop outside this one too.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got == -1) {
            break;
        }
        if (!::IsDialogMessageW(m_hWnd, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // Also where the loop ended without the dialog.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, TRUE);
    }
    return m_result;
}

INT_PTR CALLBACK CAdvancedDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CAdvancedDlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        return self->OnInitDialog() ? TRUE : FALSE;
    }
    auto* self = reinterpret_cast<CAdvancedDlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    if (message == WM_NCDESTROY) {
        self->m_ownsBoxes.reset();
        self->m_hWnd = nullptr;
        return FALSE;
    }
    return self->HandleMessage(message, wParam);
}

INT_PTR CAdvancedDlg::HandleMessage(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // F1 anywhere in the dialog.
    case WM_HELP: m_model.OnHelpKey(); return TRUE;
    case WM_CLOSE: EndDialog(IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

bool CAdvancedDlg::OnInitDialog()
{
    m_ownsBoxes.emplace(m_hWnd);
    m_model.AttachControls(*this);
    m_model.ShowFields();
    CenterOnOwner();
    Focus(CAdvancedDialogModel::ModeControl(m_model.m_mode));
    return false;  // the focus is set: on the chosen mode's button
}

void CAdvancedDlg::OnCommand(WORD id, WORD code)
{
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
    case IDC_ADV_REFERENCE_BROWSE: m_model.OnReferenceButton(); break;
    case IDC_ADV_SELECT_FILES: m_model.OnFilesButton(); break;
    case IDC_ADV_SELECT_FOLDER: m_model.OnFolderButton(); break;
    // Esc. Enter in a field is no command here: it would end what is being typed.
    case IDCANCEL: EndDialog(IDCANCEL); break;
    case IDOK: break;
    // A radio button or a check box: the fields follow.
    default: m_model.ReadFields(); break;
    }
}

void CAdvancedDlg::CenterOnOwner()
{
    RECT area;
    if (m_owner == nullptr || !::GetWindowRect(m_owner, &area)) {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT frame;
    ::GetWindowRect(m_hWnd, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Over the owner, but never beyond the work area's top left corner.
    const int x = std::max<int>(work.left, (area.left + area.right - width) / 2);
    const int y = std::max<int>(work.top, (area.top + area.bottom - height) / 2);
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAdvancedDlg::EndDialog(int result)
{
    m_result = result;
    // What was typed last is kept for the next opening.
    m_model.ReadFields();
    // The owner comes back before this window goes, so that it and not another program is active.
    if (m_owner != nullptr) {
        ::EnableWindow(m_owner, TRUE);
    }
    ::DestroyWindow(m_hWnd);
}

std::string CAdvancedDlg::Text(unsigned id)
{
    const HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    std::wstring wide(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(::GetWindowTextW(control, wide.data(), static_cast<int>(wide.size()))));
    std::string text;
    return Utf8FromWide(wide.c_str(), text) ? text : std::string();
}

void CAdvancedDlg::SetText(unsigned id, const std::string& text)
{
    ::SetDlgItemTextW(m_hWnd, static_cast<int>(id), WideText(text).c_str());
}

bool CAdvancedDlg::Checked(unsigned id)
{
    return ::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED;
}

void CAdvancedDlg::SetChecked(unsigned id, bool checked)
{
    ::CheckDlgButton(m_hWnd, static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

void CAdvancedDlg::Enable(unsigned id, bool enabled)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), enabled ? TRUE : FALSE);
}

void CAdvancedDlg::Focus(unsigned id)
{
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, static_cast<int>(id))), TRUE);
}

}  // namespace chronak::win32
