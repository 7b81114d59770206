#include "stamp/journal.h"

#include "platform/api/file_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace chronak {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "chronak-journal 1";
constexpr char kRecorded[] = ".journal";
constexpr char kIncomplete[] = ".incomplete";  // missed a change: cannot be taken back
constexpr char kSetAside[] = ".undone";        // taken back, or told that it cannot be

constexpr char kHex[] = "0123456789abcdef";

class NoJournal final : public IChangeJournal {
public:
    void AboutToChange(HANDLE, const std::string&, const std::string&, const EntryMemo&) override {}
};

// The longest time field: a sign, 19 digits of seconds, the dot and nine digits.
constexpr std::size_t kLongestTime = 30;

// Two decimal digits for each number below 100.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Seconds, a dot and the nine digits of nanoseconds, without a format parser: the line is
// written for every file of a run.
char* WriteTime(char* out, const PreciseTime& time)
{
    out = std::to_chars(out, out + 20, time.seconds).ptr;
    *out++ = '.';
    auto nanos = static_cast<std::uint32_t>(time.nanos);
    *out++ = static_cast<char>('0' + nanos / 100'000'000 % 10);
    nanos %= 100'000'000;
    for (int pair = 3; pair >= 0; --pair) {
        std::memcpy(out + 2 * pair, &kDigitPairs[2 * (nanos % 100)], 2);
        nanos /= 100;
    }
    return out + 8;
}

// Every byte up to the blank, DEL and the escape character itself.
constexpr auto kNeedsEscape = [] {
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte <= 0x20; ++byte) {
        escaped[byte] = true;
    }
    escaped[0x7F] = true;
    escaped['%'] = true;
    return escaped;
}();

bool NeedsEscape(unsigned char byte)
{
    return kNeedsEscape[byte];
}

// Writes at most three bytes for each of the path's.
char* WriteEscaped(char* out, std::string_view path)
{
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            *out++ = '%';
            *out++ = kHex[byte >> 4];
            *out++ = kHex[byte & 0xF];
        } else {
            *out++ = c;
        }
    }
    return out;
}

