/*
 * Builds a tree in which some files can be reached by path and others cannot: one in a folder that
 * can be closed, one whose path is just too long, and those deep in a chain of nested folders.
 * Deep levels are made, changed, read and removed through folder descriptors, one name at a time,
 * so no long path is ever handed to the system for them. The constructor works out which files lie
 * on which side of the limit, and UnreachableWriteTimes() later reads the times of the unreachable
 * ones, so that a test can see whether they were touched.
 */
#include "tests/support/unreachable_tree.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/api/file_system.h"

namespace chronak::test {

namespace {

void MakeOldFile(int folder, const char* name, std::int64_t oldTime)
{
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0) << name;
    // Access and write time both get the same whole second; the nanoseconds are zero.
    const timespec old[2] = {{oldTime, 0}, {oldTime, 0}};
    ASSERT_EQ(::futimens(file, old), 0);
    ::close(file);
}

std::int64_t WriteTimeAt(int folder, const char* name)
{
    struct stat st {};
    // If the entry is missing the test fails and the answer is 0, from the zeroed structure.
    EXPECT_EQ(::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW), 0) << name;
    return st.st_mtim.tv_sec;
}

// Calls visit with the descriptor of every level of the chain, top first, holding one at a time.
void ForEachLevel(const std::string& top, int depth, const std::function<void(int, int)>& visit)
{
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << top;
    for (int level = 0;; ++level) {
        // visit borrows the descriptor and must not close it. The bottom is visited too, so a
        // depth of 2 gives levels 0, 1 and 2.
        visit(fd, level);
        if (level == depth) {
            break;
        }
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0) << "level " << level + 1;
        fd = next;
    }
    ::close(fd);
}

}  // namespace

