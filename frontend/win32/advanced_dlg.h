// The extended dialog from the resource template IDD_ADVANCED, over the main dialog: the kind of
// change with its fields, the reference file's chooser, which of the three times, and its two
// commands. The shared model reads and sets the controls; this class only reaches them and says
// which one was used.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "dialog_model/advanced_dialog_model.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

class CAdvancedDlg final : private IDialogControls {
public:
    // The model outlives the window, so that its fields are kept from one opening to the next.
    explicit CAdvancedDlg(CAdvancedDialogModel& model);
    ~CAdvancedDlg() override;
    CAdvancedDlg(const CAdvancedDlg&) = delete;
    CAdvancedDlg& operator=(const CAdvancedDlg&) = delete;

    // Creates the window over its owner, initialised and centred on it; its boxes and choosers
    // are owned by it while it is open.
    bool Create(HWND owner);
    // Created first unless it is, then the dialog's loop with its owner disabled until it is
    // closed: IDCANCEL, or -1 when it could not be created.
    int DoModal(HWND owner);

    HWND window() const { return m_hWnd; }

    CAdvancedDialogModel& m_model;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam);
    bool OnInitDialog();
    void OnCommand(WORD id, WORD code);
    void CenterOnOwner();
    void EndDialog(int result);

    std::string Text(unsigned id) override;
    void SetText(unsigned id, const std::string& text) override;
    bool Checked(unsigned id) override;
    void SetChecked(unsigned id, bool checked) override;
    void Enable(unsigned id, bool enabled) override;
    void Focus(unsigned id) override;

    HWND m_hWnd = nullptr;
    HWND m_owner = nullptr;
    int m_result = -1;
    std::optional<ScopedOwnerWindow> m_ownsBoxes;
};

}  // namespace chronak::win32
