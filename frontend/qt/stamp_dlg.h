// The main dialog: the two pickers, the two commands and the two link labels.
#pragma once

#include <QDialog>
#include <QIcon>

#include <map>
#include <memory>
#include <optional>

#include "frontend/qt/hyperlink.h"
#include "frontend/qt/pickers.h"
#include "ui/dialog_geometry.h"
#include "res/dialog_template.h"
#include "stamp/time_value.h"

class QLabel;
class QPushButton;

namespace chronak {

class CStampDlg : public QDialog {
public:
    explicit CStampDlg(QWidget* parent = nullptr);
    ~CStampDlg() override;

    // Creates the controls from the template, initialises and centres the dialog (not shown).
    void Create();
    // Create, then run modally.
    int DoModal();

    bool UpdateData(bool saveAndValidate = true);
    QWidget* GetDlgItem(unsigned id) const;
    BaseUnits GetBaseUnits() const { return m_baseUnits; }

    // The commands, as a click on their buttons runs them (failures are reported, not thrown).
    void OnSelectFiles();
    void OnSelectFolder();
    void OnHelp();
    void OnUndoLastRun();

    CHyperLink m_webLink;
    CHyperLink m_mailLink;
    // The fields the pickers show, none where they name no day or no time of day.
    std::optional<SYSTEMTIME> m_date;
    std::optional<SYSTEMTIME> m_time;
    QIcon m_icon;
    int m_nSubfolderChoice;

protected:
    virtual void DoDataExchange(bool save);
    virtual bool OnInitDialog();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The one place where a command is called: a failure that escapes it is reported here.
    void RunCommand(void (CStampDlg::*command)(), bool fromControl);
    void CreateControls(const DialogTemplate& templ);
    void CenterWindow();
    void OnOK();

    bool m_shownOnce = false;
    BaseUnits m_baseUnits{};
    std::map<unsigned, QWidget*> m_items;
    std::unique_ptr<CDateTimePicker> m_datePicker;
    std::unique_ptr<CDateTimePicker> m_timePicker;
};

// Base units of a font as the dialog manager measures them.
BaseUnits BaseUnitsOf(const QFont& font);

}  // namespace chronak
