// The main dialog: the two pickers, the two commands and the two link labels; its context menu
// takes back the last run and opens the extended dialog.
#pragma once

#include <QDialog>
#include <QIcon>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_model/advanced_dialog_model.h"
#include "dialog_model/stamp_dialog_model.h"
#include "frontend/qt/given_paths_handover.h"
#include "frontend/qt/hyperlink.h"
#include "frontend/qt/pickers.h"
#include "res/dialog_template.h"
#include "ui/dialog_geometry.h"

class QLabel;
class QMimeData;
class QPushButton;

namespace chronak::qt {

class CStampDlg : public QDialog {
public:
    // context: what its commands work with, the platform's own unless given.
    explicit CStampDlg(QWidget* parent = nullptr, const CommandContext& context = {});
    ~CStampDlg() override;

    // Creates the controls from the template, initialises and centres the dialog (not shown).
    void Create();
    // Create, then run modally.
    int DoModal();
    // Paths from the command line or a drop: the run's selection, shown under the pickers, and
    // one button for them in place of the two.
    void GivePaths(const std::vector<std::string>& paths,
                   CStampDialogModel::GivenHow how = CStampDialogModel::GivenHow::Replacing);
    // The paths later starts hand over are added, and the dialog comes forward.
    void TakePathsOfLaterStarts(CGivenPathsHandover& handover);

    bool UpdateData(bool saveAndValidate = true);
    QWidget* GetDlgItem(unsigned id) const;
    BaseUnits GetBaseUnits() const { return m_baseUnits; }

    CStampDialogModel m_model;
    // The extended dialog's fields, kept from one opening to the next.
    CAdvancedDialogModel m_advanced{m_model};
    CHyperLink m_webLink;
    CHyperLink m_mailLink;
    QIcon m_icon;

protected:
    virtual void DoDataExchange(bool save);
    virtual bool OnInitDialog();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreateControl(const ControlTemplate& control);
    void CreateControls(const DialogTemplate& templ);
    void ShowGivenPaths();
    void CenterWindow();
    void OnOK();
    void OpenAdvancedDialog();

    bool m_shownOnce = false;
    BaseUnits m_baseUnits{};
    std::map<unsigned, QWidget*> m_items;
    std::unique_ptr<CDateTimePicker> m_datePicker;
    std::unique_ptr<CDateTimePicker> m_timePicker;
};

// The local files and folders among dragged or dropped data: each file URL's percent-decoded
// bytes are the name. refused holds the first URL whose name cannot be taken byte for byte (a
// zero byte, a broken escape, a query or fragment, another host), and then there are no paths.
struct DroppedPaths {
    std::vector<std::string> paths;
    std::optional<std::string> refused;
    bool Empty() const { return paths.empty() && !refused; }
};
DroppedPaths LocalPaths(const QMimeData& data);

}  // namespace chronak::qt
