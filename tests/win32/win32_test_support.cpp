/*
 * Builds, stamps, holds and links real files and folders for the tests by direct Win32 calls, and
 * reports what goes wrong as test failures. Paths come in as UTF-8 with '/' and pass through Wide
 * before a call. File times travel as 64-bit ticks, and the functions in whole seconds are built
 * on those in ticks. A file is held by another process with the help of two inherited events: one
 * tells the test that the file is open, the other tells the holder to let go. A folder link is
 * tried as a junction first and under Wine made by a Linux program; an empty m_whyNot then tells
 * the destructor that there is a link to remove.
 */
#include "tests/win32/win32_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <winioctl.h>

#include "platform/api/file_time.h"
#include "platform/win32/wide_text.h"
#include "tests/support/moments.h"

namespace chronak::test {

namespace {

// The first call only measures, the second fills. The length is passed explicitly, so no closing
// null is counted in the result. Replacing single bytes is sound in UTF-8, where no part of a
// longer character equals a backslash.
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

HANDLE CreateInheritedEvent()
{
    // TRUE makes the handle inheritable; the child receives it only because Start also asks
    // CreateProcessW to pass handles on. The event is reset by hand and starts unset, so a signal
    // stays for a waiter that comes late.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateEventW(&inherited, TRUE, FALSE, nullptr);
}

// An inherited handle's value, as the other process reads it from its command line.
std::wstring HandleText(HANDLE handle)
{
    return std::to_wstring(reinterpret_cast<INT_PTR>(handle));
}

}  // namespace

// Unlike Narrow, this leaves backslashes as they are, since the text need not be a path.
std::string Utf8(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring Wide(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    // A device path works the same way: "//./NUL" becomes "\\.\NUL".
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

TempDir::TempDir()
{
    wchar_t base[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, base);
    // When the buffer is too small, GetTempPathW gives the length it would need, so a value of
    // MAX_PATH or more means that base holds no usable path. m_path then stays empty and the
    // destructor has nothing to remove.
    if (length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "no temporary folder: " << ::GetLastError();
        return;
    }
    // The process id keeps test programs running side by side apart, the counter the folders
    // within one of them. A folder left by an earlier process with the same id makes
    // CreateDirectoryW fail, and the next number is tried.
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

TempDir::~TempDir()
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
    // The error is not reported: a folder that cannot be removed does not fail the test.
    std::filesystem::remove_all(root, error);
}

// Replaces the content of an existing file. The share mode of 0 makes the open fail while another
// handle reads or writes the file. A failed ASSERT leaves only this function, so a caller that
// must stop has to check HasFailure itself.
void WriteFile(const std::string& path, const std::string& content)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    ::CloseHandle(file);
}

// The parent must exist already, and a folder that is already there counts as a failure.
void MakeFolder(const std::string& path)
{
    ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr)) << path << ": " << ::GetLastError();
}

// The right to write attributes is enough to set times, and Windows grants it on a read-only file
// too, so a test may stamp a file before or after protecting it.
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
    // Zeroed first, so a failed call, which is reported, does not lead to times read from
    // uninitialized memory.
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

std::string MakeFile(const std::string& path, const std::string& content)
{
    // The content comes first, because writing it would move the last-write time away from the old
    // moment.
    WriteFile(path, content);
    SetFileTimes(path, kOld);
    return path;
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
    // Only Wine's ntdll exports this function. On Windows the lookup gives null and the answer is
    // empty.
    const auto version = reinterpret_cast<VersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    return version != nullptr ? std::string(version()) : std::string();
}

std::string WhyReadOnlyIsNotRefused()
{
    const std::string wine = WineVersion();
    // The variable counts as soon as it is set, whatever its value: it marks a run under Wine in
    // which the refusal can be seen after all.
    if (wine.empty() || std::getenv("CHRONAK_WINE_UNPRIVILEGED") != nullptr) {
        return {};
    }
    return "Wine " + wine + " lets root open a read-only file for writing; the test "
           "win32_read_only_unprivileged shows the refusal as an unprivileged user";
}

// The file must exist. A failed open is not reported here; the caller has to ask IsOpen.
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
    : m_ready(CreateInheritedEvent()), m_release(CreateInheritedEvent())
{
    Start(L"\"" + Wide(path) + L"\" " + HandleText(m_ready) + L" " + HandleText(m_release));
}

