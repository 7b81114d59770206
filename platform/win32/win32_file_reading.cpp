// Regular files opened for the readers of a file's moment, as the photo reader opens a photo.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/api/file_reading.h"
#include "platform/win32/read_only_file.h"

namespace chronak {

namespace {

class HandleFile final : public IByteSource {
public:
    explicit HandleFile(const std::string& path) : m_file(path) {}

    bool Opened() const { return m_file.Get() != INVALID_HANDLE_VALUE; }

    std::optional<std::size_t> ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) override
    {
        std::size_t done = 0;
        while (done < buffer.size()) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset + done);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            DWORD got = 0;
            const auto asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
            if (!::ReadFile(m_file.Get(), buffer.data() + done, asked, &got, &at)) {
                if (::GetLastError() == ERROR_HANDLE_EOF) {
                    break;
                }
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            done += got;
        }
        return done;
    }

private:
    win32::ReadOnlyFile m_file;
};

class Win32FileReading final : public IFileReading {
public:
    // Windows reaches a file by its path alone: the folder's listing is not needed.
    std::unique_ptr<IByteSource> OpenRegular(HANDLE, const std::string& path) override
    {
        auto file = std::make_unique<HandleFile>(path);
        if (!file->Opened()) {
            return nullptr;
        }
        return file;
    }
};

}  // namespace

IFileReading& DefaultFileReading()
{
    static Win32FileReading reading;
    return reading;
}

}  // namespace chronak
