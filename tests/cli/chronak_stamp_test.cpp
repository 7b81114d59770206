// The real chronak-stamp, started as a child process without a display, on real files in
// temporary folders.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/file_time.h"
#include "platform/posix/dos_attrib.h"
#include "tests/support/moment_files.h"
#include "tests/support/moments.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_tree.h"
#include "ui/progress.h"

// Starts the built chronak-stamp as a child process and checks what it leaves behind: the exit
// code, both output streams and the times of real files. Stamp puts together environment,
// arguments and redirections, waits for the child and returns an Outcome. OldFile gives a file a
// known past, and ExpectStamped and ExpectUntouched compare it afterwards. Tests that take a run
// back hand the same state folder to several Stamp calls, because these separate processes share
// nothing else. The test whose reader goes away spawns the child itself, since it needs a pipe on
// standard output.
extern char** environ;

namespace chronak {
namespace {

using chronak::test::kOld;
using chronak::test::kJune;

struct Outcome {
    // Stays -1 when the child could not be started. No exit status has that value, so every
    // comparison with an expected code fails as well.
    int code = -1;
    std::string out;
    // Stays empty when the caller sent standard error to a device; the text must then be read from
    // that device.
    std::string err;
};

// Runs chronak-stamp with the arguments; the environment is this process's without any display,
// with the given variables set on top.
// launcher: a program and its arguments that start chronak-stamp (setpriv, prlimit).
Outcome Stamp(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra = {},
              const std::string& errorDevice = {}, const std::vector<std::string>& launcher = {})
{
    // A map holds one value per name, so setting a variable replaces an inherited one instead of
    // adding a second entry, whose winner would depend on the reader.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The first equals sign divides name and value, so a value may hold more of them: A=b=c
        // becomes A with b=c. Entries without one are dropped.
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            environment[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    // Removed before the caller's variables are applied, not after. That order lets a test put
    // DISPLAY back with a value of its own, while all others run without it, even on a developer's
    // desktop.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.erase(name);
    }
    for (const auto& [name, value] : extra) {
        environment[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) {
        envText.push_back(name + "=" + value);
    }
    // The pointers are taken only once envText is complete. Growing that vector moves its strings,
    // and a pointer into a short string's own storage would then dangle. Both vectors must outlive
    // the spawn call.
    std::vector<char*> envp;
    for (auto& text : envText) {
        envp.push_back(text.data());
    }
    // The spawn call gets no length: a null pointer marks the end of this list, and of argv below.
    envp.push_back(nullptr);

    // The launcher comes first, so argv[0] is the program that is really started and chronak-stamp
    // becomes one of its arguments. Without a launcher argv[0] is chronak-stamp itself.
    std::vector<std::string> argvText = launcher;
    argvText.push_back(CHRONAK_STAMP_EXECUTABLE);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argvText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    const test::TempDir capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child, in the order they were added. Standard input yields end
    // of file at once, so a program that waits for an answer cannot hang the test on the
    // developer's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Without a device, standard error gets a file of its own, apart from standard output, so a
    // test can tell which stream a line went to.
    if (errorDevice.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
        // The device must exist already, as there is no O_CREAT. O_NOCTTY keeps a terminal opened
        // here from becoming the child's controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 2, errorDevice.c_str(), O_WRONLY | O_NOCTTY, 0);
    }
    pid_t pid = -1;
    // Returns the error number instead of setting errno, which is why rc goes to strerror below.
    // The p variant searches PATH when argv[0] has no slash.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (rc != 0) {
        // ADD_FAILURE records the failure and goes on. The fatal ASSERT macros return without a
        // value and so cannot be used in a function that returns an Outcome.
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return outcome;
    }
    int status = 0;
    // A signal to the test process can interrupt the wait; only that case is repeated. The output
    // files are read after this loop, when the child has written all it will write.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus the signal's number, as shells report it: signal 9
    // gives 137. A crash therefore cannot pass for one of the codes 0, 1 or 2 that the tests
    // expect.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = test::ReadFile(outPath);
    if (errorDevice.empty()) {
        outcome.err = test::ReadFile(errPath);
    }
    return outcome;
}

// 100-ns units since 1601, as user.DOSATTRIB keeps a creation time.
std::uint64_t NtTime(std::int64_t unixSeconds)
{
    // The nanosecond part is zero, so the result is a multiple of 10,000,000 ticks. For kMoment it
    // is (1055766615 + 11644473600) * 10000000 = 127002402150000000.
    return FileTimeTicks(FileTimeFromUnix(unixSeconds, 0));
}

// The creation time kept where Samba reads it; none without one.
std::optional<std::int64_t> CreationTime(const std::string& path)
{
    const std::optional<std::string> stored = test::DosAttribOf(path);
    // No attribute, one that does not decode and one without a creation time all end as nullopt,
    // so callers cannot tell these three apart.
    const auto value = stored ? posix::DecodeDosAttrib(*stored) : std::nullopt;
    if (!value || !value->hasCreateTime) {
        return std::nullopt;
    }
    // The division below would silently drop a fraction of a second. This check makes a creation
    // time that is not on a whole second fail the test first.
    EXPECT_EQ(value->createTime % 10000000, 0u) << path;
    // 11644473600 is the number of seconds from 1601 to 1970. For kMoment: 12700240215 -
    // 11644473600 = 1055766615.
    return static_cast<std::int64_t>(value->createTime / 10000000) - 11644473600;
}

// A file with old times.
void OldFile(const std::string& path, mode_t mode = 0644)
{
    // The content names the file's own path, so a test can see that stamping left it alone.
    // Writing comes before SetTimes, because a write moves the modification time to the present.
    test::WriteFile(path, "content of " + path + "\n", mode);
    test::SetTimes(path, kOld, 0, kOld, 0);
}

void ExpectStamped(const std::string& path, std::int64_t moment = kJune)
{
    const struct stat status = test::LStat(path);
    EXPECT_EQ(status.st_mtim.tv_sec, moment) << path;
    EXPECT_EQ(status.st_mtim.tv_nsec, 0) << path;
    EXPECT_EQ(status.st_atim.tv_sec, moment) << path;
    EXPECT_EQ(status.st_atim.tv_nsec, 0) << path;
    EXPECT_EQ(CreationTime(path), moment) << path;
}

// Fits only files made by OldFile, which stores no creation time: a stamped creation time shows up
// as a value where none may be. It looks at whole seconds only, so tests that care about fractions
// compare them themselves.
void ExpectUntouched(const std::string& path)
{
    const struct stat status = test::LStat(path);
    EXPECT_EQ(status.st_mtim.tv_sec, kOld) << path;
    EXPECT_EQ(status.st_atim.tv_sec, kOld) << path;
    EXPECT_EQ(CreationTime(path), std::nullopt) << path;
}

TEST(ChronakStamp, ALocalDayAndTimeInBerlinSetsAllThreeTimes)
{
    const test::TempDir dir;
    OldFile(dir / "photo.jpg");
    const Outcome outcome = Stamp({"-m", "2003-06-16 14:30:15", dir / "photo.jpg"}, {{"TZ", "Europe/Berlin"}});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    ExpectStamped(dir / "photo.jpg");
    // The value Samba reads: the create time at exactly that instant.
    char buffer[512];
    const ssize_t length = ::lgetxattr((dir / "photo.jpg").c_str(), posix::kDosAttribName, buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    const auto value = posix::DecodeDosAttrib(std::string_view(buffer, static_cast<std::size_t>(length)));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->createTime, NtTime(kJune));
    EXPECT_EQ(test::ReadFile(dir / "photo.jpg"), "content of " + dir / "photo.jpg" + "\n");
}

// A count after @ is already UTC, so three zones with different offsets must all give kMoment. A
// conversion slipping in would shift the result by the zone's offset, two hours for Berlin.
TEST(ChronakStamp, ASecondCountSetsTheSameWhateverTheZone)
{
    for (const char* zone : {"Europe/Berlin", "UTC", "America/New_York"}) {
        const test::TempDir dir;
        OldFile(dir / "file");
        const Outcome outcome = Stamp({"-m", "@1055766615", dir / "file"}, {{"TZ", zone}});
        EXPECT_EQ(outcome.code, 0) << zone << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "");
        ExpectStamped(dir / "file");
    }
}

TEST(ChronakStamp, UndoTakesBackTheLastRunToTheNanosecond)
{
    const test::TempDir dir;
    const test::TempDir state;
    // The calls below share this folder. It is how the undo, a new process, finds the journal that
    // the stamping process wrote, and it keeps the user's own runs out of the test.
    const std::map<std::string, std::string> environment{{"XDG_STATE_HOME", state.path()}};
    OldFile(dir / "a");
    OldFile(dir / "b");
    // Access and write time differ in seconds and in fraction, so swapped times or times cut to
    // seconds or to 100-ns steps would show in the checks at the end.
    test::SetTimes(dir / "b", kOld + 7, 123456789, kOld + 9, 987654321);
    // The state folder is still fresh here. Having no run to take back is reported on standard
    // output but still ends with 1.
    const Outcome nothing = Stamp({"--undo"}, environment);
    EXPECT_EQ(nothing.out, "chronak-stamp: Es gibt keinen Lauf, der rückgängig gemacht werden kann.\n");
    EXPECT_EQ(nothing.code, 1);

    // An assertion, since without a stamped run everything after it would fail for a reason that
    // has nothing to do with the undo.
    ASSERT_EQ(Stamp({"-m", "@1055766615", dir / "a", dir / "b"}, environment).code, 0);
    ExpectStamped(dir / "b");
    auto inUtc = environment;
    // The run's moment is named in the zone of the process that takes it back. Under UTC kMoment
    // reads 12:30:15, whatever zone the machine is in.
    inUtc["TZ"] = "UTC0";
    const Outcome undone = Stamp({"--undo"}, inUtc);
    EXPECT_EQ(undone.code, 0) << undone.err;
    // The run it takes back is named before the report, which counts both files.
    const auto named = undone.out.find("chronak-stamp: Gesetzt auf 16.06.2003, 12:30:15 Uhr\nchronak-stamp: 2 Dateien\n");
    const auto report = undone.out.find("chronak-stamp: 2 Dateien haben ihre früheren Zeiten zurückerhalten.");
    EXPECT_NE(named, std::string::npos) << undone.out;
    EXPECT_NE(report, std::string::npos) << undone.out;
    EXPECT_LT(named, report) << undone.out;
    // Includes the creation time: the run had added one where none was, and the undo has to take
    // it away again, not just reset the other two times.
    ExpectUntouched(dir / "a");
    const struct stat b = test::LStat(dir / "b");
    EXPECT_EQ(b.st_atim.tv_sec, kOld + 7);
    EXPECT_EQ(b.st_atim.tv_nsec, 123456789);
    EXPECT_EQ(b.st_mtim.tv_sec, kOld + 9);
    EXPECT_EQ(b.st_mtim.tv_nsec, 987654321);
    EXPECT_EQ(Stamp({"--undo", dir / "a"}, environment).code, 2);  // takes no paths
}

// Only files directly in the named folder count, hidden ones among them. The files one and two
// levels down check that the run does not descend at all, not merely that it stops after one
// level.
TEST(ChronakStamp, AFolderWithoutRecursiveStampsOnlyItsOwnFiles)
{
    const test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "top").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "top/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "top/sub/deeper").c_str(), 0755), 0);
    for (const char* name : {"top/a", "top/.hidden", "top/sub/b", "top/sub/deeper/c"}) {
        OldFile(dir / name);
    }
    const Outcome outcome = Stamp({"-m", "@1055766615", dir / "top"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectStamped(dir / "top/a");
    ExpectStamped(dir / "top/.hidden");
    ExpectUntouched(dir / "top/sub/b");
    ExpectUntouched(dir / "top/sub/deeper/c");
}

TEST(ChronakStamp, AFolderWithRecursiveStampsTheWholeTree)
{
    const test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "top").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "top/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "top/sub/deeper").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "top/other").c_str(), 0755), 0);
    const std::vector<std::string> files{"top/a", "top/sub/b", "top/sub/deeper/c", "top/other/d"};
    for (const auto& name : files) {
        OldFile(dir / name);
    }
    // Lies next to the folder that is passed, not in it, and so shows that the run does not climb
    // out of its starting point.
    OldFile(dir / "beside");
    const Outcome outcome = Stamp({"-r", "-y", "-v", "-m", "@1055766615", dir / "top"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    for (const auto& name : files) {
        ExpectStamped(dir / name);
        // The search includes the line break, so the name has to end its line; further text after
        // the name would fail.
        EXPECT_NE(outcome.out.find(name + "\n"), std::string::npos) << outcome.out;
    }
    ExpectUntouched(dir / "beside");
    // -v: one line per stamped file.
    EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 4) << outcome.out;
}

// The locked file stands between two ordinary ones, which separates three rules: files before the
// refusal keep their new times, the refused one changes in nothing, and the run does not go on to
// those after it.
TEST(ChronakStamp, AReadOnlyFileEndsTheRunWithTheGermanText)
{
    // Read-only is refused for root as well.
    const test::TempDir dir;
    OldFile(dir / "first");
    OldFile(dir / "locked", 0444);
    OldFile(dir / "later");
    const Outcome outcome = Stamp({"-v", "-m", "@1055766615", dir / "first", dir / "locked", dir / "later"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("Zugriff auf eine unbenannte Datei wurde verwehrt."), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(dir / "locked"), std::string::npos) << outcome.err;
    // Compared whole: -v names a file once it is stamped, so neither the refused file nor the one
    // after it may appear.
    EXPECT_EQ(outcome.out, dir / "first" + "\n");
    ExpectStamped(dir / "first");
    ExpectUntouched(dir / "locked");
    // The mask strips the file type and leaves the permission bits. They must still be 0444, since
    // making the file writable for a moment and leaving it so would be a change too.
    EXPECT_EQ(test::LStat(dir / "locked").st_mode & 07777, 0444u);
    ExpectUntouched(dir / "later");
}

// Unlike a refused file, a path that does not exist does not stop the run: the file after it is
// stamped and the exit code stays 0.
TEST(ChronakStamp, AMissingFileIsPassedOver)
{
    const test::TempDir dir;
    OldFile(dir / "there");
    const Outcome outcome = Stamp({"-m", "@1055766615", dir / "gone", dir / "there"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.err, "");
    ExpectStamped(dir / "there");
}

// The same tree as the dialog meets it: chronak-stamp names each place it cannot reach on
// standard error, counts them at the end and exits 1; everything else is stamped.
TEST(ChronakStamp, ATreeWithUnreachablePlacesIsNamedPlaceByPlaceAndExitsOne)
{
    const test::TempDir dir;
    const test::TempDir state;
    const test::UnreachableTree tree(dir.path(), kOld);
    std::vector<std::string> launcher;
    if (::geteuid() == 0) {
        // Root lists every folder: the run is made as a user who may not.
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "setpriv is missing: no way to run as an unprivileged user";
        }
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(state.path().c_str(), 0777), 0);
        tree.GiveTo(65534, 65534);
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    tree.CloseFolder();
    const std::uint64_t stamped = tree.reachable().size() + tree.chainFilesReachable();
    // A dry run first: it names and counts the same, says the files would be stamped, and touches
    // nothing.
    struct Pass {
        bool dryRun;
        const char* counted;
        std::int64_t written;
    };
    for (const Pass& pass : {Pass{true, " Dateien würden gestempelt.\n", kOld},
                             Pass{false, " Dateien wurden gestempelt.\n", kJune}}) {
        SCOPED_TRACE(pass.dryRun ? "-n" : "run");
        std::vector<std::string> arguments{"-r", "-m", "@1055766615", dir.path()};
        if (pass.dryRun) {
            arguments.insert(arguments.begin(), "-n");
        }
        const Outcome outcome = Stamp(arguments, {{"XDG_STATE_HOME", state.path()}}, {}, launcher);
        EXPECT_EQ(outcome.code, 1) << outcome.err;
        for (const std::string& place : {tree.closedFolder(), tree.tooLongFile(), tree.firstChainFolderBeyondLimit()}) {
            EXPECT_NE(outcome.err.find("chronak-stamp: nicht erreichbar: " + place + "\n"), std::string::npos)
                << place.size() << "\n" << outcome.err.substr(0, 300);
        }
        EXPECT_TRUE(outcome.err.ends_with("chronak-stamp: " + GermanNumber(stamped) + pass.counted +
                                          "chronak-stamp: Nicht erreichbar waren 2 Verzeichnisse und 1 Datei.\n"))
            << outcome.err.substr(outcome.err.size() > 300 ? outcome.err.size() - 300 : 0);
        for (const auto& path : tree.reachable()) {
            EXPECT_EQ(test::LStat(path).st_mtim.tv_sec, pass.written) << path;
        }
    }
    for (const std::int64_t time : tree.UnreachableWriteTimes()) {
        EXPECT_EQ(time, kOld);
    }
}

// A soft open-file limit far below the depth of the tree is raised to the hard one, as the dialog
// does, instead of ending the run.
TEST(ChronakStamp, ATreeDeeperThanTheSoftOpenFileLimitIsStampedWhole)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0) {
        GTEST_SKIP() << "prlimit is missing: no way to start with a low soft limit";
    }
    const test::TempDir dir;
    const test::TempDir state;
    std::string level = dir.path();
    std::vector<std::string> files;
    for (int depth = 0; depth < 300; ++depth) {
        level += "/d";
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        files.push_back(level + "/f");
        OldFile(files.back());
    }
    const Outcome outcome = Stamp({"-r", "-m", "@1055766615", dir.path()}, {{"XDG_STATE_HOME", state.path()}}, {},
                                  {"/usr/bin/prlimit", "--nofile=64:4096"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    for (const auto& file : files) {
        EXPECT_EQ(test::LStat(file).st_mtim.tv_sec, kJune) << file;
    }
}

// A reader of -v that goes away (head -1) ends the run after the file in hand, with exit 1 and a
// word on standard error; every file has all of the moment or none of it.
TEST(ChronakStamp, AReaderOfVerboseThatGoesAwayStopsTheRunAfterTheFileInHand)
{
    const test::TempDir dir;
    const test::TempDir state;
    // More names than a pipe holds, so that the run must meet the closed end.
    std::vector<std::string> files;
    for (int i = 0; i < 3000; ++i) {
        files.push_back(dir / ("a-name-long-enough-to-fill-the-pipe-quickly-" + std::to_string(i)));
        OldFile(files.back());
    }
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string errPath = state / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argvText{CHRONAK_STAMP_EXECUTABLE, "-v", "-m", "@1055766615", dir.path()};
    std::vector<char*> argv;
    for (auto& text : argvText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const std::string stateVariable = "XDG_STATE_HOME=" + state.path();
    char* envp[] = {const_cast<char*>(stateVariable.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // Like head -1: one line, then the reading end is closed.
    std::string firstLine;
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1 && byte != '\n') {
        firstLine += byte;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = test::ReadFile(errPath);
    EXPECT_NE(err.find("chronak-stamp: Die Ausgabe wird nicht mehr gelesen: "), std::string::npos) << err;
    EXPECT_NE(std::find(files.begin(), files.end(), firstLine), files.end()) << firstLine;
    std::size_t stamped = 0;
    for (const auto& file : files) {
        const struct stat st = test::LStat(file);
        const bool all = st.st_mtim.tv_sec == kJune && st.st_atim.tv_sec == kJune;
        EXPECT_TRUE(all || (st.st_mtim.tv_sec == kOld && st.st_atim.tv_sec == kOld)) << file;
        stamped += all ? 1 : 0;
    }
    EXPECT_GE(stamped, 1u);
    EXPECT_LT(stamped, files.size());
    EXPECT_NE(err.find(GermanNumber(stamped) + (stamped == 1 ? " Datei wurde" : " Dateien wurden") + " gestempelt."),
              std::string::npos)
        << err;
}

// A moment is judged before the first file, so each case must leave the file and the one inside
// the folder as they were. Both kinds of refusal exit with 2; only the text differs.
TEST(ChronakStamp, ABadMomentTouchesNothing)
{
    const test::TempDir dir;
    OldFile(dir / "file");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    OldFile(dir / "folder/inner");
    struct Case {
        const char* moment;
        bool outOfRange;  // refused with the dialog's own text
    };
    // Berlin is one hour ahead of UTC in January 1970: 00:30:00 there is second -1800 and 01:00:00
    // is second 0, both refused. At the other end 2147483648 is one more than a signed 32-bit
    // count holds.
    for (const Case& c : {Case{"gestern", false}, Case{"2003-13-01 00:00:00", false},
                          Case{"2003-02-30 12:00:00", false}, Case{"2100-02-29 12:00:00", false},
                          Case{"@abc", false}, Case{"@-1", false},
                          Case{"", false}, Case{"2040-01-01 00:00:00", true},
                          Case{"1969-12-31 23:59:59", true}, Case{"1970-01-01 00:30:00", true},
                          Case{"1970-01-01 01:00:00", true}, Case{"@0", true}, Case{"@2147483648", true}}) {
        const Outcome outcome =
            Stamp({"-r", "-m", c.moment, dir / "file", dir / "folder"}, {{"TZ", "Europe/Berlin"}});
        EXPECT_EQ(outcome.code, 2) << c.moment;
        EXPECT_EQ(outcome.out, "") << c.moment;
        if (c.outOfRange) {
            EXPECT_NE(outcome.err.find("Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern."),
                      std::string::npos)
                << c.moment << ": " << outcome.err;
        } else {
            EXPECT_NE(outcome.err.find("Aufruf: chronak-stamp"), std::string::npos) << c.moment << ": " << outcome.err;
        }
    }
    // One check after the loop covers every case, since a change made by any of them would still
    // be there.
    ExpectUntouched(dir / "file");
    ExpectUntouched(dir / "folder/inner");
}

// Watches two files: one never stamped, which a stray stamping would change, and one stamped
// beforehand, which a stray undo would change.
TEST(ChronakStamp, AUsageErrorTouchesNothing)
{
    const test::TempDir dir;
    OldFile(dir / "file");
    // A run that --undo could take back: a usage error leaves it stamped.
    const test::TempDir state;
    // Also given to the wrong command lines, so that an --undo accepted by mistake would really
    // find the run and give itself away.
    const std::map<std::string, std::string> environment{{"XDG_STATE_HOME", state.path()}};
    OldFile(dir / "stamped");
    ASSERT_EQ(Stamp({"-m", "@1055766615", dir / "stamped"}, environment).code, 0);
    ExpectStamped(dir / "stamped");
    const std::vector<std::vector<std::string>> cases{
        {"-x", "-m", "@1055766615", dir / "file"},
        {"--frob", "-m", "@1055766615", dir / "file"},
        {dir / "file"},                                      // no moment
        {"-m", "@1055766615"},                               // no path
        {dir / "file", "-m"},                                // -m without a value
        {"-m", "@1055766615", "-m", "@1", dir / "file"},     // two moments
        {},
        {"--undo", "-m", "@1000000000"},                     // --undo with a moment
        {"-m", "@1000000000", "--undo"},
        {"--undo", dir / "stamped"},                         // --undo with a path
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = Stamp(arguments, environment);
        EXPECT_EQ(outcome.code, 2) << outcome.out;
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("Aufruf: chronak-stamp"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
    }
    ExpectUntouched(dir / "file");
    ExpectStamped(dir / "stamped");
}

// A reference names whose times every file takes: a file. A folder, a FIFO, a socket, a device,
// and a link to any of them, are usage errors that name the reference; nothing is touched, and
// nothing waits on the FIFO.
TEST(ChronakStamp, AReferenceThatIsNoRegularFileIsAUsageError)
{
    const test::TempDir dir;
    const test::TempDir state;
    const std::map<std::string, std::string> environment{{"XDG_STATE_HOME", state.path()}};
    OldFile(dir / "file");
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const test::BoundSocket socket(dir / "socket");
    ASSERT_EQ(::symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (dir / "link-to-folder").c_str()), 0);
    for (const std::string& reference : {dir / "folder", dir / "fifo", dir / "socket", std::string("/dev/null"),
                                         dir / "link-to-fifo", dir / "link-to-folder"}) {
        const Outcome outcome = Stamp({"--reference", reference, dir / "file"}, environment);
        EXPECT_EQ(outcome.code, 2) << reference;
        EXPECT_EQ(outcome.out, "") << reference;
        EXPECT_EQ(outcome.err, "chronak-stamp: „" + reference +
                                   "“ ist keine reguläre Datei und kann nicht als Referenzdatei dienen. Es wurde "
                                   "nichts geändert.\n")
            << reference;
        ExpectUntouched(dir / "file");
    }
    EXPECT_FALSE(std::filesystem::exists(state / "chronak") && !std::filesystem::is_empty(state / "chronak"));
}

// A link given as the reference is followed, as touch -r follows it: the files take the times of
// the file it leads to, to the nanosecond, not the link's own.
TEST(ChronakStamp, AReferenceGivenAsALinkLendsTheTimesOfTheFileItLeadsTo)
{
    const test::TempDir dir;
    const test::TempDir state;
    OldFile(dir / "original");
    test::SetTimes(dir / "original", kOld + 5, 123456789, kOld + 9, 987654321);
    ASSERT_EQ(::symlink("original", (dir / "link").c_str()), 0);
    test::SetTimes(dir / "link", kJune, 1, kJune, 2);
    OldFile(dir / "copy");
    const Outcome outcome =
        Stamp({"--reference", dir / "link", "--times", "m,a", dir / "copy"}, {{"XDG_STATE_HOME", state.path()}});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const struct stat copy = test::LStat(dir / "copy");
    EXPECT_EQ(copy.st_atim.tv_sec, kOld + 5);
    EXPECT_EQ(copy.st_atim.tv_nsec, 123456789);
    EXPECT_EQ(copy.st_mtim.tv_sec, kOld + 9);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 987654321);
}

// A reference whose chosen time cannot be stored is refused before any file, once, naming the
// reference, which time and its value; a time of it that is not chosen is no hindrance.
TEST(ChronakStamp, AReferenceWithAChosenTimeOutsideTheSpanIsRefusedUpFront)
{
    // Only tmpfs and its kind hold a time before 1601.
    const auto tmpfs = test::TmpfsRoot();
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold a time before 1601";
    }
    const test::TempDir dir(*tmpfs);
    const test::TempDir state;
    const std::map<std::string, std::string> environment{{"XDG_STATE_HOME", state.path()}};
    // Created at the first tick of a file time, 1601-01-01 00:00:00 UTC, as a Samba share may
    // say; written and read in the span.
    OldFile(dir / "born-1601");
    const std::string born = posix::EncodeDosAttribV4(posix::kDosInfoCreateTime, 0, 0, 1);
    ASSERT_EQ(::lsetxattr((dir / "born-1601").c_str(), posix::kDosAttribName, born.data(), born.size(), 0), 0)
        << std::strerror(errno);
    test::SetTimes(dir / "born-1601", kOld + 3, 0, kOld + 3, 0);
    // Written at 1600-12-31 23:59:59 UTC.
    OldFile(dir / "written-1600");
    test::SetTimes(dir / "written-1600", kOld + 3, 0, -11644473601, 0);
    const auto refusal = [&](const std::string& reference, const char* time, const char* value) {
        return "chronak-stamp: Die Zeit „" + std::string(time) + "“ der Referenzdatei „" + reference + "“ (" +
               value +
               " UTC) lässt sich nicht als Zeitstempel speichern: Speicherbar sind Zeitpunkte vom 01.01.1601, "
               "00:00:01 Uhr bis zum 14.09.30828, 02:48:04 Uhr (UTC). Es wurde nichts geändert.\n";
    };
    struct Case {
        std::string reference;
        std::vector<std::string> times;  // the --times option, if any
        std::string err;                 // empty: the files are stamped
    };
    const Case cases[] = {
        {dir / "born-1601", {}, refusal(dir / "born-1601", "Erstellt", "01.01.1601, 00:00:00 Uhr")},
        {dir / "born-1601", {"--times", "a,c"}, refusal(dir / "born-1601", "Erstellt", "01.01.1601, 00:00:00 Uhr")},
        {dir / "born-1601", {"--times", "m,a"}, ""},
        {dir / "written-1600", {"--times", "m"}, refusal(dir / "written-1600", "Geändert", "31.12.1600, 23:59:59 Uhr")},
        {dir / "written-1600", {"--times", "a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference + (c.times.empty() ? "" : " " + c.times[1]));
        const test::TempDir files;
        OldFile(files / "a");
        OldFile(files / "b");
        std::vector<std::string> arguments{"--reference", c.reference};
        arguments.insert(arguments.end(), c.times.begin(), c.times.end());
        arguments.insert(arguments.end(), {files / "a", files / "b"});
        const Outcome outcome = Stamp(arguments, environment);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
        if (c.err.empty()) {
            EXPECT_EQ(outcome.code, 0);
            EXPECT_EQ(test::LStat(files / "a").st_atim.tv_sec, kOld + 3);
            EXPECT_EQ(test::LStat(files / "b").st_atim.tv_sec, kOld + 3);
        } else {
            EXPECT_EQ(outcome.code, 2);
            ExpectUntouched(files / "a");
            ExpectUntouched(files / "b");
        }
    }
}

// What a file holds of its times, to the nanosecond, and its creation record.
struct HeldTimes {
    timespec access;
    timespec write;
    std::optional<std::string> creation;

    bool operator==(const HeldTimes& other) const
    {
        return access.tv_sec == other.access.tv_sec && access.tv_nsec == other.access.tv_nsec &&
               write.tv_sec == other.write.tv_sec && write.tv_nsec == other.write.tv_nsec &&
               creation == other.creation;
    }
};

HeldTimes HeldBy(const std::string& path)
{
    const struct stat status = test::LStat(path);
    return {status.st_atim, status.st_mtim, test::DosAttribOf(path)};
}

// A folder with one file of each source, made here, and a state folder of its own, in Berlin.
class SourcesStamp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = test::MomentFileSet::MissingTool(); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        set.emplace(dir.path());
    }

    const test::TempDir dir;
    const test::TempDir state;
    std::optional<test::MomentFileSet> set;
    const std::map<std::string, std::string> environment{{"XDG_STATE_HOME", state.path()}, {"TZ", "Europe/Berlin"}};
};

// --from-photo on one file of each source, made here: -n names the source of every file's plan
// and counts them by source, the run gives each its moment and -v names the source again, and
// --undo gives every file back its times to the nanosecond.
TEST_F(SourcesStamp, EachFileTakesItsMomentFromTheFirstSourceThatHasOneAndTheLinesNameIt)
{
    std::map<std::string, HeldTimes> before;
    for (const test::MomentFile& file : set->Files()) {
        before[file.name] = HeldBy(dir / file.name);
    }
    const std::string counted = "8 Dateien %1 gestempelt: 2 nach den Metadaten, 2 nach dem Video, 1 nach der "
                                "Begleitdatei und 3 nach dem Dateinamen.\n"
                                "chronak-stamp: 3 Dateien ohne Aufnahmedatum wurden übergangen.\n";
    const auto countedAs = [&counted](const std::string& verb) {
        std::string text = counted;
        return "chronak-stamp: " + text.replace(text.find("%1"), 2, verb);
    };

    const Outcome planned =
        Stamp({"-n", "--from-photo", "--times", "m", "--day-time", test::MomentFileSet::kDayTime, dir.path()},
              environment);
    EXPECT_EQ(planned.code, 0) << planned.err;
    EXPECT_EQ(planned.err, countedAs("würden"));
    for (const test::MomentFile& file : set->Files()) {
        SCOPED_TRACE(file.name);
        const std::string line = file.source.empty() ? dir / file.name + ": kein Aufnahmedatum\n"
                                                     : " (Quelle: " + file.source + ")\n";
        const auto at = planned.out.find(dir / file.name + ": ");
        ASSERT_NE(at, std::string::npos) << planned.out;
        EXPECT_EQ(planned.out.compare(planned.out.find('\n', at) + 1 - line.size(), line.size(), line), 0)
            << planned.out;
        EXPECT_EQ(HeldBy(dir / file.name), before[file.name]) << "a dry run changed it";
    }

    const Outcome run =
        Stamp({"-v", "--from-photo", "--day-time", test::MomentFileSet::kDayTime, dir.path()}, environment);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, countedAs("wurden"));
    for (const test::MomentFile& file : set->Files()) {
        SCOPED_TRACE(file.name);
        const HeldTimes after = HeldBy(dir / file.name);
        if (file.source.empty()) {
            EXPECT_EQ(after, before[file.name]);
            EXPECT_EQ(run.out.find(dir / file.name + " "), std::string::npos) << run.out;
            continue;
        }
        EXPECT_NE(run.out.find(dir / file.name + " (Quelle: " + file.source + ")\n"), std::string::npos) << run.out;
        EXPECT_EQ(after.write.tv_sec, file.moment);
        EXPECT_EQ(after.write.tv_nsec, file.nanos);
        EXPECT_EQ(after.access.tv_sec, file.moment);
        EXPECT_EQ(after.access.tv_nsec, file.nanos);
        const std::optional<std::string> record = after.creation;
        const auto value = record ? posix::DecodeDosAttrib(*record) : std::nullopt;
        ASSERT_TRUE(value && value->hasCreateTime);
        EXPECT_EQ(value->createTime, NtTime(file.moment) + static_cast<std::uint64_t>(file.nanos / 100));
    }

    const Outcome undone = Stamp({"--undo"}, environment);
    EXPECT_EQ(undone.code, 0) << undone.err;
    EXPECT_NE(undone.out.find("chronak-stamp: 8 Dateien haben ihre früheren Zeiten zurückerhalten."), std::string::npos)
        << undone.out;
    for (const test::MomentFile& file : set->Files()) {
        EXPECT_EQ(HeldBy(dir / file.name), before[file.name]) << file.name << " not taken back";
    }
}

// Where two sources disagree the order decides; a movie's header read as the camera's local time,
// a pattern of the user's own with the time of day given for its day; and what cannot be read
// as the options of the mode is a usage error that touches nothing.
TEST_F(SourcesStamp, TheOrderOfTheSourcesDecidesAndTheirOptionsAreChecked)
{
    OldFile(dir / "scan 15.06.2023.png");
    const std::string named = dir / "IMG_20230615_143015.jpg";
    struct Case {
        std::vector<std::string> options;
        std::string file;
        std::int64_t moment;
        std::string source;
    };
    const Case cases[] = {
        {{}, named, 1563089405, "Metadaten"},
        {{"--sources", "name,meta"}, named, 1686832215, "Dateiname"},
        {{"--sources=meta,name"}, named, 1563089405, "Metadaten"},
        {{"--sources", "name"}, dir / "clip.mp4", kOld + 7, ""},
        {{"--camera-local-time"}, dir / "clip.mp4", 1686832215 - 7200, "Video"},
        {{"--name-pattern", "scan TT.MM.JJJJ*", "--day-time", "08:00:00"}, dir / "scan 15.06.2023.png", 1686808800,
         "Dateiname"},
        {{"--day-time", "20:15:00"}, dir / "IMG-20230615-WA0001.jpg", 1686852900, "Dateiname"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.front());
        std::vector<std::string> arguments = {"-v", "--from-photo"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(c.file);
        const Outcome outcome = Stamp(arguments, environment);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.source.empty() ? "" : c.file + " (Quelle: " + c.source + ")\n");
        EXPECT_EQ(test::LStat(c.file).st_mtim.tv_sec, c.moment);
        EXPECT_EQ(Stamp({"--undo"}, environment).code, c.source.empty() ? 1 : 0);
    }

    struct Refused {
        std::vector<std::string> options;
        std::string said;
    };
    const Refused refused[] = {
        {{"--from-photo", "--sources", "meta,meta"}, "chronak-stamp: ungültige Quellen „meta,meta“"},
        {{"--from-photo", "--sources", "exif"}, "chronak-stamp: ungültige Quellen „exif“"},
        {{"--from-photo", "--sources", ""}, "chronak-stamp: ungültige Quellen „“"},
        {{"--from-photo", "--day-time", "25:00:00"}, "chronak-stamp: ungültige Uhrzeit „25:00:00“"},
        {{"--from-photo", "--day-time", "+1:00:00"}, "chronak-stamp: ungültige Uhrzeit „+1:00:00“"},
        {{"--sources", "name", "-m", "@1055766615"}, "chronak-stamp: --sources gilt nur mit --from-photo"},
        {{"--from-photo", "--camera-local-time", "--camera-local-time"},
         "chronak-stamp: --camera-local-time ist mehr als einmal angegeben"},
        {{"--from-photo", "--name-pattern", "bild_*"},
         "chronak-stamp: Das Namensmuster „bild_*“ lässt sich nicht verwenden: Das Jahr (JJJJ) fehlt."},
    };
    const HeldTimes before = HeldBy(named);
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.said);
        std::vector<std::string> arguments = r.options;
        arguments.push_back(named);
        const Outcome outcome = Stamp(arguments, environment);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.err.rfind(r.said, 0), 0u) << outcome.err;
        EXPECT_EQ(HeldBy(named), before);
    }
}

