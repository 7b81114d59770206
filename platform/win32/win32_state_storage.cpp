// The program's state folder on Windows: %LOCALAPPDATA%\Chronak, made where missing. Its files
// are opened for appending only, and every record goes to the system with WriteFile before
// Append returns, so it outlives a killed process. Every path reaches the system as UTF-16: a
// narrow call would read it in the ANSI code page.
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/api/state_storage.h"
#include "platform/win32/wide_text.h"

namespace chronak {

namespace {

// The byte whose lock says that a file's writer is still running. Locks are the system's and go
// with the handle or the process that holds them; this one lies far beyond any data, so it never
// stands in the way of a read or a write.
constexpr DWORD kInUseOffsetLow = 0;
constexpr DWORD kInUseOffsetHigh = 0x7FFFFFFF;

bool LockInUseByte(HANDLE file, DWORD flags)
{
    OVERLAPPED at{};
    at.Offset = kInUseOffsetLow;
    at.OffsetHigh = kInUseOffsetHigh;
    return ::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

void UnlockInUseByte(HANDLE file)
{
    OVERLAPPED at{};
    at.Offset = kInUseOffsetLow;
    at.OffsetHigh = kInUseOffsetHigh;
    ::UnlockFileEx(file, 0, 1, 0, &at);
}

class Win32AppendOnlyFile final : public IAppendOnlyFile {
public:
    explicit Win32AppendOnlyFile(HANDLE file) : m_file(file) {}
    // Closing lets the lock go.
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

class Win32StateFileReader final : public IStateFileReader {
public:
    Win32StateFileReader(HANDLE file, std::uint64_t size) : m_file(file), m_size(size) {}
    ~Win32StateFileReader() override { ::CloseHandle(m_file); }
    Win32StateFileReader(const Win32StateFileReader&) = delete;
    Win32StateFileReader& operator=(const Win32StateFileReader&) = delete;

    std::uint64_t Size() override { return m_size; }

    std::int64_t ReadAt(std::uint64_t offset, std::span<char> buffer) override
    {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        DWORD read = 0;
        if (!::ReadFile(m_file, buffer.data(), wanted, &read, &at)) {
            // A synchronous read from beyond the end says so instead of reading nothing.
            return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return read;
    }

private:
    HANDLE m_file;
    std::uint64_t m_size;
};

// A handle closed with the object, unless it is handed on.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) {}
    ~OwnedHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_handle);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return m_handle; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};

// The lock file's handle, opened so that nobody else may open it: the lock goes with the handle, or
// with the process that holds it.
class Win32StateLock final : public IStateLock {
public:
    explicit Win32StateLock(HANDLE file) : m_file(file) {}

private:
    OwnedHandle m_file;
};

// A SID of the process's token: its user (TokenUser) or the owner it gives what it makes
// (TokenOwner, the Administrators group for an elevated administrator). The SID's own bytes: the
// token's answer points into its buffer. Empty where the token does not say.
std::vector<BYTE> TokenSid(TOKEN_INFORMATION_CLASS part)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    DWORD size = 0;
    ::GetTokenInformation(token, part, nullptr, 0, &size);
    std::vector<BYTE> answer(size);
    const bool read = size > 0 && ::GetTokenInformation(token, part, answer.data(), size, &size);
    ::CloseHandle(token);
    if (!read) {
        return {};
    }
    const PSID sid = part == TokenUser ? reinterpret_cast<const TOKEN_USER*>(answer.data())->User.Sid
                                       : reinterpret_cast<const TOKEN_OWNER*>(answer.data())->Owner;
    if (sid == nullptr || !::IsValidSid(sid)) {
        return {};
    }
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

// Whether an open file or folder is owned by this process's user, or by the owner the process
// gives what it makes. Another owner's folder may hold journals this user's runs never wrote.
bool OwnedByThisUser(HANDLE handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool mine = false;
    for (const TOKEN_INFORMATION_CLASS part : {TokenUser, TokenOwner}) {
        std::vector<BYTE> sid = TokenSid(part);
        mine = mine || (owner != nullptr && !sid.empty() && ::EqualSid(owner, sid.data()));
    }
    ::LocalFree(descriptor);
    return mine;
}

// The process's own %LOCALAPPDATA%, which a parent or SetEnvironmentVariableW set; the C
// runtime's copy may have passed through the ANSI code page. Empty when there is none.
std::wstring UsersLocalAppData()
{
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length <= 1) {
        return {};
    }
    std::wstring local(length, L'\0');
    const DWORD copied = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), length);
    if (copied == 0 || copied >= length) {
        return {};
    }
    local.resize(copied);
    return local;
}

class Win32StateStorage final : public IStateStorage {
public:
    // Without a home of its own, the user's, read anew at each look.
    Win32StateStorage() = default;
    explicit Win32StateStorage(std::wstring home) : m_home(std::move(home)) {}

