#include "stamp/target_rule.h"

#include <climits>
#include <tuple>

#include "platform/api/file_system.h"
#include "platform/api/file_time.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_status.h"
#include "stamp/moment_text.h"

namespace chronak {

namespace {

// Far outside what a run stores: a sum that overflows is refused as any other time out of range.
constexpr std::int64_t kFarAway = INT64_MAX;

// Adds whole seconds and leaves the nanoseconds alone. An overflowing sum is pinned to the end the
// offset points to: 5 seconds moved by INT64_MAX stays at INT64_MAX instead of wrapping round to a
// negative moment.
PreciseTime Moved(const PreciseTime& time, std::int64_t offset)
{
    std::int64_t seconds = 0;
    if (__builtin_add_overflow(time.seconds, offset, &seconds)) {
        seconds = offset < 0 ? -kFarAway : kFarAway;
    }
    return {seconds, time.nanos};
}

FileTimes AllAt(const PreciseTime& time)
{
    return {time, time, time};
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool StorableTime(const PreciseTime& time)
{
    return time.seconds >= kFirstFileTimeSecond && time.seconds <= kLastFileTimeSecond;
}

std::optional<UnstorableTime> FirstUnstorableTime(const FileTimes& times, const TimeChoice& chosen)
{
    const std::tuple<bool, TimeChoice, const PreciseTime*> each[] = {
        {chosen.creation, {true, false, false}, &times.creation},
        {chosen.lastWrite, {false, true, false}, &times.lastWrite},
        {chosen.lastAccess, {false, false, true}, &times.lastAccess}};
    for (const auto& [isChosen, which, time] : each) {
        if (isChosen && !StorableTime(*time)) {
            return UnstorableTime{which, *time};
        }
    }
    return std::nullopt;
}

std::optional<RuleTarget> MomentRule::TargetFor(const RuleFile&) const
{
    return AllAt({m_moment.GetTime(), 0});
}

void MomentRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::Moment;
    header.moment = m_moment;
    header.seconds = 0;
}

std::optional<RuleTarget> StepRule::TargetFor(const RuleFile& file) const
{
    std::int64_t offset = 0;
    if (file.position > static_cast<std::uint64_t>(INT64_MAX) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(file.position), m_stride, &offset)) {
        offset = kFarAway;
    }
    return AllAt(Moved({m_first.GetTime(), 0}, offset));
}

void StepRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::Step;
    header.moment = m_first;
    header.seconds = m_stride;
}

std::optional<RuleTarget> ShiftRule::TargetFor(const RuleFile& file) const
{
    const FileTimes& current = file.current;
    return FileTimes{Moved(current.creation, m_offset), Moved(current.lastWrite, m_offset),
                     Moved(current.lastAccess, m_offset)};
}

void ShiftRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::Shift;
    header.moment = CTimeValue(0);
    header.seconds = m_offset;
}

std::optional<ReferenceRule> ReferenceRule::Of(IFileSystem& fs, const std::string& path)
{
    FindData entry;
    if (!fs.FindEntry(nullptr, path, entry)) {
        return std::nullopt;
    }
    FileTimes times = TimesOf(entry);
    // The last-access and last-write time to the nanosecond, where the system keeps them so.
    FileRecord exact;
    if (!fs.ReadSavedTimes(nullptr, path, entry.memo, exact)) {
        return std::nullopt;
    }
    times.lastAccess = exact.previous.lastAccess;
    times.lastWrite = exact.previous.lastWrite;
    return ReferenceRule(times);
}

std::optional<RuleTarget> ReferenceRule::TargetFor(const RuleFile&) const
{
    return m_times;
}

void ReferenceRule::Describe(JournalHeader& header) const
{
    header.kind = TargetKind::Reference;
    header.moment = CTimeValue(0);
    header.seconds = 0;
}

std::optional<FileTimes> StampPlan::NextTarget(const FileTimes& current, HANDLE folder, const std::string& path)
{
    const auto target = m_rule.TargetFor(RuleFile{current, m_position, folder, path});
    m_lastSource.reset();
    if (!target) {
        return std::nullopt;
    }
    ++m_position;
    m_lastSource = target->source;
    const FileTimes& rule = target->times;
    return FileTimes{m_chosen.creation ? rule.creation : current.creation,
                     m_chosen.lastWrite ? rule.lastWrite : current.lastWrite,
                     m_chosen.lastAccess ? rule.lastAccess : current.lastAccess};
}

JournalHeader StampPlan::Header() const
{
    JournalHeader header;
    m_rule.Describe(header);
    header.chosen = m_chosen;
    return header;
}

// Runs in the constructor's initializer list and reads m_rule and m_chosen through Header(). Both
// are declared before m_plainMoment and so are already set; keep that order.
std::optional<CTimeValue> StampPlan::FindPlainMoment() const
{
    const JournalHeader header = Header();
    if (header.Extended()) {
        return std::nullopt;
    }
    return header.moment;
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // The value of each run: its digits without leading zeros, longer is larger.
            while (i < a.size() && a[i] == '0' && i + 1 < a.size() && IsDigit(a[i + 1])) {
                ++i;
            }
            while (j < b.size() && b[j] == '0' && j + 1 < b.size() && IsDigit(b[j + 1])) {
                ++j;
            }
            // Skipping zeros stops before the last digit, so each run still holds at least one:
            // "000" is compared as "0".
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && IsDigit(b[endB])) {
                ++endB;
            }
            // Without leading zeros the run with more digits is the larger number. No value is
            // computed, so digit runs of any length compare without overflow.
            if (endA - i != endB - j) {
                return endA - i < endB - j;
            }
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0) {
                return order < 0;
            }
            i = endA;
            j = endB;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
        const auto left = static_cast<unsigned char>(Folded(a[i]));
        const auto right = static_cast<unsigned char>(Folded(b[j]));
        if (left != right) {
            return left < right;
        }
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size())) {
        return j < b.size();
    }
    // Reached by names that differ at most in case or leading zeros: "a01" comes before "a1" here,
    // and only identical names count as equal.
    return a < b;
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

MadeRule MakeTargetRule(IFileSystem& fs, const ModeRequest& request, const std::string& shownReference)
{
    return ModeOf(request.mode).makeRule(fs, request, shownReference);
}

}  // namespace chronak
