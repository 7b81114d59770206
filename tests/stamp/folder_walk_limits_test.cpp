// The walk at its edges: folders it cannot list, a failure deep down, links, special files and
// the path limit.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "stamp/folder_walk.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"
#include "tests/support/unreachable_tree.h"
#include "ui/progress.h"

namespace chronak::test {
namespace {

using faults::FsOp;

// A folder the walk cannot list, or whose listing breaks off, is passed over and named in the
// run's closing box; one that vanished since its parent was listed is passed over in silence.
TEST_F(WalkTest, AFolderThatCannotBeListedIsNamedAtTheEndUnlessItIsGone)
{
    struct Case {
        const char* what;
        FsOp op;
        DWORD code;
        bool told;
    };
    const Case cases[] = {
        {"access denied", FsOp::FindFirst, ERROR_ACCESS_DENIED, true},
        {"a read error", FsOp::FindFirst, ERROR_CRC, true},
        {"the listing breaks off", FsOp::FindNext, ERROR_CRC, true},
        {"gone since it was listed", FsOp::FindFirst, ERROR_FILE_NOT_FOUND, false},
        {"no longer a folder", FsOp::FindFirst, ERROR_PATH_NOT_FOUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tree;
        for (const char* folder : {"bad", "good"}) {
            ASSERT_EQ(::mkdir((tree / folder).c_str(), 0755), 0);
        }
        for (const char* name : {"a", "bad/x", "good/y", "z"}) {
            test::MakeFile(tree / name);
        }
        fs.beforeCall = [&](FsOp op, const std::string& path) {
            if (op == FsOp::FindFirst && path == tree / "bad/*.*") {
                // FindNext's first call on this listing reads the entry after the first.
                fs.FailAt(c.op, 1, c.code);
            }
        };
        const auto outcome = RunCommandSayingYes(tree.path());
        fs.beforeCall = nullptr;
        fs.Clear();
        EXPECT_FALSE(outcome.failure);
        if (c.told) {
            // Whatever of the broken listing was read before it broke is stamped and counted.
            const std::string stamped = c.op == FsOp::FindFirst ? "3 Dateien" : "";
            EXPECT_EQ(outcome.unreachedTold.rfind(stamped, 0), 0u) << outcome.unreachedTold;
            EXPECT_TRUE(outcome.unreachedTold.ends_with(
                " wurden gestempelt.\nNicht erreichbar war 1 Verzeichnis:\n" + tree / "bad" +
                "\nSie blieben unverändert (kein Zugriff oder Pfad zu lang)."))
                << outcome.unreachedTold;
        } else {
            EXPECT_EQ(outcome.unreachedTold, "");
        }
        if (c.op == FsOp::FindFirst) {
            EXPECT_TRUE(IsUntouched(tree / "bad/x"));
        }
        for (const char* name : {"a", "good/y", "z"}) {
            EXPECT_TRUE(IsStamped(tree / name)) << name;
        }
    }
}

TEST_F(WalkTest, AFolderWithoutReadPermissionIsNamedAtTheEnd)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder; the unprivileged run covers this";
    }
    MakeTree({"a", "closed/", "closed/x", "z"});
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);
    const auto outcome = RunCommandSayingYes(dir.path());
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0755), 0);
    EXPECT_FALSE(outcome.failure);
    EXPECT_NE(outcome.unreachedTold.find("Nicht erreichbar war 1 Verzeichnis:\n" + dir / "closed" + "\n"),
              std::string::npos)
        << outcome.unreachedTold;
    EXPECT_TRUE(IsUntouched(dir / "closed/x"));
    EXPECT_TRUE(IsStamped(dir / "a"));
    EXPECT_TRUE(IsStamped(dir / "z"));
}

