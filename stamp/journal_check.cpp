// A journal's lines checked against the rule of its header, and a whole journal read so.
#include "stamp/journal_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "stamp/target_rule.h"

namespace chronak {

bool JournalLineCheck::Admits(const FileRecord& record)
{
    const TimeChoice& chosen = m_header.chosen;
    if (record.chosen != chosen) {
        return false;
    }
    // The times the run set: the plain form writes no creation time of its own.
    std::array<const PreciseTime*, 3> set{};
    std::size_t count = 0;
    if (chosen.lastAccess) {
        set[count++] = &record.written.lastAccess;
    }
    if (chosen.lastWrite) {
        set[count++] = &record.written.lastWrite;
    }
    if (chosen.creation && record.writtenCreation) {
        set[count++] = &*record.writtenCreation;
    }
    const auto each = [&](const auto& holds) {
        return std::all_of(set.begin(), set.begin() + count, [&](const PreciseTime* time) { return holds(*time); });
    };
    // A stamp refuses a file before its line is written when a time falls outside the range.
    if (!each([](const PreciseTime& time) { return StorableTime(time); })) {
        return false;
    }
    // Step gives a file one whole second for every time it sets, photo one file time.
    const auto oneTime = [&](std::int32_t step) {
        return each([&](const PreciseTime& time) { return time == *set[0] && time.nanos % step == 0; });
    };
    const auto oneWholeSecond = [&] { return oneTime(1'000'000'000); };
    const std::int64_t moment = m_header.moment.GetTime();
    switch (ModeOf(m_header.kind).lineFit) {
    case JournalLineFit::TheMoment: return each([&](const PreciseTime& time) { return time == PreciseTime{moment, 0}; });
    case JournalLineFit::OnTheStep: {
        if (count == 0 || !oneWholeSecond()) {
            return count == 0;
        }
        const std::int64_t from = set[0]->seconds - moment;
        return from >= 0 && (m_header.seconds == 0 ? from == 0 : from % m_header.seconds == 0);
    }
    case JournalLineFit::ShiftedFromItsOwn: {
        // Each time from the file's own; the creation time's own is not in every line.
        const auto moved = [&](const PreciseTime& previous) {
            return PreciseTime{previous.seconds + m_header.seconds, previous.nanos};
        };
        return (!chosen.lastAccess || record.written.lastAccess == moved(record.previous.lastAccess)) &&
               (!chosen.lastWrite || record.written.lastWrite == moved(record.previous.lastWrite));
    }
    case JournalLineFit::AsTheFirstLine:
        if (!m_first) {
            m_first = record;
            return true;
        }
        return (!chosen.lastAccess || record.written.lastAccess == m_first->written.lastAccess) &&
               (!chosen.lastWrite || record.written.lastWrite == m_first->written.lastWrite) &&
               (!chosen.creation || record.writtenCreation == m_first->writtenCreation);
    case JournalLineFit::OneFileTime: return oneTime(100);
    }
    return false;
}

JournalBodyLine JournalLineCheck::Read(std::string_view line)
{
    JournalBodyLine read;
    read.unchanged = ParseJournalUnchanged(line);
    if (!read.unchanged) {
        read.entry = ParseJournalEntry(line, m_header.Extended());
        if (read.entry && !Admits(*read.entry)) {
            read.entry.reset();
        }
    }
    return read;
}

std::optional<JournaledRun> ParseJournal(std::string_view text)
{
    JournaledRun run;
    std::optional<JournalLineCheck> check;
    // Whether the last line was a file's, which an unchanged line may follow.
    bool afterEntry = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // torn by the end of the process
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (!check) {
            const auto parsed = ParseJournalHeader(line);
            if (!parsed) {
                return std::nullopt;
            }
            run.header = *parsed;
            check.emplace(*parsed);
            continue;
        }
        JournalBodyLine read = check->Read(line);
        if (read.unchanged) {
            if (!afterEntry || !read.unchanged->SameFileAs(run.entries.back().identity)) {
                return std::nullopt;
            }
            run.entries.pop_back();
            afterEntry = false;
        } else if (read.entry) {
            run.entries.push_back(std::move(*read.entry));
            afterEntry = true;
        } else {
            return std::nullopt;
        }
    }
    if (!check) {
        return std::nullopt;
    }
    return run;
}

}  // namespace chronak
