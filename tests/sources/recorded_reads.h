// A byte source that passes every read on and keeps what was asked of it.
#pragma once

#include <cstdint>
#include <vector>

#include "sources/byte_source.h"

namespace chronak::test {

// Wraps another byte source so that a test can check how much a reader asked for. Each ReadAt is
// noted and then handed on, and its answer is returned unchanged. The wrapped source is held by
// reference and must outlive this object.
class RecordedReads final : public IByteSource {
public:
    struct Read {
        std::uint64_t offset;
        std::size_t size;
    };

    explicit RecordedReads(IByteSource& file) : m_file(file) {}

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        m_reads.push_back({offset, buffer.size()});
        return m_file.ReadAt(offset, buffer);
    }

    const std::vector<Read>& reads() const { return m_reads; }
    // Adds up the sizes requested, not the bytes delivered, so short or failed reads count in
    // full.
    std::uint64_t asked() const
    {
        std::uint64_t total = 0;
        for (const Read& read : m_reads) {
            total += read.size;
        }
        return total;
    }

private:
    IByteSource& m_file;
    std::vector<Read> m_reads;
};

// The span only points into the text, which must outlive it unchanged.
inline std::span<const unsigned char> BytesOf(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace chronak::test