// A folder the user may not list, a file one byte past the path limit and a chain of 10,000
// folders, far deeper than any path can name: the run stamps everything else and ends with one
// box that counts all three places; none of their files is touched.
TEST_F(WalkTest, ATreeWithUnreachablePlacesEndsWithOneBoxThatCountsThem)
{
    // The walk holds a listing open per level, some 2,000 down the chain.
    RaiseOpenFileLimit();
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 2200) {
        GTEST_SKIP() << "only " << limit.rlim_cur << " descriptors may be open here";
    }
    const UnreachableTree tree(dir.path(), kOld);
    if (::geteuid() == 0) {
        // Root lists every folder: the refusal is injected, the unprivileged run meets a real one.
        fs.beforeCall = [&](FsOp op, const std::string& path) {
            if (op == FsOp::FindFirst && path == tree.closedFolder() + "/*.*") {
                fs.FailAt(FsOp::FindFirst, 1, ERROR_ACCESS_DENIED);
            }
        };
    } else {
        tree.CloseFolder();
    }
    const auto outcome = RunCommandSayingYes(dir.path());
    fs.beforeCall = nullptr;
    EXPECT_FALSE(outcome.failure);
    const std::uint64_t stamped = tree.reachable().size() + tree.chainFilesReachable();
    const std::string counts = GermanNumber(stamped) +
                               " Dateien wurden gestempelt.\nNicht erreichbar waren 2 Verzeichnisse und 1 Datei, "
                               "als erstes:\n";
    EXPECT_EQ(outcome.unreachedTold.rfind(counts, 0), 0u) << outcome.unreachedTold;
    const std::string first = outcome.unreachedTold.substr(std::min(counts.size(), outcome.unreachedTold.size()));
    EXPECT_TRUE(first.starts_with(tree.closedFolder() + "\n") || first.starts_with(tree.tooLongFile() + "\n") ||
                first.starts_with(tree.firstChainFolderBeyondLimit() + "\n"))
        << first;
    for (const auto& path : tree.reachable()) {
        EXPECT_TRUE(IsStamped(path)) << path;
    }
    for (const std::int64_t time : tree.UnreachableWriteTimes()) {
        EXPECT_EQ(time, kOld);
    }
}

// The walk holds a listing open for every level above the one it is in. Out of descriptors, a
// file 100 levels down is stamped where the limit can be raised, and else the run ends with the
// file error for too many open files; it is never passed over in silence.
TEST_F(WalkTest, AtTheDescriptorLimitADeepFileIsStampedOrTheRunSaysWhy)
{
    std::string deep = dir.path();
    for (int level = 0; level < 100; ++level) {
        deep += "/d";
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    const std::string file = deep + "/f";
    WriteFile(file, "x");
    rlimit original {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    enum Outcome { Stamped = 0, TooManyFiles = 1, OtherFailure = 2 };
    struct Case {
        const char* what;
        rlim_t hard;  // the hard limit of the run; the soft one is 64 (ulimit -n 64)
        Outcome expected;
    };
    const Case cases[] = {
        {"the hard limit is 64 too", 64, TooManyFiles},
        {"the soft limit is raised to the hard one", original.rlim_max, Stamped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected == Stamped && original.rlim_max != RLIM_INFINITY && original.rlim_max < 256) {
            GTEST_SKIP() << c.what << ": the hard limit here is only " << original.rlim_max;
        }
        SetTimes(file, kOld, 0, kOld, 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{64, c.hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(OtherFailure);
            }
            RaiseOpenFileLimit();
            ScriptedMessageBoxes answers({IDYES});
            int choice = 0;
            try {
                WalkFolder(dir.path(), choice);
            } catch (const CFileException& e) {
                std::string message;
                e.GetErrorMessage(message);
                ::_exit(message == "eine unbenannte Datei konnte nicht geöffnet werden, da zu viele "
                                   "Dateien geöffnet sind."
                            ? TooManyFiles
                            : OtherFailure);
            } catch (...) {
            }
            ::_exit(answers.requests.size() == 1 ? Stamped : OtherFailure);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.expected);
        EXPECT_EQ(IsStamped(file), WEXITSTATUS(status) == Stamped);
        EXPECT_EQ(IsUntouched(file), WEXITSTATUS(status) != Stamped);
    }
}

TEST_F(WalkTest, AWriteFailureThreeLevelsDownEndsTheWholeRunAndClosesEveryListing)
{
    MakeTree({"a", "b", "l1/", "l1/c", "l1/l2/", "l1/l2/d", "l1/l2/l3/", "l1/l2/l3/e",
              "l1/l2/l3/target", "l1/l2/l3/f", "l1/l2/g", "l1/h", "l1/other/", "l1/other/i",
              "j", "k", "side/", "side/m"});
    const std::string target = dir / "l1/l2/l3/target";
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::FindEntry) {
            log.push_back("stamp " + path);
        }
        if (op == FsOp::OpenForTimes && path == target) {
            fs.FailAt(FsOp::OpenForTimes, 1, ERROR_WRITE_PROTECT);
        }
    };
    const int descriptors = OpenDescriptorCount();
    ScriptedMessageBoxes answers({IDYES}, true);
    int choice = 0;
    int raised = 0;
    try {
        Walk(dir.path(), answers, choice);
    } catch (const CFileException& e) {
        ++raised;
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    }
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(fs.Calls(FsOp::FindClose), fs.Calls(FsOp::FindFirst));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "stamp " + target) << "nothing is handled after the failure";
    for (const char* name : {"a", "b", "l1/c", "l1/l2/d", "l1/l2/l3/e", "l1/l2/l3/target",
                             "l1/l2/l3/f", "l1/l2/g", "l1/h", "l1/other/i", "j", "k", "side/m"}) {
        const std::string path = dir / name;
        const bool before = std::find(log.begin(), log.end() - 1, "stamp " + path) != log.end() - 1;
        EXPECT_EQ(IsStamped(path), before) << name;
        EXPECT_EQ(IsUntouched(path), !before) << name;
    }
}