// Grows the line once to the longest form the fields can take and cuts it to what was written.
void AppendEntryLine(std::string& line, std::string_view path, const SavedTimes& previous)
{
    const std::size_t recordSize = previous.creationRecord ? 2 + 2 * previous.creationRecord->size() : 1;
    const std::size_t start = line.size();
    line.resize(start + 3 * (kLongestTime + 1) + recordSize + 1 + 3 * path.size() + 1);
    char* out = line.data() + start;
    out = WriteTime(out, previous.lastAccess);
    *out++ = ' ';
    out = WriteTime(out, previous.lastWrite);
    *out++ = ' ';
    if (previous.creation) {
        out = WriteTime(out, *previous.creation);
        *out++ = ' ';
    }
    if (previous.creationRecord) {
        *out++ = '0';
        *out++ = 'x';
        for (const char c : *previous.creationRecord) {
            const auto byte = static_cast<unsigned char>(c);
            *out++ = kHex[byte >> 4];
            *out++ = kHex[byte & 0xF];
        }
    } else {
        *out++ = '-';
    }
    *out++ = ' ';
    out = WriteEscaped(out, path);
    *out++ = '\n';
    line.resize(static_cast<std::size_t>(out - line.data()));
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseTime(std::string_view text, PreciseTime& time)
{
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9) {
        return false;
    }
    return ParseNumber(text.substr(0, dot), time.seconds) && ParseNumber(text.substr(dot + 1), time.nanos) &&
           time.nanos >= 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> FromHex(std::string_view text)
{
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// The next blank-separated field; false when there is none.
bool NextField(std::string_view& rest, std::string_view& field)
{
    const auto blank = rest.find(' ');
    if (blank == std::string_view::npos) {
        return false;
    }
    field = rest.substr(0, blank);
    rest.remove_prefix(blank + 1);
    return true;
}

std::optional<JournalEntry> ParseEntry(std::string_view line)
{
    std::string_view access, write, record;
    JournalEntry entry;
    if (!NextField(line, access) || !NextField(line, write) || !NextField(line, record) ||
        !ParseTime(access, entry.previous.lastAccess) || !ParseTime(write, entry.previous.lastWrite)) {
        return std::nullopt;
    }
    // A path holds no blank: a fourth field before it is a creation time of its own.
    if (line.find(' ') != std::string_view::npos) {
        PreciseTime creation;
        if (!ParseTime(record, creation) || !NextField(line, record)) {
            return std::nullopt;
        }
        entry.previous.creation = creation;
    }
    if (record != "-") {
        if (!record.starts_with("0x")) {
            return std::nullopt;
        }
        entry.previous.creationRecord = FromHex(record.substr(2));
        if (!entry.previous.creationRecord) {
            return std::nullopt;
        }
    }
    auto path = UnescapeJournalPath(line);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    entry.path = std::move(*path);
    return entry;
}

// Sorts by the moment the run began, which the name starts with.
std::string FileName(std::chrono::system_clock::time_point now, int attempt)
{
    const auto sinceEpoch = now.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    const SYSTEMTIME utc = UtcFieldsFromUnix(seconds.count());
    char name[80];
    std::snprintf(name, sizeof name, "run-%04u%02u%02uT%02u%02u%02u.%09lldZ", unsigned{utc.wYear},
                  unsigned{utc.wMonth}, unsigned{utc.wDay}, unsigned{utc.wHour}, unsigned{utc.wMinute},
                  unsigned{utc.wSecond}, static_cast<long long>(nanos.count()));
    std::string result = name;
    if (attempt > 0) {
        result += "+" + std::to_string(attempt);
    }
    return result + kRecorded;
}

// The journals in a folder, oldest first.
std::vector<fs::path> JournalFiles(const std::string& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("run-") &&
            (name.ends_with(kRecorded) || name.ends_with(kIncomplete) || name.ends_with(kSetAside))) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// The file's name with another state.
fs::path WithState(const fs::path& file, const char* state)
{
    fs::path renamed = file;
    return renamed.replace_extension(state);
}

}  // namespace

IChangeJournal& NoChangeJournal()
{
    static NoJournal none;
    return none;
}

std::string EscapeJournalPath(std::string_view path)
{
    std::string text(3 * path.size(), '\0');
    text.resize(static_cast<std::size_t>(WriteEscaped(text.data(), path) - text.data()));
    return text;
}

std::optional<std::string> UnescapeJournalPath(std::string_view text)
{
    std::string path;
    path.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string JournalHeaderLine(std::int64_t started, CTimeValue moment)
{
    return std::string(kMagic) + " started " + std::to_string(started) + " moment " +
           std::to_string(moment.GetTime()) + "\n";
}

std::string JournalEntryLine(const JournalEntry& entry)
{
    std::string line;
    AppendEntryLine(line, entry.path, entry.previous);
    return line;
}

std::optional<JournaledRun> ParseJournal(std::string_view text)
{
    JournaledRun run;
    bool header = true;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        if (newline == std::string_view::npos) {
            break;  // torn by the end of the process
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (header) {
            std::string_view rest = line;
            std::string_view started, moment;
            std::int32_t seconds = 0;
            if (!rest.starts_with(kMagic)) {
                return std::nullopt;
            }
            rest.remove_prefix(kMagic.size());
            if (!rest.starts_with(" started ")) {
                return std::nullopt;
            }
            rest.remove_prefix(9);
            const auto blank = rest.find(' ');
            if (blank == std::string_view::npos || !ParseNumber(rest.substr(0, blank), run.started)) {
                return std::nullopt;
            }
            rest.remove_prefix(blank);
            if (!rest.starts_with(" moment ") || !ParseNumber(rest.substr(8), seconds)) {
                return std::nullopt;
            }
            run.moment = CTimeValue(seconds);
            header = false;
            continue;
        }
        if (auto entry = ParseEntry(line)) {
            run.entries.push_back(std::move(*entry));
        }
    }
    if (header) {
        return std::nullopt;
    }
    return run;
}

RunJournal::RunJournal(std::string folder, CTimeValue moment)
    : m_folder(std::move(folder)), m_moment(moment)
{
}

RunJournal::~RunJournal()
{
    Finish();
}

struct RunJournal::Shared {
    std::string path;
    std::unique_ptr<IAppendOnlyFile> file;
};

void RunJournal::Fail()
{
    m_broken = true;
    if (m_shared) {
        m_shared->file.reset();
    }
}

void RunJournal::AboutToChange(HANDLE folder, const std::string& path, const std::string& fullPath,
                               const EntryMemo& memo)
{
    if (m_broken || m_finished) {
        return;
    }
    if (!m_shared) {
        m_shared = std::make_shared<Shared>();
        if (m_folder.empty()) {
            Fail();
            return;
        }
        const auto now = std::chrono::system_clock::now();
        for (int attempt = 0; attempt < 3 && !m_shared->file; ++attempt) {
            m_shared->path = m_folder + "/" + FileName(now, attempt);
            m_shared->file = StateStorage().Create(m_shared->path);
        }
        const auto started = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
        if (!m_shared->file || !m_shared->file->Append(JournalHeaderLine(started, m_moment))) {
            Fail();
            return;
        }
        RunHistory::Prune(m_folder);
    }
    // The line and the times are kept between files: their storage is reused, not made anew.
    if (!FileSystem().ReadSavedTimes(folder, path, memo, m_previous)) {
        Fail();
        return;
    }
    m_line.clear();
    AppendEntryLine(m_line, fullPath, m_previous);
    if (!m_shared->file->Append(m_line)) {
        Fail();
        return;
    }
    ++m_entries;
}

void RunJournal::Finish()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_shared) {
        m_shared->file.reset();
    }
    if (m_broken && m_shared && !m_shared->path.empty()) {
        std::error_code ignored;
        fs::rename(m_shared->path, WithState(m_shared->path, kIncomplete), ignored);
    }
}

