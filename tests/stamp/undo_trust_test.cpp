// What the undo may be trusted with, on real files: it changes no file the run did not stamp
// (however the run reached it, whatever took its name since), takes back a run killed at any call
// of a file, refuses what the stamp refuses and keeps that for a later undo, and counts a FAT
// medium's own rounding as the run's. The read-back after a stamp never undoes another program's
// change.
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "res/string_table.h"
#include "platform/api/file_time.h"
#include "platform/api/win_errors.h"
#include "platform/posix/dos_attrib.h"
#include "platform/posix/posix_creation_time.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"
#include "tests/support/mounted_image.h"
#include "tests/support/traced_child.h"

namespace chronak::test {
namespace {

// Drives the stamp command and its undo on real files and compares both the undo's report and each
// file's state with what was recorded beforehand. Files are built first and their state read back
// from the medium, then a run stamps them, then something interferes, and only then the undo is
// asked. Interference is a rename, a link, a refusal, a remount, another program's times or a kill
// at a chosen system call. An undo repeated within a test shows what the one before it left
// pending. Tests skip where the file system, the user's rights or tracing do not allow the
// situation.
constexpr std::int32_t kBefore1980 = 157766400;  // 1975-01-01: no FAT medium holds it

// A value of user.DOSATTRIB as Samba writes it, with a creation time of its own.
std::string SambaValue(std::uint64_t createTime)
{
    // The creation time is the only part that differs between two calls, so values built from
    // different times never compare equal.
    return posix::EncodeDosAttribV4(posix::kDosInfoAttrib | posix::kDosInfoCreateTime, 0x21, 0, createTime);
}

// The value the run writes over a previous one (none: no value).
std::string RunsValue(const std::optional<std::string>& previous)
{
    const auto value = posix::DosAttribWithCreateTime(
        previous ? std::optional<std::string_view>(*previous) : std::nullopt, FileTimeTicks(FileTimeFromUnix(kJune, 0)));
    return value ? *value : std::string();
}

// A file with the given times and value, made without the helper that sets permissions (FAT refuses
// them); what it holds then, as its medium stores it.
StampedState MakeFile(const std::string& path, timespec access, timespec write,
                      const std::optional<std::string>& dosAttrib = std::nullopt)
{
    // The mode is given at creation only, with no chmod afterwards, so the same helper works on
    // FAT. The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns
    // a value; callers that depend on the files ask HasFailure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    if (dosAttrib) {
        EXPECT_EQ(::lsetxattr(path.c_str(), posix::kDosAttribName, dosAttrib->data(), dosAttrib->size(), 0), 0)
            << std::strerror(errno);
    }
    // The times have to come last, since writing the byte above moves the modification time to
    // now.
    SetTimes(path, access.tv_sec, access.tv_nsec, write.tv_sec, write.tv_nsec);
    // The state is read back instead of being built from the arguments. On a medium that rounds,
    // the later comparison is then with what the file really held, not with what was asked for.
    return StateOf(path);
}

std::string Joined(const std::string& folder, const std::string& name)
{
    // Folder and name are joined as text only; a name may itself hold slashes, as the relative
    // paths given to ExpectStates do.
    return folder + "/" + name;
}

class UndoTrustTest : public UndoWalkTest {
protected:
    bool attributes = false;  // whether the temporary folder keeps user attributes

    void SetUp() override
    {
        UndoWalkTest::SetUp();
        // Probed once per test, in the folder the test files are made in. FAT and tmpfs tests that
        // use a folder elsewhere make their files without a value and do not consult this.
        attributes = TakesUserAttributes(dir.path());
    }

    // A value for a file that is to have one, where the file system keeps them.
    std::optional<std::string> ValueIfKept(const std::string& value) const
    {
        // Without attribute support this gives no value, MakeFile then skips the attribute call,
        // and the same test still runs on times alone.
        return attributes ? std::optional<std::string>(value) : std::nullopt;
    }

    // The file command on chosen paths, its question answered Yes.
    std::optional<CFileException> RunFilesCommandOn(const std::vector<std::string>& paths)
    {
        ScriptedMessageBoxes answers({IDYES}, true);
        ScriptedOpenFileDialog dialog;
        dialog.paths = paths;
        try {
            RunFilesCommand(CTimeValue(kJune), CTimeValue(kJune), Context());
        } catch (const CFileException& e) {
            return e;
        }
        return std::nullopt;
    }

    // Files with distinct times, nanoseconds included, some with a value: name to state.
    std::map<std::string, StampedState> MakeFiles(const std::string& folder, const std::vector<std::string>& names)
    {
        // The position in the list decides the value: for a, b, c, d, e the counter n runs from 1
        // to 5, so a and d get none, b and e get Samba's value and c the bare text. Reordering or
        // shortening a list changes which kinds a test covers.
        std::map<std::string, StampedState> made;
        long n = 0;
        for (const auto& name : names) {
            ++n;
            std::optional<std::string> value;
            if (n % 3 == 2) {
                // Adding n gives each file a creation time of its own, so a value restored to the
                // wrong file is noticed.
                value = ValueIfKept(SambaValue(116444736000000000ULL + static_cast<std::uint64_t>(n)));
            } else if (n % 3 == 0) {
                // The explicit length of 5 keeps the terminating zero byte as part of the value;
                // built from the literal alone, the string would stop after four characters.
                value = ValueIfKept(std::string("0x21\0", 5));  // the bare text of old Samba releases
            }
            // The times are distinct per file and between access and write. For n = 1 the access
            // time is kOld + 1 s and 101 ns and the write time kOld - 3 s and 10 ns, so swapped
            // times, swapped files or lost nanoseconds all show.
            made[name] = MakeFile(Joined(folder, name), {kOld + n, 100 * n + 1}, {kOld - 3 * n, 7 * n + 3}, value);
        }
        return made;
    }

    // Keys are paths relative to the folder, so the map can come from MakeFiles or be collected by
    // hand over several folders.
    void ExpectStates(const std::string& folder, const std::map<std::string, StampedState>& states)
    {
        for (const auto& [name, state] : states) {
            EXPECT_EQ(StateOf(Joined(folder, name)), state) << name;
        }
    }
};

// The first sentence of the undo's report. Only 1 takes the singular; 0 gives "0 Dateien haben",
// which the tests expect when every file was left alone.
std::string Restored(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " Datei hat" : " Dateien haben") + " ihre früheren Zeiten zurückerhalten.";
}

// The closing line of a report that leaves files for a later undo.
std::string KeptForLater(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " Datei bleibt" : " Dateien bleiben") +
           " vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.";
}

// ---------------------------------------------------------------------------------------------
// The file the run changed, and no other

// top/real/X/f1 and its namesake top/X/f1, and a link top/L to top/real/deep: top/L/../X is
// top/real/X to the system, and top/X read as text.
struct LinkedTree {
    // With the path top/L/../X/f1 the system first follows L to top/real/deep, then goes up to
    // top/real and down to X/f1. Striking out "L/.." as text would give the decoy's path instead.
    std::string stamped;  // what the system reaches
    std::string decoy;    // the namesake
    StampedState before;
    StampedState decoyState;
};

