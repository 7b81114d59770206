// Helpers for tests on real files: temporary folders, time zones, child processes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/local_time.h"
#include "tests/support/moments.h"
#include "tests/support/zone_local_time.h"

namespace chronak::test {

// A fresh folder below TMPDIR (or /tmp), or below the folder given, removed with everything in
// it at the end.
class TempDir {
public:
    TempDir();
    explicit TempDir(const std::string& below);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The process's working folder is the one given for the lifetime of the object.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& path);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string m_previous;
};

// The local time of a zone (a TZ value) in force for the lifetime of the object, by the platform's
// own rules; this process's TZ stays as it is.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) : m_localTime(tz), m_scope(m_localTime) {}

private:
    ZoneLocalTime m_localTime;
    ScopedLocalTime m_scope;
};

// An environment built for a child process: a copy of this process's own, with variables set
// or removed. This process's own stays as it is.
class ChildEnvironment {
public:
    ChildEnvironment();

    ChildEnvironment& Set(const std::string& name, const std::string& value);
    ChildEnvironment& Unset(const std::string& name);
    // The value a variable has there; nullopt where it is not set.
    std::optional<std::string> Get(const std::string& name) const;

    // NAME=value texts closed by a null pointer, as exec and posix_spawn take them; valid until
    // the next change.
    char** envp();
    // Makes it the environment of a child forked from this process, before that child does
    // anything else; exec without an environment of its own hands it on.
    void AdoptInForkedChild();

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);
std::string ReadFile(const std::string& path);

// The times a test's file is made with: its last access and last write, in seconds and
// nanoseconds; the old times unless told otherwise.
struct MadeTimes {
    std::int64_t access = kOld;
    long accessNs = 0;
    std::int64_t write = kOld;
    long writeNs = 0;
};

// A regular file at path with the content, mode and times given; answers path.
std::string MakeFile(const std::string& path, const std::string& content = "x", mode_t mode = 0644,
                     const MadeTimes& times = {});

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

// Runs body in a child forked from this process, with the environment given, as a part of the
// test at hand: what body checks there fails this test. Returns once the child has ended.
void RunInChild(ChildEnvironment& environment, const std::function<void()>& body);

// Runs argv in a child process and answers its exit status (or 128 + signal).
int RunProcess(const std::vector<std::string>& argv);
// The same with the child's standard output and error written to a file.
int RunProcess(const std::vector<std::string>& argv, const std::string& outputPath);
// The same with the environment given; an empty outputPath leaves the output where it is.
int RunProcess(const std::vector<std::string>& argv, const std::string& outputPath,
               ChildEnvironment& environment);

// A folder on tmpfs (/dev/shm), whose files hold any time a run can give, also those beyond what
// ext4 and xfs hold; none where the machine has no tmpfs there.
std::optional<std::string> TmpfsRoot();

// The program's path, looked up in PATH and where root's and everyone's programs lie (sbin,
// often not in a user's PATH); empty when missing.
std::string FindProgram(const std::string& name);

// Number of descriptors this process has open.
int OpenDescriptorCount();

}  // namespace chronak::test
