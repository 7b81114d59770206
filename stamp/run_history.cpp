#include "stamp/run_history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/api/file_time.h"
#include "stamp/run_journal.h"

namespace chronak {

namespace {

constexpr std::string_view kRecorded = ".journal";
constexpr std::string_view kIncomplete = ".incomplete";  // missed a change: cannot be taken back
constexpr std::string_view kSetAside = ".undone";        // taken back, or told that it cannot be
constexpr std::string_view kUnreadable = ".unreadable";  // named to the user as one that cannot be read

// How much of a journal is read at a time.
constexpr std::size_t kChunk = 64 * 1024;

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
    return result + std::string(kRecorded);
}

bool IsJournalName(std::string_view name)
{
    return name.starts_with("run-") && (name.ends_with(kRecorded) || name.ends_with(kIncomplete) ||
                                        name.ends_with(kSetAside) || name.ends_with(kUnreadable));
}

// The journals in a folder, oldest first, as paths.
std::vector<std::string> JournalFiles(const std::string& folder)
{
    std::vector<std::string> names = StateStorage().List(folder);
    std::erase_if(names, [](const std::string& name) { return !IsJournalName(name); });
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        name = folder + "/" + name;
    }
    return names;
}

// The file's name with another state in place of its own.
std::string WithState(const std::string& file, std::string_view state)
{
    const auto dot = file.rfind('.');
    const auto slash = file.rfind('/');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? file
                                 : file.substr(0, dot);
    return stem + std::string(state);
}

// The journal that keeps what an undo left of a run: named as the run's, with a count after it,
// so that it sorts into the run's place.
std::string RemainderPath(const std::string& file)
{
    std::string stem = file.substr(0, file.size() - kRecorded.size());
    int count = 1;
    const auto tilde = stem.rfind('~');
    if (tilde != std::string::npos && stem.find('/', tilde) == std::string::npos) {
        count = std::atoi(stem.c_str() + tilde + 1) + 1;
        stem.resize(tilde);
    }
    return stem + "~" + std::to_string(count) + std::string(kRecorded);
}

// A header its run was killed before it had written: the zeros of the run's window, or the
// beginning of a header before them. No change was made after it.
bool TornHeader(std::string_view text)
{
    constexpr std::string_view kBeginning = "chronak-journal 2 started ";
    constexpr std::string_view kExtendedBeginning = "chronak-journal 3 started ";
    constexpr std::size_t kLongestHeader = 100;
    // A run writes its header before it changes a file: an empty journal lost what it held.
    if (text.empty()) {
        return false;
    }
    const std::size_t zeros = std::min(text.find('\0'), text.size());
    if (text.find_first_not_of('\0', zeros) != std::string_view::npos) {
        return false;
    }
    const std::string_view written = text.substr(0, zeros);
    if (written.size() <= kBeginning.size()) {
        return kBeginning.starts_with(written) || kExtendedBeginning.starts_with(written);
    }
    if (written.starts_with(kExtendedBeginning)) {
        return written.size() < kLongestHeader &&
               written.find_first_not_of("0123456789 -acefhimnorstp", kBeginning.size()) == std::string_view::npos;
    }
    return written.starts_with(kBeginning) && written.size() < kLongestHeader &&
           written.find_first_not_of("0123456789 moent", kBeginning.size()) == std::string_view::npos;
}

}  // namespace

std::string NewJournalPath(const std::string& folder, std::chrono::system_clock::time_point began, int attempt)
{
    return folder + "/" + FileName(began, attempt);
}

void SetJournalAsideAsIncomplete(const std::string& path)
{
    StateStorage().Rename(path, WithState(path, kIncomplete));
}

std::unique_ptr<JournalReader> JournalReader::Open(const std::string& path, StateFileState& state)
{
    auto file = StateStorage().Open(path, state);
    if (!file) {
        return nullptr;
    }
    return std::unique_ptr<JournalReader>(new JournalReader(std::move(file)));
}

bool JournalReader::ReadHeader()
{
    if (m_headerRead) {
        return m_header.has_value();
    }
    m_headerRead = true;
    std::string text(512, '\0');
    const std::int64_t read = m_file->ReadAt(0, text);
    if (read < 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(read));
    const auto newline = text.find('\n');
    if (newline == std::string::npos) {
        m_headerTorn = TornHeader(text);
        return false;
    }
    m_header = ParseJournalHeader(std::string_view(text).substr(0, newline));
    m_linesStart = newline + 1;
    // The lines end with the last newline; what follows it was torn by the end of the process.
    std::uint64_t end = m_file->Size();
    std::string chunk;
    while (end > m_linesStart) {
        const std::uint64_t start = end > m_linesStart + kChunk ? end - kChunk : m_linesStart;
        chunk.assign(static_cast<std::size_t>(end - start), '\0');
        if (m_file->ReadAt(start, chunk) != static_cast<std::int64_t>(chunk.size())) {
            m_header.reset();
            return false;
        }
        const auto last = chunk.rfind('\n');
        if (last != std::string::npos) {
            end = start + last + 1;
            break;
        }
        end = start;
    }
    m_linesEnd = std::max(end, m_linesStart);
    return m_header.has_value();
}

