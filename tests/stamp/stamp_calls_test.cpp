// The system calls the real chronak-stamp makes on one file of a run, traced call by call: how
// often it looks at the file, whether it reads the times back, and what it does with an entry that
// another program replaces while the run stands right before the open.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/moments.h"
#include "tests/support/mounted_image.h"
#include "tests/support/test_support.h"
#include "tests/support/traced_child.h"

namespace chronak::test {
namespace {

constexpr std::int32_t kBefore1980 = 157766400;    // 1975-01-01: no FAT medium holds it

// Every call that reads an entry's status, by name or by descriptor.
const std::vector<long> kStatusCalls = {SYS_statx, SYS_newfstatat, SYS_fstat, SYS_lstat, SYS_stat};

std::string StampProgram()
{
    return ::access(CHRONAK_STAMP_EXECUTABLE, X_OK) == 0 ? CHRONAK_STAMP_EXECUTABLE : "";
}

// chronak-stamp with the arguments given, in a traced child, its output in a file.
std::function<int()> Starting(const std::vector<std::string>& args, const std::string& output)
{
    return [args, output] {
        std::vector<char*> argv;
        const std::string program = StampProgram();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        return 127;
    };
}

std::vector<long> With(std::vector<long> calls, long more)
{
    calls.push_back(more);
    return calls;
}

bool HoldsEveryMoment(const std::string& folder)
{
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return false;
    }
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC || type == TMPFS_MAGIC;
}

class StampCallsTest : public ::testing::Test {
protected:
    TempDir dir;
    TempDir state;
    // The runs are journaled, as a user's are.
    ChildEnvironment environment = ChildEnvironment().Set("XDG_STATE_HOME", state.path());

    // Every call of chronak-stamp with the arguments given, run to its end, which must be a
    // success; none with untraced saying why where this process may not trace it.
    std::map<long, int> CallsOfSuccess(const std::vector<std::string>& args, std::string& untraced)
    {
        const std::string output = dir / "output";
        TracedChild child(Starting(args, output), environment);
        if (!child.started()) {
            untraced = child.reason();
            return {};
        }
        std::map<long, int> calls = child.CountEveryCallToEnd();
        EXPECT_EQ(child.Finish(), 0) << ReadFile(output);
        return calls;
    }

    void SetUp() override
    {
        if (StampProgram().empty()) {
            GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
        }
    }

};

TEST_F(StampCallsTest, AFileIsLookedAtOnceAndReadBackOnlyWhereTheMediumMayChangeWhatIsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;  // the target's folder is dir/T, the target dir/T/b
        bool wholeFolder;               // else the target alone is stamped
        int looks;                      // status calls on the target before its times are written
    };
    const std::string folder = dir / "T";
    const std::string target = folder + "/b";
    const std::string moment = "@" + std::to_string(kJune);
    const Case cases[] = {
        // A file its listing named is opened first and looked at through its descriptor.
        {"in a walk", {"-r", "-m", moment, folder}, true, 1},
        // A file argument is looked at by name, and the open checks it is still that file.
        {"as a file argument", {"-m", moment, target}, false, 2},
    };
    const bool exact = HoldsEveryMoment(dir.path());
    if (!exact) {
        std::printf("%s may store another moment than the one written: its read-back is not checked\n",
                    dir.path().c_str());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const char* name : {"a", "b", "c"}) {
            MakeFile(folder + "/" + name);
        }
        const std::string output = dir / "output";
        TracedChild child(Starting(c.args, output), environment);
        if (!child.started()) {
            GTEST_SKIP() << child.reason();
        }
        for (int look = 0; look < c.looks; ++look) {
            ASSERT_TRUE(child.RunTo({With(kStatusCalls, SYS_utimensat), target})) << "the file was never looked at";
            ASSERT_NE(child.CallNumber(), SYS_utimensat) << "fewer looks than expected: " << look;
        }
        ASSERT_TRUE(child.RunTo({With(kStatusCalls, SYS_utimensat), target})) << "its times were never written";
        EXPECT_EQ(child.CallNumber(), SYS_utimensat) << "one more look at the file before its times were written";
        if (exact) {
            EXPECT_FALSE(child.RunTo({kStatusCalls, target})) << "the times read back where the medium holds them";
        }
        EXPECT_EQ(child.Finish(), 0) << ReadFile(output);
        for (const char* name : {"a", "b", "c"}) {
            const bool stamped = c.wholeFolder || folder + "/" + name == target;
            EXPECT_EQ(LStat(folder + "/" + name).st_mtim.tv_sec, stamped ? kJune : kOld) << name;
        }
        ASSERT_EQ(RunProcess({StampProgram(), "--undo"}, output, environment), 0) << ReadFile(output);
        EXPECT_EQ(LStat(target).st_mtim.tv_sec, kOld) << "the journal kept what the one look saw";
        std::filesystem::remove_all(folder);
    }
}