UnreachableTree::UnreachableTree(const std::string& root, std::int64_t oldTime) : m_root(root)
{
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // EXPECT and not ASSERT, since gtest's fatal checks return from the function and cannot be
    // used in a constructor.
    EXPECT_GE(rootFd, 0);
    for (const char* name : {"a", "b"}) {
        MakeOldFile(rootFd, name, oldTime);
        m_reachable.push_back(root + "/" + name);
    }
    m_closed = root + "/closed";
    EXPECT_EQ(::mkdirat(rootFd, "closed", 0755), 0);
    ::close(rootFd);
    const int closedFd = ::open(m_closed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    MakeOldFile(closedFd, "x", oldTime);
    ::close(closedFd);

    // A folder whose listing pattern just fits: of its files "abc" fits, "abcd" does not.
    std::string corner = root + "/corner";
    EXPECT_EQ(::mkdir(corner.c_str(), 0755), 0);
    const std::size_t target = PathLimit() - 5;
    while (corner.size() < target) {
        // A single name may have at most 255 characters. With 300 characters to go, the first
        // round adds a slash and 255 letters, the second a slash and 43, which lands on the
        // target.
        corner += '/' + std::string(std::min<std::size_t>(target - corner.size() - 1, 255), 'k');
        EXPECT_EQ(::mkdir(corner.c_str(), 0755), 0) << corner.size();
    }
    const int cornerFd = ::open(corner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    MakeOldFile(cornerFd, "abc", oldTime);
    MakeOldFile(cornerFd, "abcd", oldTime);
    ::close(cornerFd);
    m_reachable.push_back(corner + "/abc");
    m_tooLong = corner + "/abcd";

    // The chain: every level holds a file "f" and the next level "d".
    const std::string chain = root + "/chain";
    EXPECT_EQ(::mkdir(chain.c_str(), 0755), 0);
    int fd = ::open(chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kChainDepth; ++level) {
        MakeOldFile(fd, "f", oldTime);
        EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
        // Opening the next level from the current one keeps the name at one letter, however deep
        // the chain goes.
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    // The bottom level has a file but no further "d", so the chain holds kChainDepth + 1 files.
    MakeOldFile(fd, "f", oldTime);
    ::close(fd);
    // A level is listed while its pattern ("level/*.*") fits with the terminator.
    std::string level = chain;
    // Each level adds two characters. With a chain path of 100 and a limit of 120, the lengths 100
    // to 114 pass: 8 files are reachable, levels 0 to 7, and m_chainBeyond is the path of level 8.
    while (level.size() + 4 < PathLimit()) {
        ++m_chainFilesReachable;
        level += "/d";
    }
    m_chainBeyond = level;
}

UnreachableTree::~UnreachableTree()
{
    ::chmod(m_closed.c_str(), 0755);
    const std::string corner = m_tooLong.substr(0, m_tooLong.rfind('/'));
    if (const int cornerFd = ::open(corner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); cornerFd >= 0) {
        ::unlinkat(cornerFd, "abc", 0);
        ::unlinkat(cornerFd, "abcd", 0);
        ::close(cornerFd);
    }
    // The chain from the bottom up, with a descriptor held for every level.
    rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // One descriptor per level can exceed the soft limit. It is raised only where the hard limit
    // allows it, with 64 to spare for what else is open.
    if (limit.rlim_cur < kChainDepth + 64 && limit.rlim_max >= kChainDepth + 64) {
        limit.rlim_cur = kChainDepth + 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> levels;
    int fd = ::open((m_root + "/chain").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Ends by itself at the bottom, where there is no "d" to open.
    while (fd >= 0) {
        levels.push_back(fd);
        fd = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // From the bottom up, because a folder can be removed only when it is empty: the round before
    // has emptied this level's "d". The top folder "chain" itself stays below root.
    for (std::size_t i = levels.size(); i-- > 0;) {
        ::unlinkat(levels[i], "f", 0);
        if (i + 1 < levels.size()) {
            ::unlinkat(levels[i], "d", AT_REMOVEDIR);
        }
        ::close(levels[i]);
    }
}

void UnreachableTree::CloseFolder() const
{
    // Mode 0 shuts out ordinary users; a process with root's rights still gets in.
    ASSERT_EQ(::chmod(m_closed.c_str(), 0), 0);
}

void UnreachableTree::GiveTo(unsigned uid, unsigned gid) const
{
    const std::string corner = m_tooLong.substr(0, m_tooLong.rfind('/'));
    // Climbs one folder at a time and stops after root itself: for root "/t/r" it takes
    // "/t/r/corner", then "/t/r", and ends at the shorter "/t".
    for (std::string path = corner; path.size() >= m_root.size(); path = path.substr(0, path.rfind('/'))) {
        ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path.size();
    }
    const int cornerFd = ::open(corner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : {"abc", "abcd"}) {
        ASSERT_EQ(::fchownat(cornerFd, name, uid, gid, AT_SYMLINK_NOFOLLOW), 0);
    }
    ::close(cornerFd);
    for (const char* name : {"a", "b", "closed", "closed/x", "chain"}) {
        ASSERT_EQ(::lchown((m_root + "/" + name).c_str(), uid, gid), 0) << name;
    }
    ForEachLevel(m_root + "/chain", kChainDepth, [&](int fd, int level) {
        ASSERT_EQ(::fchownat(fd, "f", uid, gid, AT_SYMLINK_NOFOLLOW), 0);
        // Each level hands over its file and the folder below it, while the top folder was done by
        // path above. The bottom has no "d" to give.
        if (level < kChainDepth) {
            ASSERT_EQ(::fchownat(fd, "d", uid, gid, AT_SYMLINK_NOFOLLOW), 0);
        }
    });
}

std::vector<std::int64_t> UnreachableTree::UnreachableWriteTimes() const
{
    std::vector<std::int64_t> times;
    // The mode is remembered and put back after the read, so a folder closed by CloseFolder() is
    // closed again afterwards. The mask 07777 drops the file type bits, which chmod does not take.
    struct stat closed {};
    EXPECT_EQ(::stat(m_closed.c_str(), &closed), 0);
    ::chmod(m_closed.c_str(), 0700);
    times.push_back(WriteTimeAt(AT_FDCWD, (m_closed + "/x").c_str()));
    ::chmod(m_closed.c_str(), closed.st_mode & 07777);
    const std::string corner = m_tooLong.substr(0, m_tooLong.rfind('/'));
    const int cornerFd = ::open(corner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    times.push_back(WriteTimeAt(cornerFd, "abcd"));
    ::close(cornerFd);
    ForEachLevel(m_root + "/chain", kChainDepth, [&](int fd, int level) {
        // Levels count from 0, so the number of reachable files is also the first unreachable
        // level. With 8 reachable files and a depth of 10, levels 8, 9 and 10 follow the times of
        // "x" and "abcd", always in this order, so two results can be compared directly.
        if (static_cast<std::size_t>(level) >= m_chainFilesReachable) {
            times.push_back(WriteTimeAt(fd, "f"));
        }
    });
    return times;
}

}  // namespace chronak::test