std::optional<JournalHeader> JournalReader::Header()
{
    ReadHeader();
    return m_header;
}

bool JournalReader::ForEachLine(const std::function<bool(const FileRecord&, std::uint64_t)>& visit)
{
    if (!ReadHeader()) {
        return false;
    }
    JournalLineCheck check(*m_header);
    // A file's line goes to visit once the next line shows that it was not marked unchanged.
    std::optional<FileRecord> held;
    std::uint64_t heldAt = 0;
    std::string buffer;
    std::string chunk(kChunk, '\0');
    std::uint64_t at = m_linesStart;      // where buffer starts in the file
    std::uint64_t readTo = m_linesStart;  // what has been read
    while (readTo < m_linesEnd) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, m_linesEnd - readTo));
        const std::int64_t read = m_file->ReadAt(readTo, std::span<char>(chunk.data(), want));
        if (read <= 0) {
            return false;
        }
        readTo += static_cast<std::uint64_t>(read);
        buffer.append(chunk.data(), static_cast<std::size_t>(read));
        std::size_t begin = 0;
        for (auto newline = buffer.find('\n'); newline != std::string::npos; newline = buffer.find('\n', begin)) {
            JournalBodyLine read = check.Read(std::string_view(buffer).substr(begin, newline - begin));
            if (read.unchanged) {
                if (!held || !read.unchanged->SameFileAs(held->identity)) {
                    return false;
                }
                held.reset();
            } else if (!read.entry) {
                return false;
            } else {
                if (held && !visit(*held, heldAt)) {
                    return true;
                }
                held = std::move(read.entry);
                heldAt = at + begin;
            }
            begin = newline + 1;
        }
        buffer.erase(0, begin);
        at += begin;
        if (buffer.size() > kLongestJournalLine) {
            return false;
        }
    }
    if (held) {
        visit(*held, heldAt);
    }
    return buffer.empty();
}

bool JournalReader::ForEachLineBackwards(const std::function<bool(const FileRecord&, std::uint64_t)>& visit)
{
    if (!ReadHeader()) {
        return false;
    }
    JournalLineCheck check(*m_header);
    // The file of an unchanged line just read, whose own line comes next and is passed over.
    std::optional<FileIdentity> unchanged;
    // pending: the bytes from the file's cursor on that hold no whole line yet, newline included.
    std::string pending;
    std::string chunk;
    std::uint64_t cursor = m_linesEnd;
    while (cursor > m_linesStart) {
        const std::uint64_t start = cursor - std::min<std::uint64_t>(kChunk, cursor - m_linesStart);
        chunk.assign(static_cast<std::size_t>(cursor - start), '\0');
        if (m_file->ReadAt(start, chunk) != static_cast<std::int64_t>(chunk.size())) {
            return false;
        }
        pending.insert(0, chunk);
        cursor = start;
        // Every newline but the last ends the line before the next one; the first segment is whole
        // only when the cursor has reached the first line.
        std::size_t end = pending.size();  // one past the newline of the line at hand
        for (;;) {
            const auto before = end >= 2 ? pending.rfind('\n', end - 2) : std::string::npos;
            if (before == std::string::npos && cursor > m_linesStart) {
                break;
            }
            const std::size_t begin = before == std::string::npos ? 0 : before + 1;
            const JournalBodyLine read = check.Read(std::string_view(pending).substr(begin, end - 1 - begin));
            if (read.unchanged) {
                if (unchanged) {
                    return false;
                }
                unchanged = read.unchanged;
            } else if (!read.entry || (unchanged && !unchanged->SameFileAs(read.entry->identity))) {
                return false;
            } else if (unchanged) {
                unchanged.reset();
            } else if (!visit(*read.entry, cursor + begin)) {
                return true;
            }
            end = begin;
            if (end == 0) {
                break;
            }
        }
        pending.resize(end);
        if (pending.size() > kLongestJournalLine) {
            return false;
        }
    }
    // An unchanged line stands only after a file's.
    return !unchanged;
}

bool JournalReader::LineAt(std::uint64_t offset, std::string& line)
{
    line.clear();
    std::string chunk(4096, '\0');
    while (line.size() <= kLongestJournalLine && offset < m_linesEnd) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), m_linesEnd - offset));
        const std::int64_t read = m_file->ReadAt(offset, std::span<char>(chunk.data(), want));
        if (read <= 0) {
            return false;
        }
        const std::string_view got(chunk.data(), static_cast<std::size_t>(read));
        const auto newline = got.find('\n');
        if (newline != std::string_view::npos) {
            line.append(got.substr(0, newline + 1));
            return true;
        }
        line.append(got);
        offset += static_cast<std::uint64_t>(read);
    }
    return false;
}