LinkedTree MakeLinkedTree(const std::string& top, bool decoyLooksStamped, bool attributes)
{
    for (const char* folder : {"", "/real", "/real/deep", "/real/X", "/X"}) {
        EXPECT_EQ(::mkdir((top + folder).c_str(), 0755), 0) << folder;
    }
    EXPECT_EQ(::symlink("real/deep", (top + "/L").c_str()), 0);
    LinkedTree tree{top + "/real/X/f1", top + "/X/f1", {}, {}};
    const auto value = [attributes](const std::string& v) {
        return attributes ? std::optional<std::string>(v) : std::nullopt;
    };
    tree.before = MakeFile(tree.stamped, {kOld, 11}, {kOld + 7, 22}, value(SambaValue(1)));
    tree.decoyState = decoyLooksStamped
                          ? MakeFile(tree.decoy, {kJune, 0}, {kJune, 0}, value(RunsValue(std::nullopt)))
                          : MakeFile(tree.decoy, {kOld + 99, 33}, {kOld + 98, 44}, value(SambaValue(2)));
    return tree;
}

// Runs inside one process for both commands and both kinds of decoy. Each row works in a fresh
// tree, so files an earlier row restored cannot influence the next one.
TEST_F(UndoTrustTest, TheUndoRestoresTheFileTheRunReachedThroughALinkAndLeavesItsNamesakeAlone)
{
    struct Case {
        const char* what;
        bool chooseTheFile;      // the file command on L/../X/f1, else the folder command on L/../X
        bool decoyLooksStamped;  // the namesake holds the run's times and value
    };
    const Case cases[] = {
        {"folder, a namesake with other times", false, false},
        {"folder, a namesake that looks stamped by this run", false, true},
        {"file, a namesake with other times", true, false},
        {"file, a namesake that looks stamped by this run", true, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = dir / ("row" + std::to_string(row++));
        const LinkedTree tree = MakeLinkedTree(top, c.decoyLooksStamped, attributes);
        // MakeLinkedTree reports problems with EXPECT and carries on, so a broken tree has to be
        // caught here before a run is made on it.
        ASSERT_FALSE(HasFailure());

        if (c.chooseTheFile) {
            ASSERT_FALSE(RunFilesCommandOn({top + "/L/../X/f1"}));
        } else {
            ASSERT_FALSE(RunCommandSayingYes(top + "/L/../X").failure);
        }
        ASSERT_TRUE(IsStamped(tree.stamped)) << "the system resolves L/.. through the link";
        // The decoy has to be untouched before the undo as well; otherwise the last check of the
        // row could not say which of the two commands changed it.
        ASSERT_EQ(StateOf(tree.decoy), tree.decoyState);

        EXPECT_EQ(UndoSayingYes(), Restored(1));
        EXPECT_EQ(StateOf(tree.stamped), tree.before);
        EXPECT_EQ(StateOf(tree.decoy), tree.decoyState);
    }
}

// Whether the file system of a folder tells when a file was made (statx's birth time).
bool ReportsBirthTime(const std::string& folder)
{
    const std::string probe = folder + "/.birth-probe";
    WriteFile(probe, "");
    struct statx status {};
    const bool reports = ::statx(AT_FDCWD, probe.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) == 0 &&
                         (status.stx_mask & STATX_BTIME) != 0;
    ::unlink(probe.c_str());
    return reports;
}

// A file deleted and made again under its name on the inode the system freed, with the run's
// times and value: where the system tells when a file was made, it is another file.
TEST_F(UndoTrustTest, AFileMadeAgainOnTheSameInodeWithTheRunsTimesIsNotTheRunsFile)
{
    if (!ReportsBirthTime(dir.path())) {
        GTEST_SKIP() << dir.path() << " keeps no birth time: a file made again on its inode cannot be told";
    }
    const std::string folder = dir / "T";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/a";
    MakeFile(file, {kOld, 1}, {kOld, 2});
    ASSERT_FALSE(RunCommandSayingYes(folder).failure);
    const StampedState stamped = StateOf(file);
    const ino_t inode = LStat(file).st_ino;
    // The system hands a freed inode to a new file soon, though not always to the next one.
    bool sameInode = false;
    for (int attempt = 0; attempt < 100 && !sameInode; ++attempt) {
        ASSERT_EQ(::unlink(file.c_str()), 0);
        MakeFile(file, {kJune, 0}, {kJune, 0}, stamped.dosAttrib);
        sameInode = LStat(file).st_ino == inode;
    }
    if (!sameInode) {
        GTEST_SKIP() << dir.path() << ": no new file got the freed inode";
    }
    ASSERT_EQ(StateOf(file), stamped) << "made to look as the run left its file";

    EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n1 Datei unverändert gelassen:\n1 nicht mehr dieselbe Datei");
    EXPECT_EQ(StateOf(file), stamped);
}

// The real chronak-stamp; empty when this user may not start it.
std::string StampProgram()
{
    // An empty result is the caller's sign to skip. The check is for the right to execute, not
    // only for the file being there.
    return ::access(CHRONAK_STAMP_EXECUTABLE, X_OK) == 0 ? CHRONAK_STAMP_EXECUTABLE : "";
}

TEST_F(UndoTrustTest, TheProgramTakesBackWhatItStampedThroughALinkAndLeavesItsNamesakeAlone)
{
    const std::string program = StampProgram();
    if (program.empty()) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    const std::string output = dir / "output";
    int row = 0;
    for (const char* path : {"L/../X", "L/../X/f1"}) {
        SCOPED_TRACE(path);
        const std::string top = dir / ("row" + std::to_string(row++));
        const LinkedTree tree = MakeLinkedTree(top, true, attributes);
        ASSERT_FALSE(HasFailure());

        ASSERT_EQ(RunProcess({program, "-m", "@" + std::to_string(kJune), top + "/" + path}, output,
                             programEnvironment),
                  0)
            << ReadFile(output);
        ASSERT_TRUE(IsStamped(tree.stamped));
        ASSERT_EQ(RunProcess({program, "--undo"}, output, programEnvironment), 0) << ReadFile(output);
        // The run it takes back is named first, then the report.
        EXPECT_NE(ReadFile(output).find("chronak-stamp: 1 Datei\n"), std::string::npos) << ReadFile(output);
        EXPECT_TRUE(ReadFile(output).ends_with("\nchronak-stamp: " + Restored(1) + "\n")) << ReadFile(output);
        EXPECT_EQ(StateOf(tree.stamped), tree.before);
        EXPECT_EQ(StateOf(tree.decoy), tree.decoyState);
    }
}

// chronak-stamp --undo in a child this process traces, as a shell or a desktop starts it (with the
// lease-break signal's own action), its output and errors written to a file.
std::unique_ptr<TracedChild> TracedUndo(const std::string& program, const std::string& output,
                                        const ChildEnvironment& environment)
{
    return std::make_unique<TracedChild>(
        [&program, &output] {
            ::signal(SIGIO, SIG_DFL);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execl(program.c_str(), program.c_str(), "--undo", static_cast<char*>(nullptr));
            return 127;
        },
        environment);
}

// Another program puts another file, which looks as the run left its own, under the name right
// after the undo has looked at the entry there and before it opens it or sets its times.
TEST_F(UndoTrustTest, AnEntrySwappedForAnotherFileBetweenTheUndosLookAndItsWriteIsLeftAlone)
{
    const std::string program = StampProgram();
    if (program.empty()) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    struct Case {
        const char* what;
        bool link;  // the run stamped a link as itself, else a file
    };
    const Case cases[] = {{"a file", false}, {"a link", true}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string entry = folder + "/e";
        if (c.link) {
            ASSERT_EQ(::symlink("nowhere", entry.c_str()), 0);
            SetTimes(entry, kOld, 1, kOld, 2);
        } else {
            MakeFile(entry, {kOld, 1}, {kOld, 2});
        }
        const std::string output = folder + "/output";
        ASSERT_EQ(RunProcess({program, "-m", "@" + std::to_string(kJune), entry}, output, programEnvironment), 0)
            << ReadFile(output);
        ASSERT_TRUE(IsStamped(entry));
        const std::string other = folder + "/other";
        MakeFile(other, {kJune, 0}, {kJune, 0}, StateOf(entry).dosAttrib);

        const auto undo = TracedUndo(program, output, programEnvironment);
        if (!undo->started()) {
            GTEST_SKIP() << undo->reason();
        }
        ASSERT_TRUE(undo->RunTo({{SYS_newfstatat, SYS_statx}, entry, true})) << "the undo never looked at it";
        ASSERT_EQ(::rename(other.c_str(), entry.c_str()), 0);
        const StampedState swapped = StateOf(entry);
        EXPECT_EQ(undo->Finish(), 0);
        EXPECT_TRUE(ReadFile(output).ends_with("chronak-stamp: " + Restored(0) +
                                               "\nchronak-stamp: \nchronak-stamp: 1 Datei unverändert gelassen:\n"
                                               "chronak-stamp: 1 nicht mehr dieselbe Datei\n"))
            << ReadFile(output);
        EXPECT_EQ(StateOf(entry), swapped);
    }
}

TEST_F(UndoTrustTest, AWriterOpeningAFileTheProgramIsTakingBackDoesNotEndTheProgram)
{
    const std::string program = StampProgram();
    if (program.empty()) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    const std::string file = dir / "a";
    const StampedState before = MakeFile(file, {kOld, 1}, {kOld, 2});
    const std::string output = dir / "output";
    ASSERT_EQ(RunProcess({program, "-m", "@" + std::to_string(kJune), file}, output, programEnvironment), 0)
        << ReadFile(output);

    const auto undo = TracedUndo(program, output, programEnvironment);
    if (!undo->started()) {
        GTEST_SKIP() << undo->reason();
    }
    ASSERT_TRUE(undo->RunTo({{SYS_utimensat}, file}));
    // The undo holds its read lease on the file now: a writer's open starts the lease's break.
    const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    EXPECT_EQ(writer, -1) << "no lease held";
    EXPECT_EQ(error, EWOULDBLOCK);
    if (writer >= 0) {
        ::close(writer);
    }
    EXPECT_EQ(undo->Finish(), 0);
    EXPECT_TRUE(ReadFile(output).ends_with("\nchronak-stamp: " + Restored(1) + "\n")) << ReadFile(output);
    EXPECT_EQ(StateOf(file), before);
}

TEST_F(UndoTrustTest, AStampedFolderOrFileWhoseNameLeadsElsewhereSinceIsLeftAloneAsAnotherFile)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& top)> swap;  // what happens to top/up/T after the run
        std::vector<std::string> behind;                     // what lies behind the old names then
        bool linkInTheWay;  // the files may come back once the link goes: kept for a later undo
    };
    const auto moveAndLink = [](const std::string& from, const std::string& to, const std::string& link) {
        ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0);
        ASSERT_EQ(::symlink(link.c_str(), from.c_str()), 0);
    };
    const Case cases[] = {
        {"the folder renamed, a link to it under its old name",
         [&](const std::string& top) { moveAndLink(top + "/up/T", top + "/up/T2", "T2"); },
         {"up/T2/a", "up/T2/b"}, true},
        {"a folder above renamed, a link to it under its old name",
         [&](const std::string& top) { moveAndLink(top + "/up", top + "/up2", "up2"); },
         {"up2/T/a", "up2/T/b"}, true},
        {"the folder renamed, a link to another folder whose files look stamped",
         [&](const std::string& top) {
             moveAndLink(top + "/up/T", top + "/up/T2", "../other");
         },
         {"other/a", "other/b", "up/T2/a", "up/T2/b"}, true},
        {"each file replaced by another of its name that looks stamped",
         [&](const std::string& top) {
             for (const char* name : {"a", "b"}) {
                 MakeFile(top + "/new", {kJune, 0}, {kJune, 0}, std::nullopt);
                 ASSERT_EQ(::rename((top + "/new").c_str(), (top + "/up/T/" + name).c_str()), 0);
             }
         },
         {"up/T/a", "up/T/b"}, false},
        {"each file moved away, a link to it under its name",
         [&](const std::string& top) {
             for (const char* name : {"a", "b"}) {
                 moveAndLink(top + "/up/T/" + name, top + "/up/T/" + name + "2", std::string(name) + "2");
             }
         },
         {"up/T/a2", "up/T/b2", "up/T/a", "up/T/b"}, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string top = dir / ("row" + std::to_string(row++));
        for (const char* folder : {"", "/up", "/up/T", "/other"}) {
            ASSERT_EQ(::mkdir((top + folder).c_str(), 0755), 0) << folder;
        }
        MakeFiles(top + "/up/T", {"a", "b"});
        for (const char* name : {"a", "b"}) {
            MakeFile(top + "/other/" + name, {kJune, 0}, {kJune, 0}, ValueIfKept(RunsValue(std::nullopt)));
        }
        ASSERT_FALSE(RunCommandSayingYes(top + "/up/T").failure);
        c.swap(top);
        ASSERT_FALSE(HasFailure());
        std::map<std::string, StampedState> seen;
        for (const auto& path : c.behind) {
            seen[path] = StateOf(top + "/" + path);
        }

        EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n2 Dateien unverändert gelassen:\n2 nicht mehr dieselbe Datei" +
                                       (c.linkInTheWay ? "\n\n" + KeptForLater(2) : ""));
        ExpectStates(top, seen);
    }
}

