// The main dialog from the resource template IDD_MAIN: the two pickers, the two commands, the
// two link labels, undo, the extended dialog, help, and the dialog's own message loop, which
// offers every message to the links' tooltips and to the standard dialog keyboard handling
// before it is dispatched.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_model/advanced_dialog_model.h"
#include "dialog_model/stamp_dialog_model.h"
#include "frontend/win32/hyperlink.h"
#include "frontend/win32/pickers.h"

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

    // Paths from the command line or a drop, in the core's form: the run's selection, shown
    // under the pickers, and one button for them in place of the two.
    void GivePaths(const std::vector<std::string>& paths);

    // Another start of the program with paths hands them to a dialog that has given paths, which
    // adds them and comes forward: a selection the shell passes as several starts becomes one run.
    // The finding and handing over is one step among all starts of the user's session.
    static bool HandToRunningDialog(const std::vector<std::string>& paths);
    // Marks the dialog as the one later starts hand their paths to.
    void TakeLaterPaths();

    HWND window() const { return m_hWnd; }
    bool UpdateData(bool saveAndValidate = true);

    CStampDialogModel m_model;
    // The extended dialog's fields, kept while the program runs.
    CAdvancedDialogModel m_advanced{m_model};
    CHyperLink m_webLink;
    CHyperLink m_mailLink;
    HICON m_hIcon;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled and must not be dispatched.
    bool PreTranslateMessage(MSG& message);

    void DoDataExchange(bool save);
    bool OnInitDialog();
    void CenterWindow();
    void OnContextMenu(LPARAM position);
    // The extended dialog, modal over this one; the menu entry and Ctrl+E open it.
    void OpenAdvancedDialog();
    void OnDropFiles(HDROP drop);
    void OnPathsHandedOver(const COPYDATASTRUCT& data);
    void ShowGivenPaths();
    bool OnPaintIconic();
    void EndDialog(int result);

    HWND m_hWnd = nullptr;
    int m_result = -1;
    std::unique_ptr<CDateTimePicker> m_datePicker;
    std::unique_ptr<CDateTimePicker> m_timePicker;
};

}  // namespace chronak::win32
