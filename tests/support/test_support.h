// Helpers for tests on real files: temporary folders, time zones, child processes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chronak::test {

// A fresh folder below TMPDIR (or /tmp), removed with everything in it at the end.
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

// Sets TZ for the lifetime of the object and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had;
    std::string m_previous;
};

// Sets environment variables for its lifetime and restores them afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
std::string ReadFile(const std::string& path);

// The entry's own user.DOSATTRIB value (a link is not followed); none where it has none.
std::optional<std::string> DosAttribOf(const std::string& path);

// lstat, failing the test when it fails.
struct stat LStat(const std::string& path);

// Sets access and write time of the entry itself (not a link's target).
void SetTimes(const std::string& path, std::int64_t access, long accessNs, std::int64_t write,
              long writeNs);

// A child process that holds a file open (for writing unless told otherwise) until stopped.
class FileHolder {
public:
    explicit FileHolder(const std::string& path, bool forWriting = true);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// A UNIX socket bound at a path (a socket entry in the file system) for the object's lifetime.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd = -1;
};

// Runs argv in a child process and answers its exit status (or 128 + signal).
int RunProcess(const std::vector<std::string>& argv);
// The same with the child's standard output and error written to a file.
int RunProcess(const std::vector<std::string>& argv, const std::string& outputPath);

// The program's path, looked up in PATH and where root's and everyone's programs lie (sbin,
// often not in a user's PATH); empty when missing.
std::string FindProgram(const std::string& name);

// Number of descriptors this process has open.
int OpenDescriptorCount();

}  // namespace chronak::test