// ---------------------------------------------------------------------------------------------
// A run killed midway

// Extended-attribute calls that end the process right after the value of one file is written.
class KillAfterValueWritten final : public posix::IXattr {
public:
    // The file is known by device and inode, taken before the run, since the write call below is
    // given a descriptor and no path.
    explicit KillAfterValueWritten(const struct stat& file) : m_file(file) {}

    ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) override
    {
        return posix::DefaultXattr().GetByPath(path, name, value, size);
    }
    ssize_t Get(int fd, const char* name, void* value, size_t size) override
    {
        return posix::DefaultXattr().Get(fd, name, value, size);
    }
    int Set(int fd, const char* name, const void* value, size_t size, int flags) override
    {
        // The real write comes first and the kill second, so the new value is in the file while
        // nothing after it has happened. A failed write, or one on another file, passes through
        // unchanged.
        const int result = posix::DefaultXattr().Set(fd, name, value, size, flags);
        struct stat st {};
        if (result == 0 && ::fstat(fd, &st) == 0 && st.st_dev == m_file.st_dev && st.st_ino == m_file.st_ino) {
            ::raise(SIGKILL);
        }
        return result;
    }

private:
    struct stat m_file;
};

// The value and the times are written by separate calls, so a run can die with one done and the
// other not. The undo has to recognise such a half-stamped file as the run's own work although its
// times are still the old ones.
TEST_F(UndoTrustTest, AFileKilledBetweenItsValueAndItsTimesGetsItsOldValueBackAndCountsAsRestored)
{
    if (!attributes) {
        GTEST_SKIP() << dir.path() << " keeps no user attributes: the stamp writes no value there";
    }
    struct Case {
        const char* what;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"no value before", std::nullopt},
        {"Samba's value with a creation time of its own", SambaValue(116444736000000000ULL + 5)},
        {"the bare text of old Samba releases, which the stamp rewrites", std::string("0x21\0", 5)},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string file = folder + "/f";
        const StampedState before = MakeFile(file, {kOld, 5}, {kOld - 60, 6}, c.value);

        // The run goes into a forked child because the kill takes the whole process with it.
        // SIGKILL cannot be caught, so no destructor or clean-up code of the run gets a chance to
        // tidy the file or its records.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The file's identity is read here, before the run starts; the scope then puts the
            // killer in place of the default attribute calls for this child only.
            KillAfterValueWritten killer(LStat(file));
            const posix::ScopedXattr scope(killer);
            RunCommandSayingYes(folder);
            ::_exit(3);  // not reached: the value's write ends the process
        }
        int status = 0;
        // The child has to be dead before its file is looked at, or the half-written state might
        // not be there yet.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Tells the intended kill from exit code 3, which would mean that the run went to its end
        // without writing a value to this file.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const StampedState half = StateOf(file);
        ASSERT_EQ(half.dosAttrib, RunsValue(c.value)) << "the run's value";
        // If the run's value equalled the old one there would be nothing to put back, and the test
        // would pass without showing anything.
        ASSERT_NE(half.dosAttrib, before.dosAttrib);
        ASSERT_TRUE(half.access.tv_sec == before.access.tv_sec && half.access.tv_nsec == before.access.tv_nsec &&
                    half.write.tv_sec == before.write.tv_sec && half.write.tv_nsec == before.write.tv_nsec)
            << "the old times: " << half;

        // The file counts as restored on the strength of its value alone, as its times never
        // changed.
        EXPECT_EQ(UndoSayingYes(), Restored(1));
        EXPECT_EQ(StateOf(file), before);
    }
}