// Runs count once below a fresh folder of each medium where calls are counted, that is where it
// holds every moment (a read-back would add calls of its own): the test folder, and tmpfs where
// this user may write there.
void ForEachCountedMedium(const std::string& testFolder, const std::function<void(const std::string& below)>& count)
{
    std::vector<std::string> media = {testFolder};
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) == 0 && static_cast<std::uint32_t>(shm.f_type) == TMPFS_MAGIC &&
        ::access("/dev/shm", W_OK) == 0) {
        media.push_back("/dev/shm");
    } else {
        std::printf("/dev/shm is no tmpfs this user may write: the calls are counted in the test folder only\n");
    }
    for (const std::string& medium : media) {
        const TempDir below(medium);
        SCOPED_TRACE(below.path());
        if (!HoldsEveryMoment(below.path())) {
            std::printf("%s may store another moment than the one written: its calls are not counted\n",
                        below.path().c_str());
            continue;
        }
        count(below.path());
    }
}

// The calls a traced run makes for the files of one tree more than for another of the same
// folders, both built afresh below the folder given: trace runs on a tree and gives its calls.
struct AddedCalls {
    int files = 0;
    int calls = 0;
    std::string perCall;  // each call number whose count differs, for the failure's message
};

AddedCalls CallsForFilesMore(const std::string& below,
                             const std::function<std::map<long, int>(const std::string& tree, int perFolder)>& trace)
{
    constexpr int kFewer = 20;
    constexpr int kMore = 60;
    constexpr int kFolders = 2;
    std::map<long, int> calls[2];
    for (const int perFolder : {kFewer, kMore}) {
        const std::string tree = below + "/T" + std::to_string(perFolder);
        EXPECT_EQ(::mkdir(tree.c_str(), 0755), 0);
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::string sub = tree + "/" + std::to_string(folder);
            EXPECT_EQ(::mkdir(sub.c_str(), 0755), 0);
            for (int file = 0; file < perFolder; ++file) {
                MakeFile(sub + "/f" + std::to_string(file));
            }
        }
        calls[perFolder == kMore] = trace(tree, perFolder);
    }
    AddedCalls added;
    added.files = kFolders * (kMore - kFewer);
    for (const auto& [number, count] : calls[1]) {
        const int more = count - calls[0][number];
        added.calls += more;
        if (more != 0) {
            added.perCall += " call " + std::to_string(number) + ": " + std::to_string(more);
        }
    }
    return added;
}

// Every call a journaled walk makes for one file more, counted as the difference between two
// trees of the same folders: where the medium holds every moment, the seven a stamp needs (open,
// status, creation record read, lease, creation record write, times, close) and no more. A step
// run, which stamps each folder's files in name order once its listing is read whole, makes no
// more than the moment's.
TEST_F(StampCallsTest, AJournaledWalkMakesSevenCallsAFileWhereTheMediumHoldsEveryMoment)
{
    const std::string moment = "@" + std::to_string(kJune);
    const struct {
        const char* what;
        std::int64_t stride;  // seconds more for each next file; 0 for one moment
    } runs[] = {
        {"one moment", 0},
        {"a step in name order", 60},
    };
    ForEachCountedMedium(dir.path(), [&](const std::string& below) {
        for (const auto& run : runs) {
            SCOPED_TRACE(run.what);
            const TempDir trees(below);
            std::string untraced;
            const AddedCalls added = CallsForFilesMore(trees.path(), [&](const std::string& tree, int perFolder) {
                std::vector<std::string> args = {"-r", "-m", moment};
                if (run.stride != 0) {
                    args.insert(args.end(), {"--step", std::to_string(run.stride)});
                }
                args.push_back(tree);
                std::map<long, int> calls = CallsOfSuccess(args, untraced);
                // The last of both folders' files in name order.
                EXPECT_EQ(LStat(tree + "/1/f" + std::to_string(perFolder - 1)).st_mtim.tv_sec,
                          kJune + run.stride * (2 * perFolder - 1));
                return calls;
            });
            if (!untraced.empty()) {
                GTEST_SKIP() << untraced;
            }
            // A tenth of a call a file for what comes in batches (listings, the journal's pages).
            EXPECT_LE(added.calls, 7 * added.files + added.files / 10)
                << "for " << added.files << " files more:" << added.perCall;
        }
    });
}

