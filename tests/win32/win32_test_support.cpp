#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "platform/api/file_time.h"

namespace chronak::test {

namespace {

std::string Narrow(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace

std::wstring Wide(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, base);
    if (length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "no temporary folder: " << ::GetLastError();
        return;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = std::wstring(base) + L"chronak-" + std::to_wstring(GetCurrentProcessId()) +
                                       L"-" + std::to_wstring(counter++);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = Narrow(candidate);
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder: " << ::GetLastError();
}

TempFolder::~TempFolder()
{
    if (m_path.empty()) {
        return;
    }
    // Read-only entries would stop the removal.
    std::error_code error;
    const std::filesystem::path root(Wide(m_path));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(root, error);
}

void WriteFile(const std::string& path, const std::string& content)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    ::CloseHandle(file);
}

void MakeFolder(const std::string& path)
{
    ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr)) << path << ": " << ::GetLastError();
}

void SetFileTicks(const std::string& path, const FileTicks& ticks)
{
    // Backup semantics reach folders as well.
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << ::GetLastError();
    const FILETIME creation = FileTimeFromTicks(ticks.creation), access = FileTimeFromTicks(ticks.lastAccess),
                   write = FileTimeFromTicks(ticks.lastWrite);
    EXPECT_TRUE(::SetFileTime(file, &creation, &access, &write)) << path << ": " << ::GetLastError();
    ::CloseHandle(file);
}

FileTicks ReadFileTicks(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        << path << ": " << ::GetLastError();
    return {FileTimeTicks(data.ftCreationTime), FileTimeTicks(data.ftLastAccessTime),
            FileTimeTicks(data.ftLastWriteTime)};
}

void SetFileTimes(const std::string& path, std::int64_t unixSeconds)
{
    const std::uint64_t ticks = FileTimeTicks(FileTimeFromUnix(unixSeconds, 0));
    SetFileTicks(path, {ticks, ticks, ticks});
}

FileTimes ReadFileTimes(const std::string& path)
{
    const FileTicks ticks = ReadFileTicks(path);
    const auto seconds = [](std::uint64_t t) { return UnixSecondsFromFileTime(FileTimeFromTicks(t)); };
    return FileTimes{seconds(ticks.creation), seconds(ticks.lastAccess), seconds(ticks.lastWrite)};
}

std::string WineVersion()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return {};
    }
    using VersionFunction = const char* (*)();
    const auto version = reinterpret_cast<VersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    return version != nullptr ? std::string(version()) : std::string();
}

std::string WhyReadOnlyIsNotRefused()
{
    const std::string wine = WineVersion();
    if (wine.empty() || std::getenv("CHRONAK_WINE_UNPRIVILEGED") != nullptr) {
        return {};
    }
    return "Wine " + wine + " lets root open a read-only file for writing; the test "
           "win32_read_only_unprivileged shows the refusal as an unprivileged user";
}

HeldFile::HeldFile(const std::string& path, DWORD access, DWORD share)
    : m_handle(CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

HeldFile::~HeldFile()
{
    if (m_handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_handle);
    }
}

FileHolderProcess::FileHolderProcess(const std::string& path)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    m_ready = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    m_release = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!m_ready || !m_release || length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "no events or no program path: " << ::GetLastError();
        return;
    }
    std::wstring program(self, length);
    program.erase(program.find_last_of(L"\\/") + 1);
    program += L"win32_file_holder.exe";
    std::wstring commandLine = L"\"" + program + L"\" \"" + Wide(path) + L"\" " +
                               std::to_wstring(reinterpret_cast<INT_PTR>(m_ready)) + L" " +
                               std::to_wstring(reinterpret_cast<INT_PTR>(m_release));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &m_process)) {
        ADD_FAILURE() << "cannot start the holder: " << ::GetLastError();
        return;
    }
    const HANDLE either[] = {m_ready, m_process.hProcess};
    m_holds = WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
}

FileHolderProcess::~FileHolderProcess()
{
    if (m_release) {
        SetEvent(m_release);
    }
    if (m_process.hProcess) {
        WaitForSingleObject(m_process.hProcess, 20000);
        ::CloseHandle(m_process.hThread);
        ::CloseHandle(m_process.hProcess);
    }
    for (const HANDLE event : {m_ready, m_release}) {
        if (event) {
            ::CloseHandle(event);
        }
    }
}

}  // namespace chronak::test