std::string RunHistory::Folder()
{
    return StateStorage().Folder();
}

void RunHistory::RunEnded(const RunJournal& journal)
{
    // A run that changed nothing leaves the one before it as the last.
    if (!journal.Complete()) {
        m_lastRunUnrecorded = true;
    } else if (journal.Entries() > 0) {
        m_lastRunUnrecorded = false;
    }
}

bool RunHistory::TakeUnrecordedRun()
{
    return std::exchange(m_lastRunUnrecorded, false);
}

std::optional<RunHistory::Journal> RunHistory::LastRun()
{
    const std::string folder = Folder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const auto files = JournalFiles(folder);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->extension() == kSetAside) {
            continue;
        }
        // A run that missed a change cannot be taken back: its lines are not worth reading.
        if (it->extension() == kIncomplete) {
            return Journal{it->string(), false, JournaledRun{}};
        }
        const auto text = ReadWhole(*it);
        auto run = text ? ParseJournal(*text) : std::nullopt;
        if (!run) {
            continue;  // killed before its header was written: it changed nothing
        }
        return Journal{it->string(), true, std::move(*run)};
    }
    return std::nullopt;
}

void RunHistory::SetAside(const Journal& journal)
{
    std::error_code ignored;
    fs::rename(journal.file, WithState(journal.file, kSetAside), ignored);
}

void RunHistory::Prune(const std::string& folder)
{
    const auto files = JournalFiles(folder);
    for (std::size_t i = 0; i + kKept < files.size(); ++i) {
        std::error_code ignored;
        fs::remove(files[i], ignored);
    }
}

RunHistory& DefaultRunHistory()
{
    static RunHistory history;
    return history;
}

RecordedRun::RecordedRun(CTimeValue moment) : m_journal(History().Folder(), moment), m_scope(m_journal) {}

RecordedRun::~RecordedRun()
{
    m_journal.Finish();
    History().RunEnded(m_journal);
}

}  // namespace chronak
