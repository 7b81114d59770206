#include "stamp/advanced_request.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "res/string_table.h"
#include "platform/api/file_system.h"
#include "stamp/moment_text.h"
#include "stamp/photo_date_rule.h"

namespace chronak {

namespace {

// "Geändert und Letzter Zugriff": the chosen times, when not all three are.
std::string ChosenTimesText(const TimeChoice& chosen)
{
    const std::vector<std::string> names = ChosenTimeNames(chosen);
    return names.size() == 2 ? ResText(IDS_BOTH, {names[0], names[1]}) : names.empty() ? "" : names[0];
}

}  // namespace

std::unique_ptr<ITargetRule> MakeTargetRule(IFileSystem& fs, const AdvancedRequest& request, RuleRefusal& refusal)
{
    const auto momentRefused = [&] {
        if (const auto text = MomentRefusal(request.moment)) {
            refusal = {*text, true};
            return true;
        }
        return false;
    };
    switch (request.mode) {
    case AdvancedMode::Moment:
        if (momentRefused()) {
            return nullptr;
        }
        return std::make_unique<MomentRule>(request.moment);
    case AdvancedMode::Step:
        if (momentRefused()) {
            return nullptr;
        }
        return std::make_unique<StepRule>(request.moment, request.seconds);
    case AdvancedMode::Shift:
        return std::make_unique<ShiftRule>(request.seconds);
    case AdvancedMode::Reference: {
        const auto reference = ReferenceRule::Of(fs, request.referencePath);
        if (!reference) {
            refusal = {ResText(IDS_REFERENCE_UNREADABLE, {request.referencePath})};
            return nullptr;
        }
        if (auto text = UnstorableReferenceText(ShownPath(request.referencePath), *reference, request.chosen)) {
            refusal = {std::move(*text)};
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
        text = ResText(IDS_ADV_ASK_REFERENCE, {whose, request.referencePath});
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

}  // namespace chronak
