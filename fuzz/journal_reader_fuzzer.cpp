// A run's journal as the undo reads it: in chunks, forwards to check and count it, backwards to
// take the run back, and copied in part into the journal of what an undo left. Whatever chunk it
// is read in, the reader must accept exactly what the whole-text parser accepts, give the same
// records in both directions, and say where each record's line stands.
//
// The first input byte picks the chunk (1 to 255 bytes, or the undo's own), the second the line
// at which a visit stops and the part a copy keeps; the rest is the journal.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"
#include "stamp/journal_reader.h"

using namespace chronak;

namespace {

class BytesReader final : public IStateFileReader {
public:
    explicit BytesReader(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t Size() override { return m_bytes.size(); }
    std::int64_t ReadAt(std::uint64_t offset, std::span<char> buffer) override
    {
        if (offset > m_bytes.size()) {
            return 0;
        }
        const std::size_t count = std::min(buffer.size(), m_bytes.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer.data(), m_bytes.data() + offset, count);
        return static_cast<std::int64_t>(count);
    }

private:
    std::string_view m_bytes;
};

class Collected final : public IAppendOnlyFile {
public:
    explicit Collected(std::string& text) : m_text(text) {}
    bool Append(std::string_view bytes) override
    {
        m_text.append(bytes);
        return true;
    }

private:
    std::string& m_text;
};

// A state folder of one file, the input, at any path; nothing else is there.
class OneJournal final : public IStateStorage {
public:
    explicit OneJournal(std::string_view bytes) : m_bytes(bytes) {}
    std::string Folder() override { return {}; }
    std::string UntrustedFolder() override { return {}; }
    bool FolderIdentity(const std::string&, FileIdentity&) override { return false; }
    std::unique_ptr<IAppendOnlyFile> Create(const std::string&) override { return nullptr; }
    std::vector<std::string> List(const std::string&) override { return {}; }
    std::unique_ptr<IStateFileReader> Open(const std::string&, StateFileState& state) override
    {
        state = StateFileState::Opened;
        return std::make_unique<BytesReader>(m_bytes);
    }
    std::unique_ptr<IStateLock> Lock(const std::string&, StateFileState& state) override
    {
        state = StateFileState::Failed;
        return nullptr;
    }
    bool Rename(const std::string&, const std::string&) override { return false; }
    bool Remove(const std::string&) override { return false; }

private:
    std::string_view m_bytes;
};

struct Visited {
    FileRecord record;
    std::uint64_t offset;
};

// The line that starts at offset, without its newline; empty where none ends.
std::string_view LineAt(std::string_view text, std::uint64_t offset)
{
    if (offset >= text.size()) {
        return {};
    }
    const auto newline = text.find('\n', static_cast<std::size_t>(offset));
    return newline == std::string_view::npos ? std::string_view() : text.substr(offset, newline - offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::size_t chunk = data[0] == 0xFF ? kJournalChunk : std::size_t{data[0]} % 0x100 + 1;
    const std::size_t stop = data[1];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto whole = ParseJournal(text);

    OneJournal storage(text);
    ScopedStateStorage scoped(storage);
    StateFileState state = StateFileState::Failed;
    const auto reader = JournalReader::Open("journal", state, chunk);
    FUZZ_CHECK(reader && state == StateFileState::Opened);
    const auto header = reader->Header();
    // A header cut short by the end of the process is no run; the parser sees no whole line.
    FUZZ_CHECK(!reader->HeaderTorn() || (!header && !whole));
    if (!header) {
        FUZZ_CHECK(!whole);
        return 0;
    }
    FUZZ_CHECK(header == ParseJournalHeader(text.substr(0, text.find('\n'))));

    std::vector<Visited> forwards, backwards;
    const bool readForwards = reader->ForEachLine([&](const FileRecord& record, std::uint64_t offset) {
        forwards.push_back({record, offset});
        return true;
    });
    const bool readBackwards = reader->ForEachLineBackwards([&](const FileRecord& record, std::uint64_t offset) {
        backwards.push_back({record, offset});
        return true;
    });
    FUZZ_CHECK(readForwards == whole.has_value());
    FUZZ_CHECK(readBackwards == whole.has_value());
    if (!whole) {
        return 0;
    }
    FUZZ_CHECK(*header == whole->header);
    FUZZ_CHECK(forwards.size() == whole->entries.size() && backwards.size() == forwards.size());
    const bool extended = header->Extended();
    std::uint64_t after = text.find('\n') + 1;
    for (std::size_t i = 0; i < forwards.size(); ++i) {
        const Visited& visited = forwards[i];
        FUZZ_CHECK(visited.record == whole->entries[i]);
        // The same line read from the other end, at the same place.
        FUZZ_CHECK(backwards[backwards.size() - 1 - i].record == visited.record);
        FUZZ_CHECK(backwards[backwards.size() - 1 - i].offset == visited.offset);
        // Each offset is where the record's own line begins, after the one before.
        FUZZ_CHECK(visited.offset >= after && text[visited.offset - 1] == '\n');
        FUZZ_CHECK(ParseJournalEntry(LineAt(text, visited.offset), extended) == visited.record);
        after = visited.offset + 1;
    }

    // A visit that answers false ends the reading there, which is no failure.
    std::size_t seen = 0;
    const std::size_t stopAt = stop % (forwards.size() + 1);
    FUZZ_CHECK(reader->ForEachLine([&](const FileRecord&, std::uint64_t) { return ++seen < stopAt; }));
    FUZZ_CHECK(seen == std::min(std::max<std::size_t>(stopAt, 1), forwards.size()));
    seen = 0;
    FUZZ_CHECK(reader->ForEachLineBackwards([&](const FileRecord&, std::uint64_t) { return ++seen < stopAt; }));
    FUZZ_CHECK(seen == std::min(std::max<std::size_t>(stopAt, 1), forwards.size()));

    // What an undo that stopped at a line leaves: every line before it, and some after it to try
    // again, read as a journal of their own.
    if (forwards.empty()) {
        return 0;
    }
    const std::size_t upTo = stop % forwards.size();
    std::vector<std::uint64_t> retried;
    std::vector<FileRecord> kept;
    for (std::size_t i = 0; i < forwards.size(); ++i) {
        if (i < upTo) {
            kept.push_back(forwards[i].record);
        } else if ((i + stop) % 3 == 0) {
            retried.push_back(forwards[i].offset);
        }
    }
    for (std::size_t i = upTo; i < forwards.size(); ++i) {
        if ((i + stop) % 3 == 0) {
            kept.push_back(forwards[i].record);
        }
    }
    std::string remainder;
    Collected out(remainder);
    FUZZ_CHECK(reader->CopyTo(out, forwards[upTo].offset, retried));
    const auto left = ParseJournal(remainder);
    FUZZ_CHECK(left && left->header == whole->header && left->entries == kept);
    return 0;
}
