/*
 * Forks the delay_fs program to mount one private folder over another, and takes that mount down
 * again. The constructor waits on a pipe for a single byte that tells the mount stands; each early
 * exit leaves a reason, which marks the object as not mounted. Unmounting comes before waiting for
 * the child, and its counts are read last. Resetting the child's pid to -1 makes a second unmount
 * do nothing.
 */
#include "tests/support/delayed_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

namespace chronak::test {

namespace {

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

DelayedFolder::DelayedFolder(long delayMicros)
    : m_source(m_dir / "folder"), m_root(m_dir / "mount"), m_counts(m_dir / "counts")
{
#ifndef CHRONAK_DELAY_FS
    (void)delayMicros;
    m_reason = "built without libfuse3 (libfuse3-dev): no delay_fs";
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_reason = "/dev/fuse is missing or closed to this user";
        return;
    }
    const bool root = ::geteuid() == 0;
    m_unmount = root ? FindProgram("umount") : FindProgram("fusermount3");
    if (m_unmount.empty()) {
        m_reason = root ? "umount is missing" : "fusermount3 (fuse3) is missing: libfuse3 mounts for a user through it";
        return;
    }
    ::mkdir(m_source.c_str(), 0755);
    ::mkdir(m_root.c_str(), 0755);
    int ready[2];
    // Both ends close on exec; the child clears that flag on its write end alone, because the
    // program is to write to it under the number given with --ready-fd.
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        m_reason = "no pipe";
        return;
    }
    const std::string log = m_dir / "log";
    const std::vector<std::string> args = {
        CHRONAK_DELAY_FS, m_source, m_root, "--delay-us", std::to_string(delayMicros), "--counts", m_counts,
        "--ready-fd", std::to_string(ready[1]),
        // The files are the test's own, and the kernel checks access as on any disk.
        "-o", "default_permissions,uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid()) +
                  ",fsname=delay_fs,subtype=delay_fs"};
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    m_program = ::fork();
    if (m_program == 0) {
        ::fcntl(ready[1], F_SETFD, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    // Zero bytes mean the write end closed without a signal, as when execv fails and the child
    // exits with 127. The parent's own write end had to be closed first, or this read would never
    // see the end.
    ssize_t got = -1;
    while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (m_program < 0 || got != 1) {
        // The program ended before it was mounted: its log says why.
        if (m_program > 0) {
            WaitFor(m_program);
            m_program = -1;
        }
        m_reason = "delay_fs did not mount: " + ReadFile(log);
    }
#endif
}

void DelayedFolder::Unmount()
{
    if (m_program <= 0) {
        return;
    }
    const std::vector<std::string> unmount =
        m_unmount.ends_with("fusermount3") ? std::vector<std::string>{m_unmount, "-u", m_root}
                                           : std::vector<std::string>{m_unmount, m_root};
    if (RunProcess(unmount, m_dir / "unmount") != 0) {
        m_reason = "cannot unmount delay_fs: " + ReadFile(m_dir / "unmount");
        // Never leave the temporary folder's removal to run into a mounted tree.
        std::vector<std::string> lazy = unmount;
        // The flag lands right behind the program's name: "umount -l root", or "fusermount3 -z -u
        // root". Lazy unmounting detaches the tree even while it is busy.
        lazy.insert(lazy.begin() + 1, m_unmount.ends_with("fusermount3") ? "-z" : "-l");
        RunProcess(lazy);
    }
    WaitFor(m_program);
    m_program = -1;
}

std::map<std::string, long> DelayedFolder::UnmountAndCount()
{
    Unmount();
    std::map<std::string, long> counts;
    std::ifstream in(m_counts);
    std::string name;
    long count = 0;
    while (in >> name >> count) {
        counts[name] = count;
    }
    // An earlier reason, such as a failed unmount, is kept.
    if (counts.empty() && m_reason.empty()) {
        m_reason = "delay_fs told no counts";
    }
    return counts;
}

// The body runs before m_dir is destroyed, so the mount goes before the folder that holds it.
DelayedFolder::~DelayedFolder()
{
    Unmount();
}

}  // namespace chronak::test
