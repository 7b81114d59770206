// The main dialog from the resource template IDD_MAIN: the two pickers, the two commands, the
// two link labels, undo, help, and the dialog's own message loop, which offers every message to
// the links' tooltips and to the standard dialog keyboard handling before it is dispatched.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "frontend/win32/hyperlink.h"
#include "frontend/win32/pickers.h"
#include "stamp/time_value.h"

namespace chronak::win32 {

class CStampDlg {
public:
    CStampDlg();
    ~CStampDlg();
    CStampDlg(const CStampDlg&) = delete;
    CStampDlg& operator=(const CStampDlg&) = delete;

    // Creates the window from the template, initialised and centred, and shows it.
    bool Create();
    // The dialog's loop until it is closed (created first unless it is). IDOK or IDCANCEL, -1
    // when it could not be created.
    int DoModal();

    HWND window() const { return m_hWnd; }
    bool UpdateData(bool saveAndValidate = true);

    // The commands, as their buttons and keys run them (failures are reported, not thrown).
    void OnSelectFiles();
    void OnSelectFolder();
    void OnHelp();
    void OnUndoLastRun();

    CHyperLink m_webLink;
    CHyperLink m_mailLink;
    // The fields the pickers show, none where they name no day or no time of day.
    std::optional<SYSTEMTIME> m_date;
    std::optional<SYSTEMTIME> m_time;
    HICON m_hIcon;
    int m_nSubfolderChoice;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled and must not be dispatched.
    bool PreTranslateMessage(MSG& message);

    void DoDataExchange(bool save);
    bool OnInitDialog();
    void CenterWindow();
    void OnContextMenu(LPARAM position);
    bool OnPaintIconic();
    void RunCommand(void (CStampDlg::*command)(), bool fromControl);
    void EndDialog(int result);

    HWND m_hWnd = nullptr;
    int m_result = -1;
    std::unique_ptr<CDateTimePicker> m_datePicker;
    std::unique_ptr<CDateTimePicker> m_timePicker;
};

}  // namespace chronak::win32
