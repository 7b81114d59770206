// A run's journal as anybody may have left it in the state folder: parsed as a whole and line by
// line, and each record it accepts checked against what a run of its header's rule can have
// written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/api/file_time.h"
#include "stamp/journal_line.h"

using namespace chronak;

namespace {

bool PlainPart(std::string_view part)
{
    return !part.empty() && part != "." && part != "..";
}

// Absolute, every component a name, no NUL: where a run can have reached a file.
bool Reachable(const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = path.starts_with("//") ? 2 : path.starts_with("/") ? 1 : path.size() > 2 && path[1] == ':' ? 3 : std::string::npos;
    if (start == std::string::npos || start >= path.size()) {
        return false;
    }
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!PlainPart(std::string_view(path).substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool HoldableTime(const PreciseTime& time)
{
    return time.nanos >= 0 && time.nanos <= 999'999'999 && time.seconds >= -11'644'473'600 &&
           time.seconds <= 910'692'730'085;
}

// What a run of the header's rule sets, written out rule by rule: the moment; one whole second of
// a step from it; each time moved by the shift, its fraction kept; the one set of times of the
// reference (that of any other line); one time of a photo, in the 100 ns steps of a file time;
// a creation put back to the last write as a shift by nothing. Every time set is one a Windows
// file time holds, 1601 to 30828.
bool RuleGives(const JournalHeader& header, const FileRecord& record, const FileRecord& other)
{
    const TimeChoice& chosen = header.chosen;
    std::vector<PreciseTime> set;
    if (chosen.lastAccess) {
        set.push_back(record.written.lastAccess);
    }
    if (chosen.lastWrite) {
        set.push_back(record.written.lastWrite);
    }
    if (chosen.creation && record.writtenCreation) {
        set.push_back(*record.writtenCreation);
    }
    for (const PreciseTime& time : set) {
        if (time.seconds < kFirstFileTimeSecond || time.seconds > kLastFileTimeSecond) {
            return false;
        }
    }
    const std::int64_t moment = header.moment.GetTime();
    const auto allAlike = [&](std::int32_t step) {
        for (const PreciseTime& time : set) {
            if (time != set[0] || time.nanos % step != 0) {
                return false;
            }
        }
        return true;
    };
    const auto allAlikeWhole = [&] { return allAlike(1'000'000'000); };
    switch (header.kind) {
    case TargetKind::Moment:
        for (const PreciseTime& time : set) {
            if (time.seconds != moment || time.nanos != 0) {
                return false;
            }
        }
        return true;
    case TargetKind::Step:
        return allAlikeWhole() && set[0].seconds >= moment &&
               (header.seconds == 0 ? set[0].seconds == moment : (set[0].seconds - moment) % header.seconds == 0);
    case TargetKind::Shift:
    case TargetKind::CreationNotAfterWrite:
        return (!chosen.lastAccess || (record.written.lastAccess.seconds == record.previous.lastAccess.seconds + header.seconds &&
                                       record.written.lastAccess.nanos == record.previous.lastAccess.nanos)) &&
               (!chosen.lastWrite || (record.written.lastWrite.seconds == record.previous.lastWrite.seconds + header.seconds &&
                                      record.written.lastWrite.nanos == record.previous.lastWrite.nanos));
    case TargetKind::Reference:
        return (!chosen.lastAccess || record.written.lastAccess == other.written.lastAccess) &&
               (!chosen.lastWrite || record.written.lastWrite == other.written.lastWrite) &&
               (!chosen.creation || record.writtenCreation == other.writtenCreation);
    case TargetKind::PhotoDate: return allAlike(100);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto run = ParseJournal(text);
    if (!run) {
        return 0;
    }
    const bool oneMoment = run->header.kind == TargetKind::Moment || run->header.kind == TargetKind::Step;
    FUZZ_CHECK((run->header.moment.GetTime() > 0) == oneMoment && run->header.started >= 0);
    const bool extended = run->header.Extended();
    std::string rewritten = JournalHeaderLine(run->header);
    // A shift takes at most 99999 days and 23:59:59 either way, a step's stride at most 2^31 - 1 s.
    FUZZ_CHECK(run->header.kind != TargetKind::Shift ||
               (run->header.seconds >= -8'639'999'999 && run->header.seconds <= 8'639'999'999));
    FUZZ_CHECK(run->header.kind != TargetKind::Step || (run->header.seconds >= 0 && run->header.seconds <= 2147483647));
    for (const FileRecord& record : run->entries) {
        FUZZ_CHECK(Reachable(record.path));
        // A folder's real path below PATH_MAX, a slash and a name of at most 255 bytes.
        FUZZ_CHECK(record.path.size() <= 4095 + 1 + 255);
        FUZZ_CHECK(RuleGives(run->header, record, run->entries.front()));
        for (const PreciseTime* time : {&record.written.lastAccess, &record.written.lastWrite,
                                        &record.previous.lastAccess, &record.previous.lastWrite}) {
            FUZZ_CHECK(HoldableTime(*time));
        }
        FUZZ_CHECK(!record.previous.creation || HoldableTime(*record.previous.creation));
        FUZZ_CHECK(!record.identity.birth || HoldableTime(*record.identity.birth));
        FUZZ_CHECK(!record.previous.creationRecord || record.previous.creationRecord->size() <= 65536);
        FUZZ_CHECK(record.chosen == run->header.chosen && (!record.writtenCreation || HoldableTime(*record.writtenCreation)));
        const std::string line = JournalEntryLine(record, extended);
        // What is accepted is written back to a line that reads as the same record.
        const auto again = ParseJournalEntry(std::string_view(line).substr(0, line.size() - 1), extended);
        FUZZ_CHECK(again && *again == record);
        rewritten += line;
    }
    const auto reread = ParseJournal(rewritten);
    FUZZ_CHECK(reread && reread->header == run->header && reread->entries == run->entries);
    return 0;
}
