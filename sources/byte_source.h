// A file's bytes as a reader asks for them: so many bytes at an offset. The caller opened the
// file (a descriptor of the engine's own, say); a reader only reads through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace chronak {

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Up to buffer.size() bytes from offset on; the count read, less only where the file ends
    // first (0 at or past its end); none where the read failed.
    virtual std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) = 0;
};

// Bytes already in memory, as a file of that content.
class MemoryBytes final : public IByteSource {
public:
    explicit MemoryBytes(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override;

private:
    std::span<const unsigned char> m_bytes;
};

}  // namespace chronak
