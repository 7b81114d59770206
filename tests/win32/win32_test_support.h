// Helpers for tests of the Windows program on real files, through the Win32 calls themselves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace chronak::test {

// A fresh folder below the user's temporary folder, removed with everything in it at the end.
// Paths are UTF-8 with '/' between components, as the core writes them.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::wstring Wide(const std::string& path);
// A window's or a control's text as the program keeps its texts.
std::string Utf8(const std::wstring& wide);

void WriteFile(const std::string& path, const std::string& content);
void MakeFolder(const std::string& path);

// All three times of an entry in file-time ticks (100 ns since 1601).
struct FileTicks {
    std::uint64_t creation = 0, lastAccess = 0, lastWrite = 0;
};
// Sets them through the entry's own handle (files and folders alike).
void SetFileTicks(const std::string& path, const FileTicks& ticks);
// The times as Windows reports them for an entry.
FileTicks ReadFileTicks(const std::string& path);

// The same in whole seconds: all three set to one moment, and read back rounded down.
void SetFileTimes(const std::string& path, std::int64_t unixSeconds);

// A file at path with the content given and all three times at the old moment; answers path.
std::string MakeFile(const std::string& path, const std::string& content);

struct FileTimes {
    std::int64_t creation = 0, lastAccess = 0, lastWrite = 0;  // Unix seconds
};
FileTimes ReadFileTimes(const std::string& path);

// The Wine version when running under Wine, else empty.
std::string WineVersion();

// Empty when Windows' own refusal of a read-only file can be seen here; else why not.
std::string WhyReadOnlyIsNotRefused();

// An open handle that another holder keeps on a file, closed at the end.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD access, DWORD share);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// The same held by a process of its own (win32_file_holder beside the test program), until the
// object ends.
class FileHolderProcess {
public:
    explicit FileHolderProcess(const std::string& path);
    // A state file made at path by the program's own storage in that process, with text in it,
    // held open as a running run holds its journal.
    FileHolderProcess(const std::string& path, const std::string& journalText);
    ~FileHolderProcess();
    FileHolderProcess(const FileHolderProcess&) = delete;
    FileHolderProcess& operator=(const FileHolderProcess&) = delete;

    // Whether the other process has the file open.
    bool Holds() const { return m_holds; }
    // Ends the other process at once, as a user or a crash would, and waits until it is gone.
    void Kill();

private:
    void Start(const std::wstring& arguments);

    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_holds = false;
};

// A link to a folder for the object's lifetime: a junction where the system makes one; under Wine,
// which makes none, a symbolic link of the Linux side, which Wine shows as one.
class FolderLink {
public:
    FolderLink(const std::string& link, const std::string& target);
    // Removes the link, never what it leads to.
    ~FolderLink();
    FolderLink(const FolderLink&) = delete;
    FolderLink& operator=(const FolderLink&) = delete;

    // Empty when the link was made, else why not.
    const std::string& WhyNot() const { return m_whyNot; }

private:
    std::wstring m_link;
    std::string m_whyNot;
};

}  // namespace chronak::test