FileHolderProcess::FileHolderProcess(const std::string& path, const std::string& journalText)
    : m_ready(CreateInheritedEvent()), m_release(CreateInheritedEvent())
{
    std::wstring text;
    // Wide would turn the '/' in the journal's paths into backslashes, so the text is converted
    // without it.
    EXPECT_TRUE(win32::WideFromUtf8(journalText, text));
    Start(L"--journal \"" + Wide(path) + L"\" " + HandleText(m_ready) + L" " + HandleText(m_release) + L" \"" + text +
          L"\"");
}

// Whenever this returns early, m_holds stays false and m_process stays zeroed, which Kill and the
// destructor take as no process to end.
void FileHolderProcess::Start(const std::wstring& arguments)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!m_ready || !m_release || length == 0 || length >= MAX_PATH) {
        ADD_FAILURE() << "no events or no program path: " << ::GetLastError();
        return;
    }
    std::wstring program(self, length);
    // Keeps the folder with its last separator: "C:\t\tests.exe" becomes "C:\t\" and then
    // "C:\t\win32_file_holder.exe".
    program.erase(program.find_last_of(L"\\/") + 1);
    program += L"win32_file_holder.exe";
    // The quotes keep a program path with spaces in one piece. CreateProcessW may write into the
    // command line, so it must be a string that can be changed.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &m_process)) {
        ADD_FAILURE() << "cannot start the holder: " << ::GetLastError();
        return;
    }
    // Waiting for the process as well ends the wait at once when the holder fails and exits. Only
    // the ready event, first in the array, gives WAIT_OBJECT_0; the exit gives the next value and
    // 20 seconds without either a timeout, and both leave m_holds false.
    const HANDLE either[] = {m_ready, m_process.hProcess};
    m_holds = WaitForMultipleObjects(2, either, FALSE, 20000) == WAIT_OBJECT_0;
}

void FileHolderProcess::Kill()
{
    if (m_process.hProcess) {
        EXPECT_TRUE(TerminateProcess(m_process.hProcess, 9)) << ::GetLastError();
        // TerminateProcess returns before the process is gone, so a caller could still find the
        // file in use without this wait.
        EXPECT_EQ(WaitForSingleObject(m_process.hProcess, 20000), WAIT_OBJECT_0);
    }
}

FileHolderProcess::~FileHolderProcess()
{
    // The order matters: the holder ends only after the release event is set, and the wait lets
    // the next open of the file find it free. The handles are closed last, because both steps need
    // them.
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

namespace {

// A junction as Windows makes one (a mount point reparse point on an empty folder); false where
// the file system takes none, with nothing left behind.
bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    // A link path that already exists fails here and is left untouched; from here on the folder is
    // this function's own to remove.
    if (!CreateDirectoryW(link.c_str(), nullptr)) {
        return false;
    }
    // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
    // itself and not what it may lead to.
    const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        // REPARSE_DATA_BUFFER of a mount point: the substitute name, then the name to print.
        const std::wstring substitute = L"\\??\\" + target;
        // Both names lie one behind the other, each with a closing null that its byte count leaves
        // out. The substitute name carries the prefix of the system's own namespace, so the target
        // must be a full path with backslashes.
        std::vector<wchar_t> names(substitute.begin(), substitute.end());
        names.push_back(L'\0');
        names.insert(names.end(), target.begin(), target.end());
        names.push_back(L'\0');
        const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        const WORD printBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
        const WORD namesBytes = static_cast<WORD>(names.size() * sizeof(wchar_t));
        // Offset and length of each name, in bytes. For the target "C:\a" the substitute has 8
        // characters, so the values are 0, 16, 18 and 8: the second name starts after the first
        // and its 2-byte null.
        const WORD offsets[4] = {0, substituteBytes, static_cast<WORD>(substituteBytes + sizeof(wchar_t)), printBytes};
        std::vector<char> buffer(8 + sizeof offsets + namesBytes);
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        // Counts what follows the 8-byte header of tag, length and a reserved field that stays
        // zero. For "C:\a" that is 8 + 28 = 36, in a buffer of 44.
        const WORD dataBytes = static_cast<WORD>(sizeof offsets + namesBytes);
        std::memcpy(buffer.data(), &tag, 4);
        std::memcpy(buffer.data() + 4, &dataBytes, 2);
        std::memcpy(buffer.data() + 8, offsets, sizeof offsets);
        std::memcpy(buffer.data() + 8 + sizeof offsets, names.data(), namesBytes);
        DWORD returned = 0;
        made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                               nullptr, 0, &returned, nullptr) != FALSE;
        ::CloseHandle(folder);
    }
    // The handle is closed by now; while it was open without sharing, the folder could not have
    // been removed.
    if (!made) {
        RemoveDirectoryW(link.c_str());
    }
    return made;
}

