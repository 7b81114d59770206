// The main dialog's commands and what surrounds them, free of any toolkit: the start-up values of
// the pickers, the check of the moment, the file command, the folder command, the command of given
// paths and the report of a failure that escapes a command. They ask through the ports of ui/,
// run the engine and present its result; a front-end reads its pickers and calls these.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_context.h"
#include "stamp/run.h"
#include "stamp/time_value.h"

namespace chronak {

// What the two pickers show when the dialog opens: the present moment in both.
struct PickerValues {
    CTimeValue date;
    CTimeValue time;
};
PickerValues InitialPickerValues();

// True when the moment can be written; else says so in a box (MomentRefusal).
bool CheckMoment(CTimeValue moment);

// The box's text when the open-file dialog failed with this error code of the system's common
// dialogs (a selection longer than it could hand over has a text of its own).
std::string FileDialogFailureText(DWORD failure);

// The questions of the file and the folder command: their text, and on a line of its own what
// the run will change, "3 Dateien ausgewählt" or the folder's path as the system writes it.
std::string FilesQuestionText(std::uint64_t files);
std::string FolderQuestionText(const std::string& folder);

// The steps every command shares. The open-file dialog with this title, false when nothing was
// chosen (a dialog that failed, rather than being cancelled, is named in a box); the folder
// browser, none when nothing usable was chosen; the subfolder question, asked in a box once for
// the run, its answer kept in subfolderChoice as the dialog keeps it (0 not asked, -1 No, 1 Yes);
// and the engine's run under a progress window of its own, which ends with one box when it was
// cancelled, could not reach everything or passed photos over, and says so when its journal could
// not be kept. A failure that ends the run leaves it, the file error naming the file it was raised
// for.
bool ChooseFiles(std::vector<char>& selection, const std::string& title);
std::optional<std::string> ChooseFolder();
SubfolderDecision AskSubfolders(int& subfolderChoice);
void StampWithProgress(const CommandContext& context, const RunRequest& request,
                       SubfolderDecision subfolders = SubfolderDecision::Given(false));

// The file command once the pickers are read: the moment, the open-file dialog, the question,
// then StampFile for every chosen path in turn. A dialog that failed, rather than being
// cancelled, is named in a box. The file error leaves it. The moment is the day
// of date and the time of day of time, composed from their values or from the pickers' fields.
void RunFilesCommand(CTimeValue moment, const CommandContext& context = {});
void RunFilesCommand(CTimeValue date, CTimeValue time, const CommandContext& context = {});
void RunFilesCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                     const CommandContext& context = {});

// The folder command once the pickers are read: the moment, the folder browser, the question,
// then a new run of StampFolder with subfolderChoice set back to 0. The file error leaves it.
void RunFolderCommand(CTimeValue moment, int& subfolderChoice, const CommandContext& context = {});
void RunFolderCommand(CTimeValue date, CTimeValue time, int& subfolderChoice, const CommandContext& context = {});
void RunFolderCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                      int& subfolderChoice, const CommandContext& context = {});

// Paths the dialog was given (on the command line, dropped on it, or handed over), each once and
// absolute as AbsoluteGivenPath makes it, in the order given; those that name nothing are left
// out, as a run passes over a file that is gone.
struct GivenPath {
    std::string path;
    bool folder = false;
};
struct GivenPaths {
    std::vector<GivenPath> paths;
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    bool Empty() const { return paths.empty(); }
};
GivenPaths SortGivenPaths(const std::vector<std::string>& paths, IFileSystem& fs = DefaultFileSystem());
// "3 Dateien und 1 Verzeichnis übergeben": the line the dialog shows under its pickers.
std::string GivenPathsText(const GivenPaths& given);
// The one command of a dialog with given paths once the pickers are read: the moment, one
// question (the folder command's when only folders were given, else the file command's), then
// every given file and folder in one run, each folder as the folder command stamps it (with the
// subfolder question, asked once for the run). The file error leaves it.
void RunGivenPathsCommand(CTimeValue moment, const GivenPaths& given, int& subfolderChoice,
                          const CommandContext& context = {});
void RunGivenPathsCommand(const std::optional<SYSTEMTIME>& date, const std::optional<SYSTEMTIME>& time,
                          const GivenPaths& given, int& subfolderChoice, const CommandContext& context = {});
// Reports a failure that escaped a command, in one box (DescribeFailure): the file error's text
// with the stop icon, lack of memory in a system-modal box, anything else with the stop icon.
void ReportCommandFailure(std::exception_ptr failure, bool fromControl);

// Runs a command as a click or a key starts it: whatever escapes is reported, never passed on.
template <typename Command>
void RunCommand(Command&& command, bool fromControl)
{
    try {
        std::forward<Command>(command)();
    } catch (...) {
        ReportCommandFailure(std::current_exception(), fromControl);
    }
}

}  // namespace chronak
