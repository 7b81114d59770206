// The main dialog as both front-ends show it, free of any toolkit: what its two pickers hold, the
// subfolder choice, the file and folder commands, the undo entry of its context menu and its
// help. A front-end keeps the widgets, hands the model its two pickers and tells it which
// control or key was used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "commands/commands.h"
#include "ui/date_time_picker.h"

namespace chronak {

class CStampDialogModel {
public:
    // context: what the dialog's commands work with.
    explicit CStampDialogModel(const CommandContext& context = {}) : m_context(context) {}
    const CommandContext& Context() const { return m_context; }

    // The pickers the dialog shows; they outlive the model's use of them.
    void AttachPickers(IDateTimePicker& datePicker, IDateTimePicker& timePicker);

    // Both pickers show the present moment.
    void ShowStartValues();
    // save = true reads the pickers into the fields, else the pickers show the fields.
    void ExchangePickers(bool save);

    // Paths given on the command line or dropped on the dialog become the run's selection (a
    // drop replaces it; paths a later start of the program hands over are added to it); false
    // when none of them names a file or folder, and the selection stays.
    enum class GivenHow { Replacing, Adding };
    bool GivePaths(const std::vector<std::string>& paths, GivenHow how = GivenHow::Replacing);
    bool HasGivenPaths() const { return !m_given.Empty(); }
    // The line under the pickers, "3 Dateien und 1 Verzeichnis übergeben".
    std::string GivenPathsLine() const { return GivenPathsText(m_given); }

    // The commands themselves: each reads what it needs at its start, and lets a failure leave.
    void StampGivenPaths();
    void SelectFiles();
    void SelectFolder();
    void Help();
    void UndoLastRun();

    // What a control or a key starts: a failure that escapes the command is reported in a box,
    // as one from a control (the two buttons, the menu entry) or from a key (Ctrl+Z, F1).
    void OnGivenPathsButton();
    void OnFilesButton();
    void OnFolderButton();
    void OnUndoEntry();
    void OnUndoKey();
    void OnHelpKey();
    // The text of the context menu's one entry, the undo.
    static std::string UndoEntryText();

    // The fields the pickers show, none where they name no day or no time of day.
    std::optional<SYSTEMTIME> m_date;
    std::optional<SYSTEMTIME> m_time;
    // The answer to the subfolder question of the last folder run (0 before any).
    int m_nSubfolderChoice = 0;

private:
    void Run(void (CStampDialogModel::*command)(), bool fromControl);

    CommandContext m_context;
    GivenPaths m_given;
    IDateTimePicker* m_datePicker = nullptr;
    IDateTimePicker* m_timePicker = nullptr;
};

}  // namespace chronak