// Where a stamp is killed: at one system call on the target file, reached through the calls before.
struct KillPoint {
    const char* what;
    // Each step lists alternatives: reaching any one of its calls on the target file completes it.
    // A status read, for instance, may be made as newfstatat or as fstat.
    std::vector<std::vector<long>> calls;  // the last one is not made
    // Needed where the effect of the earlier call has to be in the file. With it, a kill at the
    // close finds the time write done.
    bool afterLastButOne = false;           // the calls before the last are passed once returned
};

const KillPoint kStatusRead{"at the status read", {{SYS_statx}}};
const KillPoint kValueWrite{"at the value's write", {{SYS_fsetxattr}}};
const KillPoint kTimeWrite{"at the time write", {{SYS_utimensat}}};
// Two steps: the time write is let through until it has returned, then the next status read of the
// file is where the child dies. A single step would not do, because a status call may also come
// before the time write.
const KillPoint kReadBack{"at the read-back", {{SYS_utimensat}, {SYS_newfstatat, SYS_fstat}}, true};
const KillPoint kClose{"at the close", {{SYS_utimensat}, {SYS_close}}, true};

// Stamps the folder in a traced child killed at the point on one file, then takes the run back:
// every file of the folder has what it had before, and the report counts those the run had changed.
void KillThenUndo(const std::function<std::optional<CFileException>()>& run,
                  const std::string& folder, const std::string& target, const KillPoint& point,
                  const std::map<std::string, StampedState>& before, const std::function<std::string()>& undo)
{
    // A GTEST_SKIP or a failed ASSERT in here leaves only this function. Callers in a loop
    // therefore ask IsSkipped afterwards.
    SCOPED_TRACE(std::string(point.what) + " of " + target);
    TracedChild child([&] { return run() ? 1 : 0; });
    if (!child.started()) {
        GTEST_SKIP() << child.reason();
    }
    for (std::size_t i = 0; i < point.calls.size(); ++i) {
        const bool last = i + 1 == point.calls.size();
        // For the read-back point, step 0 waits until utimensat has returned and step 1 stops
        // before the status read is made, since the last step never gets the after-return flag.
        ASSERT_TRUE(child.RunTo({point.calls[i], Joined(folder, target), !last && point.afterLastButOne}))
            << "the run ended before call " << i;
    }
    child.Kill();
    // The expected count is taken from the files between the kill and the undo, because it depends
    // on the point. If the target is second in the listing, a kill at its status read leaves 1
    // changed file, and one at its close 2.
    std::size_t changed = 0;
    for (const auto& [name, state] : before) {
        changed += StateOf(Joined(folder, name)) == state ? 0 : 1;
    }
    EXPECT_EQ(undo(), Restored(changed));
    // The files the run never came to are compared too, so an undo that touches more than the run
    // did is caught.
    for (const auto& [name, state] : before) {
        EXPECT_EQ(StateOf(Joined(folder, name)), state) << name;
    }
}

