#include "sources/byte_source.h"

#include <algorithm>

namespace chronak {

std::optional<std::size_t> MemoryBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> buffer)
{
    if (offset >= m_bytes.size()) {
        return 0;
    }
    const auto count = std::min<std::size_t>(buffer.size(), m_bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return count;
}

}  // namespace chronak
