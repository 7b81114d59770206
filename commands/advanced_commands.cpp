#include "commands/advanced_commands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/run.h"
#include "stamp/target_rule.h"
#include "ui/message_box.h"
#include "ui/selection_buffer.h"

namespace chronak {

namespace {

// The rule, or none after a box that says why not; an empty choice of times is refused here too,
// for a front-end that let it through.
std::unique_ptr<ITargetRule> RuleOrRefusal(const ModeRequest& request, IFileSystem& fs)
{
    if (!request.chosen.Any()) {
        AppMessageBox(ResText(IDS_ADV_NO_TIME_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    MadeRule made = MakeTargetRule(fs, request, ShownPath(request.referencePath));
    if (!made.rule) {
        AppMessageBox(made.refusal, made.momentOutOfRange ? MB_OK : MB_OK | MB_ICONEXCLAMATION);
    }
    return std::move(made.rule);
}

}  // namespace

void RunAdvancedFilesCommand(const ModeRequest& request, const CommandContext& context)
{
    const std::unique_ptr<ITargetRule> rule = RuleOrRefusal(request, context.fileSystem);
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
    RunRequest run{plan, {}};
    for (std::string& path : paths) {
        run.paths.push_back({std::move(path)});
    }
    StampWithProgress(context, run);
}

void RunAdvancedFolderCommand(const ModeRequest& request, int& subfolderChoice, const CommandContext& context)
{
    const std::unique_ptr<ITargetRule> rule = RuleOrRefusal(request, context.fileSystem);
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
    StampPlan plan(*rule, request.chosen);
    StampWithProgress(context, RunRequest{plan, {{*folder, RunPath::Kind::Folder}}}, AskSubfolders(subfolderChoice));
}

}  // namespace chronak