TEST_F(UndoTrustTest, ARunKilledAtAnyCallOfAFileIsTakenBackWhole)
{
    // With attributes, MakeFiles gives b, c and e a value and leaves a and d without. Whichever
    // file is listed first, at least one of each kind is left among the other four, so the search
    // below finds its target.
    const std::vector<std::string> names{"a", "b", "c", "d", "e"};
    std::vector<KillPoint> points{kStatusRead, kTimeWrite, kClose};
    if (attributes) {
        points.push_back(kValueWrite);
    } else {
        // Printed so that a passing result on such a file system is not taken for one that covered
        // the value's write.
        std::printf("no user attributes in %s: no value is written, so no kill at its write\n", dir.path().c_str());
    }
    int row = 0;
    for (const KillPoint& point : points) {
        // A file with a value and one without, each after one the run has stamped whole.
        for (const bool withValue : {true, false}) {
            // Without attribute support no file has a value, and a search for one would find
            // nothing.
            if (withValue && !attributes) {
                continue;
            }
            const std::string folder = dir / ("row" + std::to_string(row++));
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            const auto before = MakeFiles(folder, names);
            const auto listed = ListingOrder(folder);
            // The search starts at the second file in listing order, the order of the folder and
            // not of the alphabet, so that the run has a finished file behind it when it is
            // killed.
            const auto target = std::find_if(listed.begin() + 1, listed.end(), [&](const std::string& name) {
                return before.at(name).dosAttrib.has_value() == withValue;
            });
            ASSERT_NE(target, listed.end());
            KillThenUndo(
                [&] { return RunCommandSayingYes(folder).failure; }, folder, *target, point, before,
                [&] { return UndoSayingYes(); });
            // The skip was raised inside KillThenUndo; without this return the loop would go on to
            // points that cannot be tried either.
            if (IsSkipped()) {
                return;
            }
        }
    }
}

TEST_F(UndoTrustTest, ARunKilledAtAnyCallOfAFileOnAFatMediumIsTakenBackWhole)
{
    const MountedImage fat(MountedImage::Fat());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const KillPoint points[] = {kStatusRead, kTimeWrite, kReadBack, kClose};
    int row = 0;
    for (const KillPoint& point : points) {
        const std::string folder = fat / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::map<std::string, StampedState> before;
        for (const char* name : {"a", "b", "c"}) {
            before[name] = MakeFile(Joined(folder, name), {kOld + 1, 123456789}, {kOld + 5, 987654321});
        }
        KillThenUndo(
            [&] { return RunCommandSayingYes(folder).failure; }, folder, ListingOrder(folder).at(1), point, before,
            [&] { return UndoSayingYes(); });
        if (IsSkipped()) {
            return;
        }
    }
}

// Only a driver not known as FAT's is given a moment before 1980, and reads it back.
TEST_F(UndoTrustTest, ARunKilledAtTheReadBackOfAMomentAFatMediumCannotHoldIsTakenBack)
{
    const MountedImage fat(MountedImage::FatOfAnUnknownDriver());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string folder = fat / "DCIM";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::map<std::string, StampedState> before{{"a.jpg", MakeFile(folder + "/a.jpg", {kOld, 0}, {kOld + 2, 0})}};
    KillThenUndo(
        [&] { return RunCommandSayingYes(folder, CTimeValue(kBefore1980)).failure; },
        folder, "a.jpg", kReadBack, before, [&] { return UndoSayingYes(); });
}

// The same kill, then another program gives the file a time of its own: that time stays, though
// the undo writes the run's moment once more to tell the medium's doing from another program's.
TEST_F(UndoTrustTest, TimesAnotherProgramSetsOnAFatMediumAfterARunKilledAtTheReadBackStay)
{
    const MountedImage fat(MountedImage::FatOfAnUnknownDriver());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string file = fat / "a.jpg";
    MakeFile(file, {kOld, 0}, {kOld + 2, 0});
    TracedChild child([&] { return RunCommandSayingYes(fat.root(), CTimeValue(kBefore1980)).failure ? 1 : 0; });
    if (!child.started()) {
        GTEST_SKIP() << child.reason();
    }
    for (std::size_t i = 0; i < kReadBack.calls.size(); ++i) {
        const bool last = i + 1 == kReadBack.calls.size();
        ASSERT_TRUE(child.RunTo({kReadBack.calls[i], file, !last && kReadBack.afterLastButOne}));
    }
    child.Kill();
    const timespec other[2] = {{kOld + 4242, 0}, {kOld + 4242, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), other, 0), 0);
    EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n1 Datei unverändert gelassen:\n1 seit dem Lauf geändert");
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, kOld + 4242);
}

// ---------------------------------------------------------------------------------------------
// What the stamp refuses

TEST_F(UndoTrustTest, AFileTheStampWouldRefuseIsLeftAloneAndTakenBackOnceTheCauseIsGone)
{
    // Both refusals are temporary, so the undo has to do what it can, name the cause and keep the
    // refused file pending. A second undo, after the cause is gone, finishes the work.
    struct Case {
        const char* what;
        bool heldOpen;  // else made read-only
        const char* reason;
    };
    const Case cases[] = {
        {"made read-only since the run", false, "Zugriff verweigert"},
        {"held open for writing by another program", true, "von einem anderen Programm geöffnet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir / (c.heldOpen ? "held" : "read-only");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const auto before = MakeFiles(folder, {"a", "b"});
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        const std::string refused = folder + "/a";
        // An optional, so that the file can be held in one row only and released in the middle of
        // the test, before the second undo.
        std::optional<FileHolder> holder;
        if (c.heldOpen) {
            holder.emplace(refused);
        } else {
            ASSERT_EQ(::chmod(refused.c_str(), 0444), 0);
        }

        // The refusal of a does not stop the undo: b is restored in the same pass, and the report
        // gives the reason and says that a stays noted.
        EXPECT_EQ(UndoSayingYes(), Restored(1) + "\n\n1 Datei unverändert gelassen:\n1 " + c.reason +
                                       "\n\n1 Datei bleibt vorgemerkt: Ein weiteres Rückgängigmachen versucht sie "
                                       "noch einmal.");
        EXPECT_TRUE(IsStamped(refused));
        EXPECT_EQ(StateOf(folder + "/b"), before.at("b"));

        // Both causes are removed whatever the row: the mode is already harmless in the held row,
        // and resetting an empty holder does nothing.
        ASSERT_EQ(::chmod(refused.c_str(), 0644), 0);
        holder.reset();
        // The count is 1 and not 2: b was finished by the first undo and is not taken back a
        // second time.
        EXPECT_EQ(UndoSayingYes(), Restored(1));
        ExpectStates(folder, before);
    }
}

// Here the refusal meets the run and not the undo. The run ends at b with an error, so b was never
// stamped and must not linger as a file that a later undo would try again.
TEST_F(UndoTrustTest, AFileThatEndedTheRunByARefusalIsNotLeftForALaterUndo)
{
    struct Case {
        const char* what;
        DWORD error;
    };
    const Case cases[] = {
        {"a read-only file", ERROR_ACCESS_DENIED},
        {"a file another program holds open for writing", ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The error code differs per row and so gives each one a folder of its own.
        const std::string folder = dir / ("row" + std::to_string(c.error));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const auto before = MakeFiles(folder, {"a", "b", "c"});
        const std::string refused = folder + "/b";
        std::optional<FileHolder> holder;
        if (c.error == ERROR_ACCESS_DENIED) {
            ASSERT_EQ(::chmod(refused.c_str(), 0444), 0);
        } else {
            holder.emplace(refused);
        }
        const auto failure = RunCommandSayingYes(folder).failure;
        ASSERT_TRUE(failure);
        ASSERT_EQ(failure->m_lOsError, static_cast<LONG>(c.error));
        // How many files were stamped depends on where b stands in the listing: 0 if it comes
        // first, 1 if it is in the middle, 2 if it comes last.
        std::size_t stamped = 0;
        for (const char* name : {"a", "c"}) {
            stamped += IsStamped(folder + "/" + name) ? 1 : 0;
        }

        // The refused file never changed: there is nothing to take back, and nothing to try later.
        // A run refused at its first file changed nothing and left no journal at all.
        if (stamped > 0) {
            EXPECT_EQ(UndoSayingYes(), Restored(stamped));
        }
        // Asked while b is still refused, so a pending entry for it would show up here as a
        // refusal instead of the message that nothing is left.
        EXPECT_EQ(UndoSayingYes(), ResText(IDS_NOTHING_TO_UNDO));
        ::chmod(refused.c_str(), 0644);
        holder.reset();
        for (const auto& [name, state] : before) {
            EXPECT_EQ(StateOf(folder + "/" + name), state) << name;
        }
    }
}

// Covers a closed folder that holds the files and a closed folder one level above it. In both rows
// the undo has to tell a path it may not follow from a file that is gone.
TEST_F(UndoTrustTest, FilesInAFolderTheUserMayNoLongerEnterAreRefusedAndTakenBackOnceItMayAgain)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root enters every folder; the run as an unprivileged user covers this";
    }
    for (const char* closed : {"up/T", "up"}) {
        SCOPED_TRACE(closed);
        const std::string top = dir / (std::string(closed) == "up" ? "above" : "itself");
        const std::string folder = top + "/up/T";
        for (const std::string& made : {top, top + "/up", folder}) {
            ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
        }
        const auto before = MakeFiles(folder, {"a", "b"});
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        // Mode 0600 takes away the right to pass through the folder, so looking up a file in it
        // fails with a permission error and not with "no such file".
        ASSERT_EQ(::chmod((top + "/" + closed).c_str(), 0600), 0);

        // The files are there: not gone, only the way to them is refused.
        EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n2 Dateien unverändert gelassen:\n2 Zugriff verweigert\n\n"
                                                 "2 Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen "
                                                 "versucht sie noch einmal.");
        // Opened again before the second undo; the state check after it needs the way to the files
        // as well.
        ASSERT_EQ(::chmod((top + "/" + closed).c_str(), 0755), 0);
        EXPECT_EQ(UndoSayingYes(), Restored(2));
        ExpectStates(folder, before);
    }
}