    std::string Folder() override
    {
        const std::wstring folder = FolderPath();
        if (folder.empty()) {
            return {};
        }
        if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return {};
        }
        std::string path;
        return IsFolder(folder) && OwnedByThisUser(OpenedFolder(folder).get()) && win32::CorePath(folder.c_str(), path)
                   ? path
                   : std::string();
    }

    std::string UntrustedFolder() override
    {
        const std::wstring folder = FolderPath();
        if (folder.empty() || !IsFolder(folder)) {
            return {};
        }
        const OwnedHandle opened = OpenedFolder(folder);
        std::string path;
        return opened.get() != INVALID_HANDLE_VALUE && !OwnedByThisUser(opened.get()) &&
                       win32::CorePath(folder.c_str(), path)
                   ? path
                   : std::string();
    }

    bool FolderIdentity(const std::string& folder, FileIdentity& identity) override
    {
        std::wstring wide;
        if (!win32::SystemPath(folder, wide)) {
            return false;
        }
        // Backup semantics: the only way to a handle on a folder.
        const OwnedHandle handle(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (handle.get() == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle.get(), &info)) {
            return false;
        }
        identity = {info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        return true;
    }

    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override
    {
        std::wstring wide;
        if (!win32::SystemPath(path, wide)) {
            return nullptr;
        }
        // Appending only (no FILE_WRITE_DATA: every write goes to the end); reading too, which the
        // lock needs. Others may read it, and nobody may rename or delete it while it is written.
        OwnedHandle file(::CreateFileW(wide.c_str(), FILE_APPEND_DATA | GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        // A reader that opened the new file at once may hold its test of the lock for a moment:
        // this name is given up then, and the caller takes the next. A file system that keeps no
        // locks cannot tell that the run is going, and the journal is kept all the same.
        if (!LockInUseByte(file.get(), LOCKFILE_EXCLUSIVE_LOCK) && ::GetLastError() == ERROR_LOCK_VIOLATION) {
            return nullptr;
        }
        return std::make_unique<Win32AppendOnlyFile>(file.release());
    }

    std::vector<std::string> List(const std::string& folder) override
    {
        std::vector<std::string> names;
        std::wstring pattern;
        if (!win32::SystemPath(folder, pattern)) {
            return names;
        }
        if (pattern.back() != L'\\') {
            pattern += L'\\';
        }
        pattern += L'*';
        WIN32_FIND_DATAW entry;
        const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                               nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            const std::wstring_view name = entry.cFileName;
            std::string utf8;
            // A name that is no valid UTF-16 is nothing the program wrote.
            if (name != L"." && name != L".." && win32::Utf8FromWide(entry.cFileName, utf8)) {
                names.push_back(std::move(utf8));
            }
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
        return names;
    }

    std::unique_ptr<IStateFileReader> Open(const std::string& path, StateFileState& state) override
    {
        std::wstring wide;
        if (!win32::SystemPath(path, wide)) {
            state = StateFileState::Failed;
            return nullptr;
        }
        // The entry itself, a link or junction included; backup semantics so that a folder opens
        // and is told for what it is. A reader stands in the way of nobody: the file may be
        // renamed or removed meanwhile, as on Linux.
        OwnedHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            state = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StateFileState::Missing
                                                                                  : StateFileState::Failed;
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
            state = StateFileState::NotAFile;
            return nullptr;
        }
        if (!::GetFileInformationByHandle(file.get(), &info)) {
            state = StateFileState::Failed;
            return nullptr;
        }
        if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            state = StateFileState::NotAFile;
            return nullptr;
        }
        if (!OwnedByThisUser(file.get())) {
            state = StateFileState::Foreign;
            return nullptr;
        }
        if (LockInUseByte(file.get(), 0)) {
            UnlockInUseByte(file.get());
        } else if (::GetLastError() == ERROR_LOCK_VIOLATION) {
            state = StateFileState::InUse;
            return nullptr;
        }
        const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        state = StateFileState::Opened;
        return std::make_unique<Win32StateFileReader>(file.release(), size);
    }

    std::unique_ptr<IStateLock> Lock(const std::string& path, StateFileState& state) override
    {
        std::wstring wide;
        if (!win32::SystemPath(path, wide)) {
            state = StateFileState::Failed;
            return nullptr;
        }
        // Shared with nobody: a second open of it fails while the first handle lives.
        OwnedHandle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            state = ::GetLastError() == ERROR_SHARING_VIOLATION ? StateFileState::InUse : StateFileState::Failed;
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            state = StateFileState::NotAFile;
            return nullptr;
        }
        state = StateFileState::Opened;
        return std::make_unique<Win32StateLock>(file.release());
    }

    bool Rename(const std::string& from, const std::string& to) override
    {
        std::wstring wideFrom, wideTo;
        // Without MOVEFILE_REPLACE_EXISTING: an existing file of the new name stays, and the call
        // fails.
        return win32::SystemPath(from, wideFrom) && win32::SystemPath(to, wideTo) &&
               ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0);
    }

    bool Remove(const std::string& path) override
    {
        std::wstring wide;
        return win32::SystemPath(path, wide) && ::DeleteFileW(wide.c_str());
    }

private:
    // Where the folder lies; empty where there is no %LOCALAPPDATA%.
    std::wstring FolderPath() const
    {
        const std::wstring local = m_home ? *m_home : UsersLocalAppData();
        return local.empty() ? std::wstring() : local + L"\\Chronak";
    }

    static bool IsFolder(const std::wstring& folder)
    {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    // The folder opened to read its owner; backup semantics: the only way to a handle on a folder.
    static OwnedHandle OpenedFolder(const std::wstring& folder)
    {
        return OwnedHandle(::CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }

    std::optional<std::wstring> m_home;
};

}  // namespace

IStateStorage& DefaultStateStorage()
{
    static Win32StateStorage storage;
    return storage;
}

std::unique_ptr<IStateStorage> StateStorageIn(const std::string& home)
{
    std::wstring wide;
    return std::make_unique<Win32StateStorage>(win32::WideFromUtf8(home, wide) ? wide : std::wstring());
}

}  // namespace chronak
