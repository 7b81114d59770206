// The text of a run's journal, written and read without touching a file:
//
//   chronak-journal 2 started <seconds> moment <seconds>
//   <volume>:<index> <written access> <written write> <last access> <last write> [<creation>] <creation record> <path> [born <birth>]
//
// A run that set only some of the three times, or gave each file a time of its own, writes the
// extended form (version 3):
//
//   chronak-journal 3 started <seconds> times <chosen> <rule>
//   <volume>:<index> <chosen> <written access> <written write> <written creation> <last access> <last write> [<creation>] <creation record> <path> [born <birth>]
//
// where <chosen> is a non-empty selection of "c", "m" and "a" in that order (creation, last
// write, last access), <rule> one of "moment <seconds>", "step <seconds> <stride>",
// "shift <signed seconds>", "reference" and "photo" (each photo's recorded date), a written time
// the run did not choose is the previous one, and the written creation time is "-" where the run
// did not choose it. A reader that knows no such rule finds the journal unreadable and restores
// nothing from it.
//
// One header line, then one line per file in the order the run reached them: which file it was
// (device and inode on Linux, volume serial number and file index on Windows), the two times the
// run wrote to it, and what the run replaced. A time is seconds since 1970 UTC, a dot and nine
// digits of nanoseconds that add to them (so that -1.5 s reads "-2.500000000"). The creation time
// stands only where the system keeps one of its own (Windows). The creation record is the stored
// value of user.DOSATTRIB in hex after "0x", or "-" where the file had none. The path is the one
// on which the system reached the file, absolute, every link on the way resolved; in it every
// byte up to the blank, DEL and '%' is written as '%' and two hex digits, every other byte as
// itself, and the path is no longer than the system gives one. Where the system told when the
// file was made, "born" and that time follow the path. A line without its newline was torn by the
// end of the process and does not count.
//
// A file whose line was written but whose stamp was refused (read-only, busy, a medium that kept
// another time), and which still holds the times the line says it had, gets a line of its own
// right after it:
//
//   unchanged <volume>:<index>
//
// Its line then stands for nothing the run did: it is neither counted nor taken back. A journal
// without such lines reads as it always has.
//
// A journal is read as what it is: a file anybody could have written. Every field is checked
// against what a run can write, every written time against what the header's rule gives (the
// moment itself, a step from it, each time moved by the shift, the one set of times of the
// reference, a photo's whole second), and a line that fails makes the whole journal unreadable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/modes.h"
#include "stamp/time_value.h"

namespace chronak {

struct JournalHeader {
    std::int64_t started = 0;  // when the run began, seconds since 1970 UTC
    CTimeValue moment;         // what it set; the first file's for a step; 0 for the others
    TargetKind kind = TargetKind::Moment;
    std::int64_t seconds = 0;  // a step's stride, a shift's offset
    TimeChoice chosen;

    // Written in the extended form.
    bool Extended() const { return kind != TargetKind::Moment || !chosen.All(); }
    bool operator==(const JournalHeader&) const = default;
};

// The header of a run that gives all three times of every file one moment.
inline JournalHeader MomentHeader(CTimeValue moment)
{
    JournalHeader header;
    header.moment = moment;
    return header;
}

struct JournaledRun {
    JournalHeader header;
    std::vector<FileRecord> entries;
};

// The words of the format that its writer and its reader both spell.
inline constexpr std::string_view kJournalMagic = "chronak-journal 2";
inline constexpr std::string_view kExtendedJournalMagic = "chronak-journal 3";
inline constexpr std::string_view kJournalUnchanged = "unchanged ";
inline constexpr std::string_view kJournalBorn = " born ";  // before the birth time that ends a line

// The longest header line a reader takes, its newline left out; a run's own is below 100 bytes.
inline constexpr std::size_t kLongestJournalHeader = 511;

// The longest line a reader takes: a path of 4096 bytes, each escaped, and a creation record of
// the 64 KiB an extended attribute holds at most, in hex, with the rest of the fields.
inline constexpr std::size_t kLongestJournalLine = 3 * 4096 + 2 * 65536 + 512;

std::optional<std::string> UnescapeJournalPath(std::string_view text);

std::string JournalHeaderLine(const JournalHeader& header);
// extended: the form of a journal whose header is extended.
std::string JournalEntryLine(const FileRecord& record, bool extended = false);
// The line after a file's line that says the file kept its times.
std::string JournalUnchangedLine(const FileIdentity& identity);

// The lines of one run, one file after another, as JournalEntryLine writes them, at the cost a
// line written for every file of a run may have: no allocation once the buffer holds the longest
// line so far, and the volume and the two written times, which a run of one moment on one volume
// writes alike for every file, formatted only when they change.
class JournalLineWriter {
public:
    // extended: the form of a journal whose header is extended.
    explicit JournalLineWriter(bool extended);
    // The line of one file, newline included; valid until the next call.
    std::string_view Line(const FileRecord& record);

private:
    bool m_extended;
    std::string m_buffer;
    WrittenTimes m_written;
    bool m_writtenKnown = false;
    std::array<char, 62> m_writtenText{};  // two times of at most 30 bytes, a blank after each
    std::size_t m_writtenLength = 0;
    std::uint64_t m_volume = 0;
    bool m_volumeKnown = false;
    std::array<char, 21> m_volumeText{};  // at most 20 digits and the colon
    std::size_t m_volumeLength = 0;
};

// One line without its newline; nullopt for one that is not what a run writes. An entry of the
// plain form chose all three times and wrote one moment.
std::optional<JournalHeader> ParseJournalHeader(std::string_view line);
std::optional<FileRecord> ParseJournalEntry(std::string_view line, bool extended = false);
// The identity an unchanged line names; nullopt for any other line.
std::optional<FileIdentity> ParseJournalUnchanged(std::string_view line);

// A line after the header: a file's, or the unchanged line of the file just before it; neither
// when it is no line a run writes.
struct JournalBodyLine {
    std::optional<FileRecord> entry;
    std::optional<FileIdentity> unchanged;
};

// The lines after a journal's header, read one after another in either direction, each checked
// against what a run of the header's rule can have written: the rule fixes the chosen times of
// every line (a moment, a shift) or ties the lines together (a reference's times are one set).
class JournalLineCheck {
public:
    explicit JournalLineCheck(const JournalHeader& header) : m_header(header) {}
    JournalBodyLine Read(std::string_view line);

private:
    bool Admits(const FileRecord& record);

    JournalHeader m_header;
    std::optional<FileRecord> m_first;  // the first line read, for a reference
};

// A whole journal's text; nullopt when its header or any of its whole lines fails. Its entries
// are the files the run changed or may have changed: a line marked unchanged is not one.
std::optional<JournaledRun> ParseJournal(std::string_view text);

}  // namespace chronak
