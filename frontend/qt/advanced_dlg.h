// The extended dialog: the kind of change with its fields, the reference file, which of the three
// times, and its two commands, laid out from its template and driven by CAdvancedDialogModel.
#pragma once

#include <QDialog>

#include <map>

#include "dialog_model/advanced_dialog_model.h"
#include "res/dialog_template.h"
#include "ui/dialog_geometry.h"

namespace chronak::qt {

class CAdvancedDlg : public QDialog, private IDialogControls {
public:
    CAdvancedDlg(CAdvancedDialogModel& model, QWidget* parent);
    ~CAdvancedDlg() override;

    // Creates the controls from the template and shows the model's fields (not shown).
    void Create();
    // Create, then run modally, the owner of the program's boxes meanwhile.
    int DoModal();

    QWidget* GetDlgItem(unsigned id) const;
    BaseUnits GetBaseUnits() const { return m_baseUnits; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls(const DialogTemplate& templ);
    void ConnectControls();

    std::string Text(unsigned id) override;
    void SetText(unsigned id, const std::string& text) override;
    bool Checked(unsigned id) override;
    void SetChecked(unsigned id, bool checked) override;
    void Enable(unsigned id, bool enabled) override;
    void Focus(unsigned id) override;

    CAdvancedDialogModel& m_model;
    BaseUnits m_baseUnits{};
    std::map<unsigned, QWidget*> m_items;
    bool m_shownOnce = false;
};

}  // namespace chronak::qt
