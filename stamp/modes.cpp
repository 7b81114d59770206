#include "stamp/modes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/moment_text.h"
#include "sources/name_date.h"
#include "stamp/photo_date_rule.h"
#include "stamp/target_rule.h"

namespace chronak {

namespace {

MadeRule Refused(std::string why)
{
    return MadeRule{nullptr, std::move(why), false};
}

template <typename Rule, typename... Arguments>
MadeRule Made(Arguments&&... arguments)
{
    return MadeRule{std::make_unique<Rule>(std::forward<Arguments>(arguments)...), {}, false};
}

// A moment no stamp can carry is refused as the main dialog refuses it.
template <typename Rule, typename... Arguments>
MadeRule AtMoment(CTimeValue moment, Arguments&&... arguments)
{
    if (auto refusal = MomentRefusal(moment)) {
        return MadeRule{nullptr, std::move(*refusal), true};
    }
    return Made<Rule>(moment, std::forward<Arguments>(arguments)...);
}

MadeRule MomentFor(IFileSystem&, const ModeRequest& request, const std::string&)
{
    return AtMoment<MomentRule>(request.moment);
}

MadeRule StepFrom(IFileSystem&, const ModeRequest& request, const std::string&)
{
    return AtMoment<StepRule>(request.moment, request.seconds);
}

MadeRule ShiftBy(IFileSystem&, const ModeRequest& request, const std::string&)
{
    return Made<ShiftRule>(request.seconds);
}

MadeRule LikeReference(IFileSystem& fs, const ModeRequest& request, const std::string& shownReference)
{
    const auto reference = ReferenceRule::Of(fs, request.referencePath);
    if (!reference) {
        return Refused(ResText(IDS_REFERENCE_UNREADABLE, {shownReference}));
    }
    if (auto refusal = UnstorableReferenceText(shownReference, *reference, request.chosen)) {
        return Refused(std::move(*refusal));
    }
    return Made<ReferenceRule>(*reference);
}

MadeRule FromPhoto(IFileSystem& fs, const ModeRequest& request, const std::string&)
{
    const SourceSettings& settings = request.sources;
    if (settings.order.empty()) {
        return Refused(ResText(IDS_NO_SOURCE_CHOSEN));
    }
    std::optional<NamePattern> userPattern;
    if (!settings.namePattern.empty()) {
        auto compiled = NamePattern::FromUserText(settings.namePattern);
        if (const auto* fault = std::get_if<PatternFault>(&compiled)) {
            return Refused(NamePatternRefusal(settings.namePattern, *fault));
        }
        userPattern = std::move(std::get<NamePattern>(compiled));
    }
    return Made<PhotoDateRule>(fs, settings, std::move(userPattern));
}

// Erstellt nicht nach Geändert: a copy gave a file its own moment as creation time and kept the
// last write; the creation time goes back to the last write, and a file whose creation is not
// later is left as it is.
class CreationNotAfterWriteRule final : public ITargetRule {
public:
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override
    {
        const FileTimes& times = file.current;
        const auto later = [](const PreciseTime& a, const PreciseTime& b) {
            return a.seconds != b.seconds ? a.seconds > b.seconds : a.nanos > b.nanos;
        };
        if (!later(times.creation, times.lastWrite)) {
            return std::nullopt;
        }
        return RuleTarget(FileTimes{times.lastWrite, times.lastWrite, times.lastAccess});
    }
    void Describe(JournalHeader& header) const override
    {
        header.kind = TargetKind::CreationNotAfterWrite;
        header.moment = CTimeValue(0);
        header.seconds = 0;
    }
};

MadeRule CreationNotAfterWrite(IFileSystem&, const ModeRequest&, const std::string&)
{
    return Made<CreationNotAfterWriteRule>();
}

// The words for a file no source had a date for; the modes that pass no file over keep them too.
constexpr PassedOverTexts kWithoutDate{IDS_WITHOUT_PHOTO_DATE_ONE, IDS_WITHOUT_PHOTO_DATE_MANY, IDS_CLI_NO_PHOTO_DATE};

// In the order of the dialog's radio buttons.
constexpr Mode kModes[] = {
    {TargetKind::Moment, ModeInput::Moment, IDC_ADV_MOMENT, "", "moment", JournalLineFit::TheMoment,
     IDS_ADV_ASK_MOMENT, IDS_RUN_DESCRIPTION, kWithoutDate, &MomentFor},
    {TargetKind::Shift, ModeInput::Offset, IDC_ADV_SHIFT, "--shift", "shift", JournalLineFit::ShiftedFromItsOwn,
     IDS_ADV_ASK_SHIFT, IDS_RUN_SHIFTED, kWithoutDate, &ShiftBy},
    {TargetKind::Step, ModeInput::MomentAndStride, IDC_ADV_STEP, "--step", "step", JournalLineFit::OnTheStep,
     IDS_ADV_ASK_STEP, IDS_RUN_STEPPED, kWithoutDate, &StepFrom},
    {TargetKind::Reference, ModeInput::ReferenceFile, IDC_ADV_REFERENCE, "--reference", "reference",
     JournalLineFit::AsTheFirstLine, IDS_ADV_ASK_REFERENCE, IDS_RUN_LIKE_REFERENCE, kWithoutDate, &LikeReference},
    {TargetKind::PhotoDate, ModeInput::Sources, IDC_ADV_PHOTO, "--from-photo", "photo", JournalLineFit::OneFileTime,
     IDS_ADV_ASK_PHOTO, IDS_RUN_FROM_PHOTO, kWithoutDate, &FromPhoto},
    // Its last-write and last-access times stay, so its lines read as a shift by nothing.
    {TargetKind::CreationNotAfterWrite, ModeInput::None, IDC_ADV_CREATION_NOT_AFTER, "--creation-not-after-modified",
     "creation-not-after-write", JournalLineFit::ShiftedFromItsOwn, IDS_ADV_ASK_CREATION_NOT_AFTER,
     IDS_RUN_CREATION_NOT_AFTER,
     {IDS_CREATION_IN_ORDER_ONE, IDS_CREATION_IN_ORDER_MANY, IDS_CLI_CREATION_IN_ORDER}, &CreationNotAfterWrite},
};

template <typename Key>
const Mode* Find(Key Mode::*key, Key value)
{
    const auto found = std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& mode) { return mode.*key == value; });
    return found == std::end(kModes) ? nullptr : found;
}

}  // namespace