TEST(ChronakStamp, HelpAndVersion)
{
    Outcome outcome = Stamp({"--help"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.out.find("Aufruf: chronak-stamp"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Unterverzeichnisse mit einbeziehen"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "");
    outcome = Stamp({"--version"});
    EXPECT_EQ(outcome.code, 0);
    // The version macro has to be a string literal, as the compiler joins it with its neighbours.
    // The whole output is compared, so the line stands alone.
    EXPECT_EQ(outcome.out, "chronak-stamp (Chronak) " CHRONAK_VERSION "\n");
}

TEST(ChronakStamp, WorksWithADisplayThatIsNotThere)
{
    const test::TempDir dir;
    OldFile(dir / "file");
    // These variables reach the child because Stamp sets the caller's values after removing the
    // inherited ones. A program that tried to connect to either display would fail or complain.
    const Outcome outcome = Stamp({"-m", "@1055766615", dir / "file"}, {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", "nowhere-0"}});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectStamped(dir / "file");
}

TEST(ChronakStamp, AShortRunOnATerminalShowsNoProgressLine)
{
    // Opens the controlling side of a pseudo-terminal, where the test reads what the child writes
    // to the other side. O_CLOEXEC keeps this descriptor out of the child.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The other side can be opened only after grantpt and unlockpt. A machine without
    // pseudo-terminals skips the test instead of failing it.
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    // ptsname returns a pointer into storage that a later call may overwrite, so the name is
    // copied at once.
    const std::string device = ::ptsname(terminal);
    const test::TempDir dir;
    OldFile(dir / "file");
    const Outcome outcome = Stamp({"-m", "@1055766615", dir / "file"}, {}, device);
    EXPECT_EQ(outcome.code, 0);
    ExpectStamped(dir / "file");
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char buffer[256];
    // The descriptor has just been made non-blocking. With nothing written the read returns at
    // once with -1 or 0, where a blocking one could wait for ever.
    const ssize_t shown = ::read(terminal, buffer, sizeof buffer);
    // The message is built from at most what was read: a result of -1 is raised to 0 before it
    // becomes an unsigned length.
    EXPECT_LE(shown, 0) << std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(shown, 0)));
    // What the program does write there arrives (so the silence above is real).
    EXPECT_EQ(Stamp({"-x"}, {}, device).code, 2);
    std::string usage;
    // Output may arrive in pieces or a little late, so up to 50 reads are made with 10 ms after
    // each one that brings nothing: about half a second at worst.
    for (int attempt = 0; attempt < 50 && usage.find("Aufruf") == std::string::npos; ++attempt) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            usage.append(buffer, static_cast<std::size_t>(got));
        } else {
            ::usleep(10000);
        }
    }
    EXPECT_NE(usage.find("Aufruf: chronak-stamp"), std::string::npos) << usage;
    ::close(terminal);
}

// Asks the dynamic loader's view of the finished program, so a library that comes in through
// another one is found as well.
TEST(ChronakStamp, LinksNoQtLibrary)
{
    const test::TempDir dir;
    const std::string listing = dir / "ldd.out";
    ASSERT_EQ(test::RunProcess({"ldd", CHRONAK_STAMP_EXECUTABLE}, listing), 0);
    const std::string libraries = test::ReadFile(listing);
    // Shows that the listing is genuine. Without this, an empty or failed listing would pass all
    // the checks for missing names below.
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libxcb"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libwayland"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace chronak
