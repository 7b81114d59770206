// The extended dialog as both front-ends show it, free of any toolkit: the kind of change and
// the fields it needs, the reference file, which of the three times, and its two commands. A
// front-end lays the controls out from the template, hands the model a way to reach them and
// tells it which control or key was used.
#pragma once

#include <array>
#include <optional>
#include <vector>
#include <string>

#include "dialog_model/stamp_dialog_model.h"
#include "commands/advanced_commands.h"

namespace chronak {

// The extended dialog's controls as the model reads and sets them, by their template ids.
class IDialogControls {
public:
    virtual ~IDialogControls() = default;
    virtual std::string Text(unsigned id) = 0;  // UTF-8
    virtual void SetText(unsigned id, const std::string& text) = 0;
    virtual bool Checked(unsigned id) = 0;
    virtual void SetChecked(unsigned id, bool checked) = 0;
    virtual void Enable(unsigned id, bool enabled) = 0;
    virtual void Focus(unsigned id) = 0;
};

class CAdvancedDialogModel {
public:
    // The main dialog gives the moment (its pickers, read when a command starts).
    explicit CAdvancedDialogModel(CStampDialogModel& mainDialog) : m_main(mainDialog) {}

    // The controls the dialog shows; they outlive the model's use of them.
    void AttachControls(IDialogControls& controls) { m_controls = &controls; }

    // The controls show the fields, each enabled as the mode wants.
    void ShowFields();
    // The fields take what the controls hold; the enabled controls follow the mode. A front-end
    // calls it whenever a radio button or check box changed.
    void ReadFields();

    // Whether a control is enabled: a mode's fields while it is chosen, a mode that is not
    // available never, everything else always.
    bool ControlEnabled(unsigned id) const;
    // The line beside the reference chooser: the chosen file as the system writes its path, or
    // that there is none yet.
    std::string ReferenceLine() const;
    // The radio button of a mode.
    static unsigned ModeControl(TargetKind mode);
    // The text of the main dialog's menu entry that opens this dialog.
    static std::string EntryText();

    // What the fields ask for, read from the controls: none after one box that names a field
    // whose text is no whole number in its range (the focus goes there), that no time is chosen,
    // or that no reference file is.
    std::optional<ModeRequest> ReadRequest();

    // The commands themselves; a failure leaves them.
    void ChooseReference();
    void SelectFiles();
    void SelectFolder();
    void Help();

    // What a control or a key starts: a failure that escapes is reported in a box.
    void OnReferenceButton();
    void OnFilesButton();
    void OnFolderButton();
    void OnHelpKey();

    // The fields, the text of each as typed.
    TargetKind m_mode = TargetKind::Moment;
    bool m_earlier = false;  // the shift's sign
    std::string m_days = "0";
    std::string m_hours = "0";
    std::string m_minutes = "0";
    std::string m_seconds = "0";
    std::string m_stride = "1";
    std::optional<std::string> m_referencePath;
    // The photo mode's: each source's rank as typed (by SourceIndex; empty: not used), the switch
    // for cameras that wrote local time, and the user's own pattern of names.
    std::array<std::string, kMomentSourceCount> m_ranks{"1", "2", "3", "4"};
    bool m_cameraLocalTime = false;
    std::string m_namePattern;
    TimeChoice m_times;
    // The answer to the subfolder question of the last folder run (0 before any).
    int m_nSubfolderChoice = 0;

private:
    void Run(void (CAdvancedDialogModel::*command)(), bool fromControl);
    CTimeValue MainMoment();
    // Only the chosen mode's fields take input.
    void EnableModesFields();
    // The sources in the order of their ranks; none after a box that names the field that is
    // no rank or a rank two sources have.
    std::optional<std::vector<MomentSource>> ReadSourceOrder();

    CStampDialogModel& m_main;
    IDialogControls* m_controls = nullptr;
};

// The whole number a field's text is, when it is one from low to high: digits only, nothing
// around them.
std::optional<std::int64_t> FieldNumber(const std::string& text, std::int64_t low, std::int64_t high);

}  // namespace chronak