bool JournalReader::CopyTo(IAppendOnlyFile& out, std::uint64_t upTo, const std::vector<std::uint64_t>& lines)
{
    if (!ReadHeader() || !out.Append(JournalHeaderLine(*m_header))) {
        return false;
    }
    upTo = std::min(upTo, m_linesEnd);
    std::string chunk(kChunk, '\0');
    for (std::uint64_t at = m_linesStart; at < upTo;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, upTo - at));
        const std::int64_t read = m_file->ReadAt(at, std::span<char>(chunk.data(), want));
        if (read <= 0 || !out.Append(std::string_view(chunk.data(), static_cast<std::size_t>(read)))) {
            return false;
        }
        at += static_cast<std::uint64_t>(read);
    }
    std::string line;
    for (const std::uint64_t offset : lines) {
        if (!LineAt(offset, line) || !out.Append(line)) {
            return false;
        }
    }
    return true;
}

std::string RunHistory::Folder()
{
    return StateStorage().Folder();
}

std::string RunHistory::UntrustedFolder()
{
    return StateStorage().UntrustedFolder();
}

std::unique_ptr<IStateLock> RunHistory::LockForUndo(StateFileState& state)
{
    const std::string folder = Folder();
    if (folder.empty()) {
        state = StateFileState::Missing;
        return nullptr;
    }
    return StateStorage().Lock(folder + "/undo.lock", state);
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
        if (it->ends_with(kSetAside) || it->ends_with(kUnreadable)) {
            continue;
        }
        Journal journal;
        journal.file = *it;
        // A run that missed a change cannot be taken back: its lines are not worth reading.
        if (it->ends_with(kIncomplete)) {
            journal.state = Journal::State::Incomplete;
            return journal;
        }
        StateFileState opened = StateFileState::Failed;
        const std::shared_ptr<JournalReader> reader = JournalReader::Open(*it, opened);
        if (!reader) {
            if (opened == StateFileState::Missing) {
                continue;  // pruned or taken by another process meanwhile
            }
            journal.state = opened == StateFileState::InUse ? Journal::State::Running : Journal::State::Unreadable;
            return journal;
        }
        const auto header = reader->Header();
        if (!header) {
            if (reader->HeaderTorn()) {
                continue;  // killed before its header was written: it changed nothing
            }
            journal.state = Journal::State::Unreadable;
            return journal;
        }
        journal.header = *header;
        // A line whose previous times are the ones the run wrote is a second visit of a file (or
        // one that had them already): the run did not change it.
        const bool read = reader->ForEachLine([&journal](const FileRecord& record, std::uint64_t) {
            ++journal.lines;
            // A run that set the creation time changed the file unless it had that time already
            // (on Linux it stands inside the attribute: counted as changed).
            const bool creationSet = record.chosen.creation && record.writtenCreation &&
                                     record.previous.creation != record.writtenCreation;
            if (record.previous.lastAccess != record.written.lastAccess ||
                record.previous.lastWrite != record.written.lastWrite || creationSet) {
                ++journal.files;
            }
            return true;
        });
        if (!read) {
            journal.state = Journal::State::Unreadable;
        } else {
            journal.reader = reader;
        }
        return journal;
    }
    return std::nullopt;
}

void RunHistory::SetAside(const Journal& journal)
{
    StateStorage().Rename(journal.file, WithState(journal.file, kSetAside));
}

void RunHistory::SetAsideAsUnreadable(const Journal& journal)
{
    StateStorage().Rename(journal.file, WithState(journal.file, kUnreadable));
}

void RunHistory::Done(const Journal& journal, JournalReader& reader, std::uint64_t upTo,
                      const std::vector<std::uint64_t>& toRetry)
{
    if (upTo > 0 || !toRetry.empty()) {
        const std::string remainder = RemainderPath(journal.file);
        auto file = StateStorage().Create(remainder);
        const bool written = file && reader.CopyTo(*file, upTo, toRetry);
        file.reset();
        if (!written) {
            StateStorage().Remove(remainder);
            return;  // the whole journal stays: what was restored is found as it was before
        }
    }
    SetAside(journal);
}

void RunHistory::Prune(const std::string& folder)
{
    const auto files = JournalFiles(folder);
    for (std::size_t i = 0; i + kKept < files.size(); ++i) {
        StateStorage().Remove(files[i]);
    }
}

RunHistory& DefaultRunHistory()
{
    static RunHistory history;
    return history;
}

}  // namespace chronak