// The undo of a journaled walk, counted as the walk is: per file the stamp's seven calls and one
// more, since a file a journal line names is looked at by name before it is opened (is it still a
// regular file, and the one recorded?) and through its descriptor once it is held. Each folder is
// reached once for all its lines.
TEST_F(StampCallsTest, TheUndoOfAWalkMakesTheStampsCallsAFileAndTheLookByNameWhereTheMediumHoldsEveryMoment)
{
    const std::string moment = "@" + std::to_string(kJune);
    ForEachCountedMedium(dir.path(), [&](const std::string& below) {
        std::string untraced;
        const AddedCalls added = CallsForFilesMore(below, [&](const std::string& tree, int perFolder) {
            const std::string output = dir / "output";
            EXPECT_EQ(RunProcess({StampProgram(), "-r", "-m", moment, tree}, output, environment), 0)
                << ReadFile(output);
            std::map<long, int> calls = CallsOfSuccess({"--undo"}, untraced);
            EXPECT_EQ(LStat(tree + "/1/f" + std::to_string(perFolder - 1)).st_mtim.tv_sec, kOld);
            return calls;
        });
        if (!untraced.empty()) {
            GTEST_SKIP() << untraced;
        }
        EXPECT_LE(added.calls, 8 * added.files + added.files / 10)
            << "for " << added.files << " files more:" << added.perCall;
    });
}

TEST_F(StampCallsTest, WhetherTheMediumHoldsEveryMomentIsAskedOncePerRun)
{
    const std::string folder = dir / "T";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::vector<std::string> files;
    for (const char* sub : {"x", "y", "z"}) {
        ASSERT_EQ(::mkdir((folder + "/" + sub).c_str(), 0755), 0);
        files.push_back(MakeFile(folder + "/" + sub + "/f"));
    }
    for (const char* name : {"a", "b"}) {
        files.push_back(MakeFile(folder + "/" + name));
    }
    const std::string moment = "@" + std::to_string(kJune);
    std::vector<std::string> asArguments = {"-m", moment};
    asArguments.insert(asArguments.end(), files.begin(), files.end());
    for (const auto& args : {std::vector<std::string>{"-r", "-m", moment, folder}, asArguments}) {
        SCOPED_TRACE(args.front() == "-r" ? "in a walk over four folders" : "five file arguments");
        for (const std::string& file : files) {
            SetTimes(file, kOld, 0, kOld, 0);
        }
        const std::string output = dir / "output";
        TracedChild child(Starting(args, output), environment);
        if (!child.started()) {
            GTEST_SKIP() << child.reason();
        }
        EXPECT_EQ(child.CountCallsToEnd({SYS_fstatfs, SYS_statfs}), 1);
        EXPECT_EQ(child.Finish(), 0) << ReadFile(output);
        for (const std::string& file : files) {
            EXPECT_EQ(LStat(file).st_mtim.tv_sec, kJune) << file;
        }
    }
}

TEST_F(StampCallsTest, TheUndoReachesEachFolderAndAsksItsMediumOnceForAllItsLines)
{
    constexpr int kFolders = 3;
    constexpr int kFiles = 10;
    const std::string tree = dir / "T";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string sub = tree + "/" + std::to_string(folder);
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        for (int file = 0; file < kFiles; ++file) {
            MakeFile(sub + "/f" + std::to_string(file));
        }
    }
    const std::string output = dir / "output";
    ASSERT_EQ(RunProcess({StampProgram(), "-r", "-m", "@" + std::to_string(kJune), tree}, output, environment), 0)
        << ReadFile(output);
    std::string untraced;
    std::map<long, int> calls = CallsOfSuccess({"--undo"}, untraced);
    if (!untraced.empty()) {
        GTEST_SKIP() << untraced;
    }
    EXPECT_EQ(LStat(tree + "/2/f0").st_mtim.tv_sec, kOld);
    EXPECT_EQ(calls[SYS_fstatfs] + calls[SYS_statfs], kFolders);
    // Without openat2 the way is walked one openat a component, and those are not told apart here.
    if (calls[SYS_openat2] > 0) {
        EXPECT_EQ(calls[SYS_openat2], kFolders);
    } else {
        std::printf("no openat2 made: this kernel may not have it\n");
    }
}

