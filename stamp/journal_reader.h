// One journal read as what it is, a file anybody could have written: line by line, forwards to
// check and count it, backwards to take its run back, in memory that does not grow with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"

namespace chronak {

// How much of a journal a reader takes at a time.
inline constexpr std::size_t kJournalChunk = 64 * 1024;

// One journal opened for reading.
class JournalReader {
public:
    // nullptr with the state of the open when it is no file to read. chunk: how many bytes it
    // reads at a time (at least one); what it reads does not depend on it.
    static std::unique_ptr<JournalReader> Open(const std::string& path, StateFileState& state,
                                               std::size_t chunk = kJournalChunk);

    // The header; nullopt when it is torn (the run changed nothing) or not a run's.
    std::optional<JournalHeader> Header();
    // True when the header was torn: killed before it reached the system, the run changed nothing.
    bool HeaderTorn() const { return m_headerTorn; }
    // Every whole line of a file after the header, first to last, each with where it starts, but
    // for those marked unchanged; false when a line is not one a run writes, or the file cannot
    // be read. visit answers false to stop.
    bool ForEachLine(const std::function<bool(const FileRecord&, std::uint64_t)>& visit);
    // The same from the last line to the first.
    bool ForEachLineBackwards(const std::function<bool(const FileRecord&, std::uint64_t)>& visit);
    // The bytes from the first line after the header up to offset, and the whole lines that
    // start at the offsets given (ascending): what a remainder journal keeps.
    bool CopyTo(IAppendOnlyFile& out, std::uint64_t upTo, const std::vector<std::uint64_t>& lines);

private:
    JournalReader(std::unique_ptr<IStateFileReader> file, std::size_t chunk)
        : m_file(std::move(file)), m_chunk(chunk) {}
    bool ReadHeader();
    bool LineAt(std::uint64_t offset, std::string& line);

    std::unique_ptr<IStateFileReader> m_file;
    std::size_t m_chunk;
    bool m_headerRead = false;
    bool m_headerTorn = false;
    std::optional<JournalHeader> m_header;
    std::uint64_t m_linesStart = 0;  // just after the header's newline
    std::uint64_t m_linesEnd = 0;    // just after the last whole line's newline
};

}  // namespace chronak
