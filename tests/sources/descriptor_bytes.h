// A real file's bytes through a descriptor of the test's own, as the engine reads one: pread at
// the offset asked for.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "sources/byte_source.h"

namespace chronak::test {

class DescriptorBytes final : public IByteSource {
public:
    explicit DescriptorBytes(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}
    ~DescriptorBytes() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    DescriptorBytes(const DescriptorBytes&) = delete;
    DescriptorBytes& operator=(const DescriptorBytes&) = delete;

    bool opened() const { return m_fd >= 0; }

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t read = ::pread(m_fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
            if (read < 0) {
                return std::nullopt;
            }
            if (read == 0) {
                break;
            }
            got += static_cast<std::size_t>(read);
        }
        return got;
    }

private:
    int m_fd;
};

}  // namespace chronak::test