std::span<const Mode> Modes()
{
    return kModes;
}

const Mode& ModeOf(TargetKind kind)
{
    // Every kind has its row.
    return *Find(&Mode::kind, kind);
}

const Mode* ModeByOption(std::string_view option)
{
    return option.empty() ? nullptr : Find(&Mode::option, option);
}

const Mode* ModeByJournalWord(std::string_view word)
{
    return Find(&Mode::journalWord, word);
}

std::vector<std::string> QuestionValues(const ModeRequest& request)
{
    switch (ModeOf(request.mode).input) {
    case ModeInput::None:
    case ModeInput::Sources: return {};
    case ModeInput::Moment: return {DayAndTimeText(request.moment)};
    case ModeInput::Offset: return {ShiftOffsetText(request.seconds)};
    case ModeInput::MomentAndStride:
        return {DayAndTimeText(request.moment),
                CountText(static_cast<std::uint64_t>(request.seconds), IDS_SECONDS_ONE, IDS_SECONDS_MANY)};
    case ModeInput::ReferenceFile: return {ShownPath(request.referencePath)};
    }
    return {};
}

std::vector<std::string> RunValues(TargetKind kind, CTimeValue moment, std::int64_t seconds)
{
    switch (ModeOf(kind).input) {
    case ModeInput::None:
    case ModeInput::Sources:
    case ModeInput::ReferenceFile: return {};
    case ModeInput::Moment: return {DayAndTimeText(moment)};
    case ModeInput::Offset: return {ShiftOffsetText(seconds)};
    case ModeInput::MomentAndStride: return {DayAndTimeText(moment), GermanNumber(seconds)};
    }
    return {};
}

}  // namespace chronak