// The Linux path of a Windows one, from Wine's own export; empty outside Wine.
std::string UnixPath(const std::wstring& path)
{
    using Convert = char* (*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* unix = convert != nullptr ? convert(path.c_str()) : nullptr;
    if (unix == nullptr) {
        return {};
    }
    std::string result = unix;
    // Wine allocates the text on the process heap and leaves it to the caller, so it is freed once
    // copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

}  // namespace

namespace {

// The Linux path of an entry, its folder converted by Wine and its name as it is, so that a link
// is named and not what it leads to.
std::string UnixEntryPath(const std::wstring& path)
{
    // For "C:\t\link" only "C:\t" is converted by Wine, and "link" is appended unchanged.
    const std::size_t slash = path.find_last_of(L'\\');
    const std::string folder = UnixPath(path.substr(0, slash));
    std::string name;
    if (folder.empty() || !win32::Utf8FromWide(path.substr(slash + 1).c_str(), name)) {
        return {};
    }
    return folder + "/" + name;
}

// Runs a Linux program from Wine and waits until done() says that it has done its work: Wine
// gives no handle for a Linux process to wait for. Empty when done, else why not.
std::string RunOnLinuxSide(const wchar_t* program, const std::vector<std::string>& arguments,
                           bool (*done)(const std::wstring&), const std::wstring& entry)
{
    std::wstring commandLine = std::wstring(L"\"") + program + L"\"";
    for (const std::string& argument : arguments) {
        std::wstring wide;
        // An empty argument is a path that could not be converted. Stopping here keeps the program
        // from running with a part of its arguments missing.
        if (argument.empty() || !win32::WideFromUtf8(argument, wide)) {
            return "no Linux path for " + argument;
        }
        commandLine += L" \"" + wide + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return "a Linux program could not be started from Wine: " + std::to_string(::GetLastError());
    }
    for (const HANDLE handle : {process.hThread, process.hProcess}) {
        if (handle) {
            ::CloseHandle(handle);
        }
    }
    // 3000 rounds of 10 ms make the 30 seconds of the message. The check comes before the sleep,
    // so work already done costs no wait.
    for (int wait = 0; wait < 3000; ++wait) {
        if (done(entry)) {
            return {};
        }
        Sleep(10);
    }
    return "the Linux program had not done its work after 30 s";
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Looks the name up in its folder. Any failure of the search counts as gone, not only a missing
// name.
bool Gone(const std::wstring& path)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(find);
    return false;
}

}  // namespace

FolderLink::FolderLink(const std::string& link, const std::string& target) : m_link(Wide(link))
{
    const std::wstring wideTarget = Wide(target);
    if (MakeJunction(m_link, wideTarget)) {
        return;
    }
    const std::string wine = WineVersion();
    if (wine.empty()) {
        m_whyNot = "no junction could be made here: " + std::to_string(::GetLastError());
        return;
    }
    // Wine's CreateSymbolicLinkW succeeds without making a link.
    m_whyNot = RunOnLinuxSide(L"Z:\\usr\\bin\\ln", {"-s", UnixPath(wideTarget), UnixEntryPath(m_link)}, Exists,
                              m_link);
    // RunOnLinuxSide answers an empty text on success, which is also what WhyNot promises for a
    // link that was made.
    if (!m_whyNot.empty()) {
        m_whyNot = "Wine " + wine + " makes no junction, and " + m_whyNot;
    }
}

FolderLink::~FolderLink()
{
    // Wine removes no link of the Linux side, and a link left behind would lead the removal of the
    // temporary folder astray.
    if (m_whyNot.empty() && !RemoveDirectoryW(m_link.c_str())) {
        // Without -r, rm removes a link but refuses a real folder, so what the link leads to
        // cannot be lost.
        EXPECT_EQ(RunOnLinuxSide(L"Z:\\usr\\bin\\rm", {UnixEntryPath(m_link)}, Gone, m_link), "");
    }
}

}  // namespace chronak::test