TEST_F(WalkTest, LinksAreStampedAsThemselvesAndNeverWalked)
{
    TempDir outside;
    test::MakeFile(outside / "precious");
    ASSERT_EQ(::mkdir((outside / "folder").c_str(), 0755), 0);
    test::MakeFile(outside / "folder/inner");

    MakeTree({"a/", "a/f"});
    ASSERT_EQ(::symlink("..", (dir / "a/link").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "precious").c_str(), (dir / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "folder").c_str(), (dir / "to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    for (const char* link : {"a/link", "to-file", "to-folder", "dangling"}) {
        SetTimes(dir / link, kOld, 0, kOld, 0);
    }

    ScriptedMessageBoxes answers({IDYES}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    for (const char* name : {"a/f", "a/link", "to-file", "to-folder", "dangling"}) {
        EXPECT_TRUE(IsStamped(dir / name)) << name;
        EXPECT_EQ(Count("stamp " + dir / name), 1u) << name;
    }
    EXPECT_EQ(log.size(), 6u);  // the five entries and the one question
    EXPECT_TRUE(IsUntouched(outside / "precious"));
    EXPECT_TRUE(IsUntouched(outside / "folder/inner"));
}

TEST_F(WalkTest, ASubfolderSwappedForALinkWhileItsParentIsReadIsNotFollowed)
{
    TempDir outside;
    test::MakeFile(outside / "x");
    MakeTree({"a", "sub/", "sub/x"});
    bool swapped = false;
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::FindFirst && path == dir / "sub/*.*" && !swapped) {
            swapped = true;
            SwapSubForLinkTo(outside.path());
        }
    };
    ScriptedMessageBoxes answers({IDYES}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(IsStamped(dir / "a"));
    EXPECT_TRUE(IsUntouched(outside / "x"));
}

// The files of a folder are reached through its listing: swapping the folder for a link while
// its files are stamped leads none of them outside.
TEST_F(WalkTest, AFolderSwappedForALinkWhileItsFilesAreStampedKeepsTheWalkInside)
{
    TempDir outside;
    MakeTree({"sub/", "sub/f", "sub/g"});
    for (const char* name : {"f", "g"}) {
        test::MakeFile(outside / name);
    }
    bool swapped = false;
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::FindEntry && path.rfind(dir / "sub/", 0) == 0 && !swapped) {
            swapped = true;
            SwapSubForLinkTo(outside.path());
        }
    };
    ScriptedMessageBoxes answers({IDYES}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    EXPECT_TRUE(swapped);
    for (const char* name : {"f", "g"}) {
        EXPECT_TRUE(IsStamped(dir / "gone" + "/" + name)) << name;
        EXPECT_TRUE(IsUntouched(outside / name)) << name;
    }
}

