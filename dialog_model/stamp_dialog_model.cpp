#include "dialog_model/stamp_dialog_model.h"

#include <utility>

#include "res/resource.h"
#include "res/string_table.h"
#include "commands/commands.h"
#include "commands/picker_exchange.h"
#include "commands/undo_command.h"
#include "ui/stamp_app.h"

namespace chronak {

void CStampDialogModel::AttachPickers(IDateTimePicker& datePicker, IDateTimePicker& timePicker)
{
    m_datePicker = &datePicker;
    m_timePicker = &timePicker;
}

void CStampDialogModel::ShowStartValues()
{
    const PickerValues start = InitialPickerValues();
    m_date = LocalSystemTime(start.date);
    m_time = LocalSystemTime(start.time);
    ExchangePickers(false);
}

void CStampDialogModel::ExchangePickers(bool save)
{
    ExchangePickerFields(*m_datePicker, m_date, save);
    ExchangePickerFields(*m_timePicker, m_time, save);
}

bool CStampDialogModel::GivePaths(const std::vector<std::string>& paths, GivenHow how)
{
    GivenPaths given = SortGivenPaths(paths, m_context.fileSystem);
    if (given.Empty()) {
        return false;
    }
    if (how == GivenHow::Adding) {
        std::vector<std::string> all;
        for (const GivenPath& known : m_given.paths) {
            all.push_back(known.path);
        }
        for (GivenPath& added : given.paths) {
            all.push_back(std::move(added.path));
        }
        given = SortGivenPaths(all, m_context.fileSystem);
    }
    m_given = std::move(given);
    return true;
}

void CStampDialogModel::StampGivenPaths()
{
    ExchangePickers(true);
    // The run keeps the selection it started with: paths given while it goes are for the next.
    const GivenPaths selection = m_given;
    RunGivenPathsCommand(m_date, m_time, selection, m_nSubfolderChoice, m_context);
}

void CStampDialogModel::SelectFiles()
{
    ExchangePickers(true);
    RunFilesCommand(m_date, m_time, m_context);
}

void CStampDialogModel::SelectFolder()
{
    ExchangePickers(true);
    RunFolderCommand(m_date, m_time, m_nSubfolderChoice, m_context);
}

void CStampDialogModel::Help()
{
    AfxGetApp().WinHelp(0x20000 + IDD_MAIN);
}

void CStampDialogModel::UndoLastRun()
{
    chronak::UndoLastRun(UndoConfirmation::Ask, m_context);
}

void CStampDialogModel::Run(void (CStampDialogModel::*command)(), bool fromControl)
{
    RunCommand([this, command] { (this->*command)(); }, fromControl);
}

void CStampDialogModel::OnGivenPathsButton()
{
    Run(&CStampDialogModel::StampGivenPaths, true);
}

void CStampDialogModel::OnFilesButton()
{
    Run(&CStampDialogModel::SelectFiles, true);
}

void CStampDialogModel::OnFolderButton()
{
    Run(&CStampDialogModel::SelectFolder, true);
}

void CStampDialogModel::OnUndoEntry()
{
    Run(&CStampDialogModel::UndoLastRun, true);
}

void CStampDialogModel::OnUndoKey()
{
    Run(&CStampDialogModel::UndoLastRun, false);
}

void CStampDialogModel::OnHelpKey()
{
    Run(&CStampDialogModel::Help, false);
}

std::string CStampDialogModel::UndoEntryText()
{
    return ResText(IDS_UNDO_MENU);
}

}  // namespace chronak