// A walk opens a file before it looks at it: what stands there at the open is what the journal
// keeps and what is stamped. A file argument is looked at by name: what replaces it before its open
// is not what the journal keeps, and is left to whoever put it there.
TEST_F(StampCallsTest, AnEntryReplacedRightBeforeItsOpenIsStampedAsWhatItIsNowInAWalkAndLeftAloneAsAnArgument)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> replace;
        bool stampedInWalk;  // else the run ends with access denied and the entry keeps its times
    };
    TempDir outside;
    const std::string precious = MakeFile(outside / "precious");
    const Case cases[] = {
        {"a link to a file outside", [&](const std::string& p) { ASSERT_EQ(::symlink(precious.c_str(), p.c_str()), 0); },
         true},
        {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }, false},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
    };
    const std::string moment = "@" + std::to_string(kJune);
    for (const bool inWalk : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inWalk ? " in a walk" : " as a file argument"));
            const std::string folder = dir / "T";
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            const std::string entry = MakeFile(folder + "/entry");
            const std::string output = dir / "output";
            TracedChild child(Starting(inWalk ? std::vector<std::string>{"-m", moment, folder}
                                              : std::vector<std::string>{"-m", moment, entry},
                                       output),
                              environment);
            if (!child.started()) {
                GTEST_SKIP() << child.reason();
            }
            ASSERT_TRUE(child.RunTo({{SYS_openat}, entry})) << "the file was never opened";
            ASSERT_EQ(::unlink(entry.c_str()), 0);
            c.replace(entry);
            SetTimes(entry, kOld, 0, kOld, 0);
            const bool stamped = inWalk && c.stampedInWalk;
            const int exitCode = child.Finish();
            EXPECT_EQ(exitCode, stamped ? 0 : 1) << ReadFile(output);
            EXPECT_EQ(LStat(entry).st_mtim.tv_sec, stamped ? kJune : kOld);
            if (!stamped) {
                EXPECT_NE(ReadFile(output).find(inWalk ? "wurde verwehrt" : "Zugriffsverletzung"), std::string::npos)
                    << ReadFile(output);
            }
            EXPECT_EQ(LStat(precious).st_mtim.tv_sec, kOld);
            std::filesystem::remove_all(folder);
        }
    }
}

// A FAT medium of a driver known as FAT's is never given a moment before 1980: a driver through
// FUSE would answer the read-back with it. One of a driver not known so gets it, and the
// read-back finds what the medium made of it.
TEST_F(StampCallsTest, AMomentAFatMediumCannotHoldIsRefusedUnwrittenOrReadBackAndRefused)
{
    struct Case {
        const char* what;
        MountedImage::Recipe recipe;
        bool written;
    };
    const Case cases[] = {
        {"FAT's own driver", MountedImage::Fat(), false},
        {"a driver not known as FAT's", MountedImage::FatOfAnUnknownDriver(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MountedImage fat(c.recipe);
        if (!fat.mounted()) {
            GTEST_SKIP() << "no FAT image: " << fat.reason();
        }
        const std::string file = fat / "a.jpg";
        {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        SetTimes(file, kOld, 0, kOld, 0);
        const std::string output = dir / "output";
        TracedChild child(Starting({"-m", "@" + std::to_string(kBefore1980), file}, output), environment);
        if (!child.started()) {
            GTEST_SKIP() << child.reason();
        }
        if (c.written) {
            ASSERT_TRUE(child.RunTo({{SYS_utimensat}, file, true}));
            EXPECT_TRUE(child.RunTo({kStatusCalls, file})) << "no read-back on FAT";
            EXPECT_EQ(child.Finish(), 1) << ReadFile(output);
        } else {
            EXPECT_EQ(child.CountCallsToEnd({SYS_utimensat}), 0) << "written";
        }
        EXPECT_NE(ReadFile(output).find("kann diesen Zeitpunkt nicht speichern"), std::string::npos)
            << ReadFile(output);
        EXPECT_EQ(LStat(file).st_mtim.tv_sec, kOld);
    }
}

}  // namespace
}  // namespace chronak::test