// However the chosen folder is spelled, a subfolder swapped for a link to elsewhere after it
// was listed as a folder is not followed.
TEST_F(WalkTest, ASwappedSubfolderIsNotFollowedWhateverTheSpellingOfTheChosenFolder)
{
    for (const char* spelling : {"", "/", "//", "/.", "/./"}) {
        SCOPED_TRACE(std::string("chosen folder spelled x") + spelling);
        TempDir outside;
        test::MakeFile(outside / "f");
        TempDir tree;
        const std::string chosen = tree / "x";
        ASSERT_EQ(::mkdir(chosen.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((chosen + "/sub").c_str(), 0755), 0);
        WriteFile(chosen + "/sub/f", "x");
        bool swapped = false;
        fs.beforeCall = [&](FsOp op, const std::string& path) {
            if (op == FsOp::FindFirst && path == chosen + "/sub/*.*" && !swapped) {
                swapped = true;
                ASSERT_EQ(::rename((chosen + "/sub").c_str(), (chosen + "/gone").c_str()), 0);
                ASSERT_EQ(::symlink(outside.path().c_str(), (chosen + "/sub").c_str()), 0);
            }
        };
        ScriptedMessageBoxes answers({IDYES}, true);
        int choice = 0;
        Walk(chosen + spelling, answers, choice);
        EXPECT_TRUE(swapped);
        EXPECT_TRUE(IsUntouched(outside / "f"));
    }
}

// The chosen folder is resolved once, when the run starts: however it is spelled, swapping it
// for a link to a tree of the same shape during the run leads no step there.
TEST_F(WalkTest, TheChosenFolderIsResolvedOnceHoweverItIsSpelled)
{
    for (const char* spelling : {"x", "x/", "x/../x", "x/./../x/", "x/sub/.."}) {
        SCOPED_TRACE(std::string("chosen folder spelled ") + spelling);
        TempDir tree;
        TempDir outside;
        for (const TempDir* root : {&tree, &outside}) {
            ASSERT_EQ(::mkdir((*root / "x").c_str(), 0755), 0);
            ASSERT_EQ(::mkdir((*root / "x/sub").c_str(), 0755), 0);
            for (const char* name : {"x/f", "x/sub/g"}) {
                test::MakeFile(*root / name);
            }
        }
        bool swapped = false;
        fs.beforeCall = [&](FsOp op, const std::string& path) {
            if (op == FsOp::FindFirst && path == tree / "x/sub/*.*" && !swapped) {
                swapped = true;
                ASSERT_EQ(::rename((tree / "x").c_str(), (tree / "gone").c_str()), 0);
                ASSERT_EQ(::symlink((outside / "x").c_str(), (tree / "x").c_str()), 0);
            }
        };
        const auto [failure, questions, unrecordedTold, unreachedTold] = RunCommandSayingYes(tree / spelling);
        EXPECT_FALSE(unrecordedTold);
        EXPECT_EQ(unreachedTold, "");
        EXPECT_FALSE(failure);
        EXPECT_EQ(questions, 2u);
        EXPECT_TRUE(swapped);
        for (const char* name : {"f", "sub/g"}) {
            EXPECT_TRUE(IsStamped(tree / "gone/" + name)) << name;
            EXPECT_TRUE(IsUntouched(outside / "x/" + name)) << name;
        }
    }
}

TEST_F(WalkTest, TheChosenFolderItselfMayBeALink)
{
    TempDir elsewhere;
    test::MakeFile(elsewhere / "f");
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (dir / "chosen").c_str()), 0);
    ScriptedMessageBoxes answers({}, true);
    int choice = 0;
    Walk(dir / "chosen", answers, choice);
    EXPECT_TRUE(IsStamped(elsewhere / "f"));
    EXPECT_EQ(log, (std::vector<std::string>{"stamp " + dir / "chosen/f"}));
}

