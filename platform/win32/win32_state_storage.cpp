// The program's state folder on Windows: %LOCALAPPDATA%\Chronak, made where missing. Its files
// are opened for appending only, and every record goes to the system with WriteFile before
// Append returns, so it outlives a killed process.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/api/state_storage.h"
#include "platform/win32/wide_text.h"

namespace chronak {

namespace {

class Win32AppendOnlyFile final : public IAppendOnlyFile {
public:
    explicit Win32AppendOnlyFile(HANDLE file) : m_file(file) {}
    ~Win32AppendOnlyFile() override { ::CloseHandle(m_file); }
    Win32AppendOnlyFile(const Win32AppendOnlyFile&) = delete;
    Win32AppendOnlyFile& operator=(const Win32AppendOnlyFile&) = delete;

    bool Append(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            DWORD written = 0;
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            if (!::WriteFile(m_file, bytes.data(), part, &written, nullptr) || written == 0) {
                return false;
            }
            bytes.remove_prefix(written);
        }
        return true;
    }

private:
    HANDLE m_file;
};

class Win32StateStorage final : public IStateStorage {
public:
    std::string Folder() override
    {
        const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
        if (local == nullptr || *local == L'\0') {
            return {};
        }
        std::wstring folder = std::wstring(local) + L"\\Chronak";
        if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return {};
        }
        std::string path;
        return win32::CorePath(folder.c_str(), path) ? path : std::string();
    }

    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override
    {
        std::wstring wide;
        if (!win32::WidePath(path, wide)) {
            return nullptr;
        }
        const HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        return std::make_unique<Win32AppendOnlyFile>(file);
    }
};

}  // namespace

IStateStorage& DefaultStateStorage()
{
    static Win32StateStorage storage;
    return storage;
}

}  // namespace chronak
