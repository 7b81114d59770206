#include "stamp/journal_reader.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

namespace chronak {

namespace {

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

std::unique_ptr<JournalReader> JournalReader::Open(const std::string& path, StateFileState& state, std::size_t chunk)
{
    auto file = StateStorage().Open(path, state);
    if (!file) {
        return nullptr;
    }
    return std::unique_ptr<JournalReader>(new JournalReader(std::move(file), std::max<std::size_t>(chunk, 1)));
}

bool JournalReader::ReadHeader()
{
    if (m_headerRead) {
        return m_header.has_value();
    }
    m_headerRead = true;
    std::string text(kLongestJournalHeader + 1, '\0');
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
        const std::uint64_t start = end > m_linesStart + m_chunk ? end - m_chunk : m_linesStart;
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
    std::string chunk(m_chunk, '\0');
    std::uint64_t at = m_linesStart;      // where buffer starts in the file
    std::uint64_t readTo = m_linesStart;  // what has been read
    while (readTo < m_linesEnd) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk, m_linesEnd - readTo));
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
        const std::uint64_t start = cursor - std::min<std::uint64_t>(m_chunk, cursor - m_linesStart);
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
    std::string chunk(m_chunk, '\0');
    for (std::uint64_t at = m_linesStart; at < upTo;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk, upTo - at));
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

}  // namespace chronak