TEST_F(WalkTest, FifosAndSocketsAreStampedWithoutBlockingTheWalk)
{
    MakeTree({"a", "z"});
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const test::BoundSocket socket(dir / "socket");

    ScriptedMessageBoxes answers({}, true);
    int choice = 0;
    Walk(dir.path(), answers, choice);
    for (const char* name : {"a", "z", "pipe", "socket"}) {
        EXPECT_TRUE(IsStamped(dir / name)) << name;
    }
}

// A chain of folders made relative to each other, since their full paths outgrow PATH_MAX.
class DeepChain {
public:
    explicit DeepChain(const std::string& base) : m_base(base)
    {
        m_fds.push_back(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~DeepChain()
    {
        for (std::size_t i = m_names.size(); i-- > 0;) {
            ::unlinkat(m_fds[i + 1], "f", 0);
            ::close(m_fds[i + 1]);
            ::unlinkat(m_fds[i], m_names[i].c_str(), AT_REMOVEDIR);
        }
        ::close(m_fds[0]);
    }
    // A folder inside the deepest one, holding one file "f"; answers its full path's length.
    std::size_t Add(const std::string& name)
    {
        EXPECT_EQ(::mkdirat(m_fds.back(), name.c_str(), 0755), 0) << std::strerror(errno);
        const int fd = ::openat(m_fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0);
        const timespec old[2] = {{kOld, 0}, {kOld, 0}};
        ::futimens(file, old);
        ::close(file);
        m_names.push_back(name);
        m_fds.push_back(fd);
        m_length += 1 + name.size();
        return m_base.size() + m_length;
    }
    std::int64_t FileTime(std::size_t level) const
    {
        struct stat st {};
        EXPECT_EQ(::fstatat(m_fds[level + 1], "f", &st, 0), 0);
        return st.st_mtim.tv_sec;
    }

private:
    std::string m_base;
    std::vector<std::string> m_names;
    std::vector<int> m_fds;
    std::size_t m_length = 0;
};

TEST_F(WalkTest, AFolderWhosePatternDoesNotFitThePathLimitIsPassedOver)
{
    std::vector<std::size_t> lengths;
    {
        DeepChain chain(dir.path());
        std::size_t length = dir.path().size();
        while (PathLimit() - 5 - length - 1 > 255) {
            length = chain.Add(std::string(250, 'd'));
            lengths.push_back(length);
        }
        // The last folder whose pattern "folder/*.*" fits in PathLimit() with the terminator,
        // and one inside it that the system could still open but whose pattern does not fit.
        lengths.push_back(chain.Add(std::string(PathLimit() - 5 - length - 1, 'e')));
        ASSERT_EQ(lengths.back(), PathLimit() - 5);
        lengths.push_back(chain.Add("g"));
        ASSERT_EQ(lengths.back(), PathLimit() - 3);

        ScriptedMessageBoxes answers({IDYES}, true);
        int choice = 0;
        Walk(dir.path(), answers, choice);  // no error
        for (std::size_t level = 0; level < lengths.size(); ++level) {
            const bool fits = lengths[level] + 4 < PathLimit();
            EXPECT_EQ(chain.FileTime(level), fits ? kJune : kOld) << "length " << lengths[level];
        }
    }
}

}  // namespace
}  // namespace chronak::test