// ---------------------------------------------------------------------------------------------
// An undo repeated

// Whatever kept the first undo from the files, they stay for the next, which takes them back once
// the folder is where it was.
TEST_F(UndoTrustTest, FilesOfAFolderRenamedAwayAreKeptAtTheFirstUndoAndTakenBackAtTheNext)
{
    struct Case {
        const char* what;
        bool linkInItsPlace;
        const char* reason;
    };
    const Case cases[] = {
        {"renamed away", false, "nicht mehr vorhanden"},
        {"renamed, a link to it in its place", true, "nicht mehr dieselbe Datei"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir / ("T" + std::to_string(row));
        const std::string away = dir / ("away" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const auto before = MakeFiles(folder, {"a", "b", "c"});
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        ASSERT_EQ(::rename(folder.c_str(), away.c_str()), 0);
        if (c.linkInItsPlace) {
            ASSERT_EQ(::symlink(away.c_str(), folder.c_str()), 0);
        }

        EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n3 Dateien unverändert gelassen:\n3 " + c.reason + "\n\n" +
                                       KeptForLater(3));
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_TRUE(IsStamped(away + "/" + name)) << name;
        }
        if (c.linkInItsPlace) {
            ASSERT_EQ(::unlink(folder.c_str()), 0);
        }
        ASSERT_EQ(::rename(away.c_str(), folder.c_str()), 0);
        EXPECT_EQ(UndoSayingYes(), Restored(3));
        ExpectStates(folder, before);
        EXPECT_EQ(UndoSayingYes(), ResText(IDS_NOTHING_TO_UNDO));
    }
}

// ---------------------------------------------------------------------------------------------
// The state folder, and one undo at a time

// A text as chronak-stamp writes it: each line after the program's name.
std::string AsTheProgramWrites(const std::string& text)
{
    std::string lines;
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines += "chronak-stamp: " + text.substr(begin, end - begin) + "\n";
        begin = end + 1;
    }
    return lines;
}

std::size_t JournalsIn(const std::string& folder)
{
    std::size_t count = 0;
    for (const std::string& name : ListingOrder(folder)) {
        count += name.starts_with("run-") ? 1 : 0;
    }
    return count;
}

// A user other than this process's, for a folder or journal that is not this user's.
constexpr uid_t kOtherUser = 65534;

// What a state folder that is not the user's alone holds may come from anybody: the undo applies
// none of it, with this user's rights (root's, say), and a run keeps nothing there; both say why.
TEST_F(UndoTrustTest, AStateFolderNotTheUsersAloneIsNeitherTakenBackFromNorWritten)
{
    const std::string program = StampProgram();
    if (program.empty()) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    // The rerun as another user hands over a state home whose folder root owns.
    const char* foreignHome = std::getenv("CHRONAK_FOREIGN_STATE_HOME");
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
    };
    const Case cases[] = {
        {"anybody may write in it", 0777, false},
        {"its group may write in it", 0770, false},
        {"another user owns it", 0700, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool asRoot = ::geteuid() == 0;
        if (c.otherOwner && !asRoot && foreignHome == nullptr) {
            std::printf("%s: skipped, no state folder of another user here (the rerun as another user has one)\n",
                        c.what);
            continue;
        }
        const std::string top = dir / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
        const bool givenHome = c.otherOwner && !asRoot;
        const std::string home = givenHome ? std::string(foreignHome) : top + "/state";
        const std::string folder = home + "/chronak";
        const ScopedStateHome stateHome(home);
        ChildEnvironment environment = ChildEnvironment(programEnvironment).Set("XDG_STATE_HOME", home);
        const std::string file = top + "/a";
        const std::string later = top + "/b";
        MakeFile(file, {kOld, 1}, {kOld, 2});
        MakeFile(later, {kOld, 3}, {kOld, 4});
        const std::string output = top + "/output";
        const std::string moment = "@" + std::to_string(kJune);
        // Where the test can, a run is journaled first in a folder of the user's own, which then
        // becomes another's or open to others: its journal would take the file back.
        if (!givenHome) {
            ASSERT_EQ(RunProcess({program, "-m", moment, file}, output, environment), 0) << ReadFile(output);
            ASSERT_EQ(JournalsIn(folder), 1u);
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
            if (c.otherOwner) {
                ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);
            }
        } else {
            SetTimes(file, kJune, 0, kJune, 0);
        }
        const StampedState stamped = StateOf(file);
        const std::size_t journals = JournalsIn(folder);

        const auto boxes = Undo({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ResText(IDS_UNDO_UNTRUSTED, {folder}));
        EXPECT_EQ(StateOf(file), stamped);
        ASSERT_EQ(RunProcess({program, "--undo"}, output, environment), 1) << ReadFile(output);
        EXPECT_EQ(ReadFile(output), AsTheProgramWrites(ResText(IDS_UNDO_UNTRUSTED, {folder})));
        EXPECT_EQ(StateOf(file), stamped);

        // A run goes on, keeps no journal there, and says why at its end.
        ASSERT_EQ(RunProcess({program, "-m", moment, later}, output, environment), 0) << ReadFile(output);
        EXPECT_EQ(ReadFile(output), AsTheProgramWrites(ResText(IDS_RUN_NOT_RECORDED_UNTRUSTED, {folder})));
        EXPECT_TRUE(IsStamped(later));
        EXPECT_EQ(JournalsIn(folder), journals);
    }
}

