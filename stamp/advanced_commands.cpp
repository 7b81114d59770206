#include "stamp/advanced_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "res/string_table.h"
#include "platform/api/file_system.h"
#include "stamp/commands.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/moment_text.h"
#include "stamp/run_journal.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/selection_buffer.h"

namespace chronak {

namespace {

// "Geändert und Letzter Zugriff": the chosen times, when not all three are.
std::string ChosenTimesText(const TimeChoice& chosen)
{
    const std::vector<std::string> names = ChosenTimeNames(chosen);
    return names.size() == 2 ? ResText(IDS_BOTH, {names[0], names[1]}) : names.empty() ? "" : names[0];
}

// The rule, or none after a box that says why not; an empty choice of times is refused here too,
// for a front-end that let it through.
std::unique_ptr<ITargetRule> RuleOrRefusal(const ModeRequest& request)
{
    if (!request.chosen.Any()) {
        AppMessageBox(ResText(IDS_ADV_NO_TIME_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (TakesMoment(ModeOf(request.mode).input) && !CheckMoment(request.moment)) {
        return nullptr;
    }
    MadeRule made = MakeTargetRule(request, ShownPath(request.referencePath));
    if (!made.rule) {
        AppMessageBox(made.refusal, MB_OK | MB_ICONEXCLAMATION);
    }
    return std::move(made.rule);
}

}  // namespace

namespace {

// The question with whose times it names and, on a line of its own, where they lie when it says.
std::string QuestionText(const ModeRequest& request, const std::string& whose, const std::string& where)
{
    const std::vector<std::string> values = QuestionValues(request);
    std::vector<std::string_view> fields{whose};
    fields.insert(fields.end(), values.begin(), values.end());
    std::string text = ResText(ModeOf(request.mode).questionId, fields);
    if (!where.empty()) {
        text += "\n" + where;
    }
    if (!request.chosen.All()) {
        text += "\n" + ResText(IDS_ADV_ONLY_TIMES, {ChosenTimesText(request.chosen)});
    }
    return text;
}

}  // namespace

std::string AdvancedQuestionText(const ModeRequest& request, std::uint64_t files)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FILES, {FilesText(files)}), {});
}

std::string AdvancedQuestionText(const ModeRequest& request, const std::string& folder)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FOLDER), ShownPath(folder));
}

void RunAdvancedFilesCommand(const ModeRequest& request)
{
    const std::unique_ptr<ITargetRule> rule = RuleOrRefusal(request);
    if (!rule) {
        return;
    }
    std::vector<char> selection;
    if (!ChooseFiles(selection, ResText(IDS_FILES_TITLE))) {
        return;
    }
    std::vector<std::string> paths = SelectedPaths(selection);
    // The chooser hands the files over in the order they were picked in; a step goes by name. They
    // all lie in one folder, so their paths compare as their names do.
    if (rule->InNameOrder()) {
        std::stable_sort(paths.begin(), paths.end(), NaturalLess);
    }
    if (AppMessageBox(AdvancedQuestionText(request, std::uint64_t{paths.size()}), MB_YESNO) != IDYES) {
        return;
    }
    StampPlan plan(*rule, request.chosen);
    StampWithProgress(plan.Header(), [&](RunProgress& progress) {
        if (!paths.empty()) {
            progress.FolderEntered(FolderOf(paths.front()));
        }
        for (const std::string& path : paths) {
            StampAndTell(progress, path, plan);
        }
    });
}

void RunAdvancedFolderCommand(const ModeRequest& request, int& subfolderChoice)
{
    const std::unique_ptr<ITargetRule> rule = RuleOrRefusal(request);
    if (!rule) {
        return;
    }
    const std::optional<std::string> folder = ChooseFolder();
    if (!folder) {
        return;
    }
    if (AppMessageBox(AdvancedQuestionText(request, *folder), MB_YESNO) != IDYES) {
        return;
    }
    subfolderChoice = 0;
    StampPlan plan(*rule, request.chosen);
    StampWithProgress(plan.Header(),
                      [&](RunProgress& progress) { StampFolder(*folder, plan, subfolderChoice, progress); });
}

}  // namespace chronak
