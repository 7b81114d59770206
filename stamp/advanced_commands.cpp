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
#include "stamp/photo_date_rule.h"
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
std::unique_ptr<ITargetRule> RuleOrRefusal(const AdvancedRequest& request)
{
    if (!request.chosen.Any()) {
        AppMessageBox(ResText(IDS_ADV_NO_TIME_CHOSEN), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return MakeTargetRule(request);
}

}  // namespace

std::unique_ptr<ITargetRule> MakeTargetRule(const AdvancedRequest& request)
{
    switch (request.mode) {
    case AdvancedMode::Moment:
        if (!CheckMoment(request.moment)) {
            return nullptr;
        }
        return std::make_unique<MomentRule>(request.moment);
    case AdvancedMode::Step:
        if (!CheckMoment(request.moment)) {
            return nullptr;
        }
        return std::make_unique<StepRule>(request.moment, request.seconds);
    case AdvancedMode::Shift:
        return std::make_unique<ShiftRule>(request.seconds);
    case AdvancedMode::Reference: {
        const auto reference = ReferenceRule::Of(request.referencePath);
        if (!reference) {
            AppMessageBox(ResText(IDS_REFERENCE_UNREADABLE, {ShownPath(request.referencePath)}),
                          MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (const auto refusal = UnstorableReferenceText(ShownPath(request.referencePath), *reference, request.chosen)) {
            AppMessageBox(*refusal, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        return std::make_unique<ReferenceRule>(*reference);
    }
    case AdvancedMode::PhotoDate:
        return std::make_unique<PhotoDateRule>();
    }
    return nullptr;
}

std::optional<std::string> UnstorableReferenceText(const std::string& shownPath, const ReferenceRule& reference,
                                                   const TimeChoice& chosen)
{
    const auto unstorable = FirstUnstorableTime(reference.Times(), chosen);
    if (!unstorable) {
        return std::nullopt;
    }
    return ResText(IDS_REFERENCE_TIME_UNSTORABLE,
                   {shownPath, ChosenTimeNames(unstorable->which).front(), UtcDayAndTimeText(unstorable->time)});
}

namespace {

// The question with whose times it names and, on a line of its own, where they lie when it says.
std::string QuestionText(const AdvancedRequest& request, const std::string& whose, const std::string& where)
{
    std::string text;
    switch (request.mode) {
    case AdvancedMode::Moment:
        text = ResText(IDS_ADV_ASK_MOMENT, {whose, DayAndTimeText(request.moment)});
        break;
    case AdvancedMode::Shift:
        text = ResText(IDS_ADV_ASK_SHIFT, {whose, ShiftOffsetText(request.seconds)});
        break;
    case AdvancedMode::Step:
        text = ResText(IDS_ADV_ASK_STEP,
                       {whose, DayAndTimeText(request.moment),
                        CountText(static_cast<std::uint64_t>(request.seconds), IDS_SECONDS_ONE, IDS_SECONDS_MANY)});
        break;
    case AdvancedMode::Reference:
        text = ResText(IDS_ADV_ASK_REFERENCE, {whose, ShownPath(request.referencePath)});
        break;
    case AdvancedMode::PhotoDate:
        text = ResText(IDS_ADV_ASK_PHOTO, {whose});
        break;
    }
    if (!where.empty()) {
        text += "\n" + where;
    }
    if (!request.chosen.All()) {
        text += "\n" + ResText(IDS_ADV_ONLY_TIMES, {ChosenTimesText(request.chosen)});
    }
    return text;
}

}  // namespace

std::string AdvancedQuestionText(const AdvancedRequest& request, std::uint64_t files)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FILES, {FilesText(files)}), {});
}

std::string AdvancedQuestionText(const AdvancedRequest& request, const std::string& folder)
{
    return QuestionText(request, ResText(IDS_ADV_OF_FOLDER), ShownPath(folder));
}

void RunAdvancedFilesCommand(const AdvancedRequest& request)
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

void RunAdvancedFolderCommand(const AdvancedRequest& request, int& subfolderChoice)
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
