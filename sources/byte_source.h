// The bytes the readers of sources/ read: a file the caller opened (IByteSource, a descriptor of
// the engine's own, say), or bytes already in memory. A reader only reads through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/api/file_reading.h"

namespace chronak {

// Bytes already in memory, as a file of that content.
class MemoryBytes final : public IByteSource {
public:
    explicit MemoryBytes(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override;

private:
    std::span<const unsigned char> m_bytes;
};

}  // namespace chronak