TEST_F(UndoTrustTest, AJournalOfAnotherUserInTheUsersStateFolderIsNamedAndNotTakenBack)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root gives a journal to another user; the run as root covers this";
    }
    const std::string folder = dir / "T";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    MakeFiles(folder, {"a"});
    ASSERT_FALSE(RunCommandSayingYes(folder).failure);
    const auto names = JournalNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string journal = JournalFolder() + "/" + names[0];
    ASSERT_EQ(::chown(journal.c_str(), kOtherUser, kOtherUser), 0) << std::strerror(errno);

    const auto boxes = Undo({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, UnreadableJournalText(journal));
    EXPECT_TRUE(IsStamped(folder + "/a"));
    EXPECT_EQ(UndoSayingYes(), ResText(IDS_NOTHING_TO_UNDO));
    EXPECT_TRUE(IsStamped(folder + "/a"));
}

// How many files a report says were given back.
std::size_t RestoredIn(const std::string& report)
{
    const std::regex said(R"((\d+) Dateie?n? ha(t|ben) ihre früheren Zeiten zurückerhalten)");
    std::smatch match;
    return std::regex_search(report, match, said) ? std::stoul(match[1]) : 0;
}

TEST_F(UndoTrustTest, ASecondUndoWhileOneGoesIsRefusedAndTheirCountsAddUpToWhatTheRunChanged)
{
    const std::string program = StampProgram();
    if (program.empty()) {
        GTEST_SKIP() << CHRONAK_STAMP_EXECUTABLE << " cannot be started by this user";
    }
    const std::string folder = dir / "T";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const auto before = MakeFiles(folder, {"a", "b", "c"});
    const std::string output = dir / "output";
    ASSERT_EQ(RunProcess({program, "-m", "@" + std::to_string(kJune), folder}, output, programEnvironment), 0)
        << ReadFile(output);

    const std::string firstOutput = dir / "first";
    const auto first = TracedUndo(program, firstOutput, programEnvironment);
    if (!first->started()) {
        GTEST_SKIP() << first->reason();
    }
    // The first undo stands at the time write of a file it is taking back.
    ASSERT_TRUE(first->RunTo({{SYS_utimensat}, Joined(folder, ListingOrder(folder).front())}));
    const std::string secondOutput = dir / "second";
    EXPECT_EQ(RunProcess({program, "--undo"}, secondOutput, programEnvironment), 1) << ReadFile(secondOutput);
    EXPECT_EQ(ReadFile(secondOutput), AsTheProgramWrites(ResText(IDS_UNDO_ALREADY_GOING)));
    EXPECT_EQ(first->Finish(), 0);

    EXPECT_EQ(RestoredIn(ReadFile(firstOutput)) + RestoredIn(ReadFile(secondOutput)), before.size())
        << ReadFile(firstOutput) << ReadFile(secondOutput);
    ExpectStates(folder, before);
    // Once the first is over, nothing is left to take back.
    EXPECT_EQ(RunProcess({program, "--undo"}, secondOutput, programEnvironment), 1);
    EXPECT_EQ(ReadFile(secondOutput), AsTheProgramWrites(ResText(IDS_NOTHING_TO_UNDO)));
}

// ---------------------------------------------------------------------------------------------
// FAT

TEST_F(UndoTrustTest, AnOddSecondAFatMediumStoresOneSecondEarlierIsStillTheRunsAndIsTakenBack)
{
    const MountedImage fat(MountedImage::Fat());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string folder = fat / "DCIM";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::map<std::string, StampedState> before;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        // Times FAT cannot hold as they are: what counts is what it made of them.
        before[name] = MakeFile(Joined(folder, name), {kOld + 1, 123456789}, {kOld + 3, 987654321});
    }
    ASSERT_EQ(kJune % 2, 1);
    ASSERT_FALSE(RunCommandSayingYes(folder).failure);
    for (const auto& [name, state] : before) {
        EXPECT_EQ(LStat(Joined(folder, name)).st_mtim.tv_sec, kJune - 1) << name;
    }

    EXPECT_EQ(UndoSayingYes(), Restored(3));
    ExpectStates(folder, before);
}

TEST_F(UndoTrustTest, ARunOnAFatMediumIsTakenBackAfterTheMediumWasPutInAgain)
{
    MountedImage fat(MountedImage::Fat());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string folder = fat / "DCIM";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::map<std::string, StampedState> before;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        before[name] = MakeFile(Joined(folder, name), {kOld, 0}, {kOld + 2, 0});
    }
    ASSERT_FALSE(RunCommandSayingYes(folder).failure);
    ASSERT_TRUE(fat.Remount()) << fat.reason();

    EXPECT_EQ(UndoSayingYes(), Restored(3));
    ExpectStates(folder, before);
}

TEST_F(UndoTrustTest, TimesSetFarFromTheRunsSinceAreChangedSinceWhereTheMediumHoldsThem)
{
    // tmpfs keeps any time a program sets; ext4 none beyond 2446.
    const TempDir shm("/dev/shm");
    struct statfs info {};
    if (::statfs(shm.path().c_str(), &info) != 0 || info.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "/dev/shm is no tmpfs here";
    }
    struct Case {
        const char* what;
        timespec set;
    };
    const Case cases[] = {
        {"2^41 s after the moment", {kJune + (std::int64_t{1} << 41), 0}},
        // 18446744073 s and 709551616 ns are 2^64 ns.
        {"585 years after the moment, to the nanosecond that wraps", {kJune + 18446744073LL, 709551616}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = shm / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string file = folder + "/a";
        MakeFile(file, {kOld, 0}, {kOld, 0});
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        SetTimes(file, c.set.tv_sec, c.set.tv_nsec, c.set.tv_sec, c.set.tv_nsec);
        const StampedState set = StateOf(file);
        ASSERT_EQ(set.write.tv_sec, c.set.tv_sec);

        EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n1 Datei unverändert gelassen:\n1 seit dem Lauf geändert");
        EXPECT_EQ(StateOf(file), set);
    }
}

// The run wrote whole seconds; another program later wrote half a second before the run's moment.
// Where the medium keeps every moment, that is a change of its own and stays.
TEST_F(UndoTrustTest, ATimeSetSinceTheRunWithinItsSecondButEarlierIsChangedSince)
{
    const TempDir shm("/dev/shm");
    struct statfs info {};
    std::vector<std::string> places{dir.path()};
    if (::statfs(shm.path().c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC) {
        places.push_back(shm.path());
    } else {
        std::printf("/dev/shm is no tmpfs here: %s alone\n", dir.path().c_str());
    }
    struct Case {
        const char* what;
        bool access;
        bool write;
    };
    const Case cases[] = {
        {"the last-write time", false, true},
        {"the last-access time", true, false},
        {"both", true, true},
    };
    constexpr timespec kEarlier{kJune - 1, 500000000};
    int row = 0;
    for (const std::string& place : places) {
        ASSERT_EQ(::statfs(place.c_str(), &info), 0);
        const auto type = static_cast<std::uint32_t>(info.f_type);
        if (type != EXT4_SUPER_MAGIC && type != XFS_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC && type != TMPFS_MAGIC) {
            std::printf("%s lies on a file system (type %x) that may not keep every moment\n", place.c_str(), type);
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(place + ": " + c.what);
            const std::string folder = Joined(place, "row" + std::to_string(row++));
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            const std::string file = folder + "/a";
            MakeFile(file, {kOld, 0}, {kOld, 0});
            ASSERT_FALSE(RunCommandSayingYes(folder).failure);
            ASSERT_TRUE(IsStamped(file));
            const timespec access = c.access ? kEarlier : timespec{kJune, 0};
            const timespec write = c.write ? kEarlier : timespec{kJune, 0};
            SetTimes(file, access.tv_sec, access.tv_nsec, write.tv_sec, write.tv_nsec);
            const StampedState set = StateOf(file);

            EXPECT_EQ(UndoSayingYes(), Restored(0) + "\n\n1 Datei unverändert gelassen:\n1 seit dem Lauf geändert");
            EXPECT_EQ(StateOf(file), set);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The read-back after a stamp

// Another program's times, set on a file while a traced run stands at a call on it; the run goes on
// to its end. Answers whether the run failed.
std::optional<bool> ChangedWhileHeld(const std::function<std::optional<CFileException>()>& run,
                                     const std::string& file, const std::vector<FileCall>& calls, timespec other)
{
    // An empty result means that tracing was not possible, which callers turn into a skip;
    // otherwise the child's exit code carries whether the run failed.
    TracedChild child([&] { return run() ? 1 : 0; });
    if (!child.started()) {
        return std::nullopt;
    }
    for (const FileCall& call : calls) {
        EXPECT_TRUE(child.RunTo(call)) << "the run ended first";
    }
    // The child is stopped while this happens, so the change falls between two known calls of the
    // run every time and not by chance.
    SetTimes(file, other.tv_sec, other.tv_nsec, other.tv_sec, other.tv_nsec);
    return child.Finish() != 0;
}

// On these file systems a time that differs at the read-back cannot be the medium's rounding. The
// run has to leave it alone and still end without an error.
TEST_F(UndoTrustTest, TimesAnotherProgramSetsRightAfterTheStampStayWhereTheMediumHoldsEveryMoment)
{
    struct statfs info {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &info), 0);
    // The field's type differs between platforms and may be signed; the magic number of btrfs has
    // its top bit set, so the comparison is made on unsigned 32-bit values.
    const auto type = static_cast<std::uint32_t>(info.f_type);
    if (type != EXT4_SUPER_MAGIC && type != XFS_SUPER_MAGIC && type != BTRFS_SUPER_MAGIC && type != TMPFS_MAGIC) {
        GTEST_SKIP() << dir.path() << " lies on a file system (type " << std::hex << type
                     << ") that may store another moment than the one written";
    }
    const std::string folder = dir / "T";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string file = folder + "/a";
    MakeFile(file, {kOld, 1}, {kOld, 2});
    const timespec other{kOld + 4242, 5};
    // The flag true stops the run after its time write has returned, so the other program's time
    // replaces the stamp and is not itself overwritten by it.
    const auto failed = ChangedWhileHeld([&] { return RunCommandSayingYes(folder).failure; }, file,
                                         {{{SYS_utimensat}, file, true}}, other);
    if (!failed) {
        GTEST_SKIP() << "no traced child here";
    }
    EXPECT_FALSE(*failed) << "the run took the other program's time for the medium's";
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, other.tv_sec);
    EXPECT_EQ(LStat(file).st_mtim.tv_nsec, other.tv_nsec);
}

// A moment before 1980 on a FAT medium of a driver not known as FAT's (one known is never given
// it), with another program's time set while the run stands right after the call given; that
// time has to stay.
void ChangedOnFatWhileTheRunIsHeld(const std::vector<std::vector<long>>& passed)
{
    const MountedImage fat(MountedImage::FatOfAnUnknownDriver());
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string file = fat / "a.jpg";
    MakeFile(file, {kOld, 0}, {kOld, 0});
    std::vector<FileCall> calls;
    for (const auto& numbers : passed) {
        calls.push_back({numbers, file, true});
    }
    const timespec other{kOld + 4242, 0};
    const auto failed = ChangedWhileHeld(
        [&] {
            ScriptedMessageBoxes answers({IDYES}, true);
            ScriptedFolderBrowser browser;
            browser.folder = fat.root();
            int choice = 0;
            try {
                RunFolderCommand(CTimeValue(kBefore1980), CTimeValue(kBefore1980), choice);
            } catch (const CFileException& e) {
                return std::optional<CFileException>(e);
            }
            return std::optional<CFileException>();
        },
        file, calls, other);
    if (!failed) {
        GTEST_SKIP() << "no traced child here";
    }
    EXPECT_TRUE(*failed) << "a moment before 1980 is no FAT moment";
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, other.tv_sec);
}

// The change is made after the read-back's first status read has returned, so the run has already
// seen what the medium made of the moment and can tell the new time from it.
TEST_F(UndoTrustTest, TimesAnotherProgramSetsAfterTheReadBackOnAFatMediumStay)
{
    ChangedOnFatWhileTheRunIsHeld({{SYS_utimensat}, {SYS_newfstatat, SYS_fstat}});
}

TEST_F(UndoTrustTest, TimesAnotherProgramSetsBeforeTheReadBackOnAFatMediumStay)
{
    ChangedOnFatWhileTheRunIsHeld({{SYS_utimensat}});
}

}  // namespace
}  // namespace chronak::test
