// The journal of a run and the undo of the last run, on real trees with the folder and file
// commands, runs killed midway, journals that cannot be written, links and a FAT medium.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "res/string_table.h"
#include "platform/api/state_storage.h"
#include "platform/posix/dos_attrib.h"
#include "stamp/run_journal.h"
#include "stamp/run_history.h"
#include "stamp/undo.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"
#include "tests/support/mounted_image.h"

namespace chronak::test {
namespace {

using faults::FsOp;

constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 100;

// What a file had before the run: distinct times, nanoseconds included, and now and then a value.
struct Before {
    timespec access;
    timespec write;
    std::optional<std::string> dosAttrib;
};

// The storage in force, whose files take count lines and then no more, as a disk that runs full.
class FillingStorage final : public ForwardingStateStorage {
public:
    explicit FillingStorage(int room) : ForwardingStateStorage(StateStorage()), m_room(room) {}
    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override
    {
        struct Filling final : IAppendOnlyFile {
            std::unique_ptr<IAppendOnlyFile> inner;
            int room;
            bool Append(std::string_view bytes) override { return room-- > 0 && inner->Append(bytes); }
        };
        auto file = std::make_unique<Filling>();
        file->inner = m_inner.Create(path);
        file->room = m_room;
        return file->inner ? std::move(file) : nullptr;
    }

private:
    int m_room;
};

// The two ways a run goes unrecorded: with no state folder its journal is kept nowhere; on a
// disk that takes no line it is left behind as incomplete.
struct Unrecorded {
    const char* why;
    bool noStateFolder;
};
constexpr Unrecorded kUnrecordedRuns[] = {
    {"no state folder", true},
    {"the disk is full", false},
};

class UndoTest : public UndoWalkTest {
protected:
    std::string root = dir / "tree";
    std::map<std::string, Before> before;

    // Whether this file system keeps user attributes; the attribute cases need it.
    bool TakesUserAttributes()
    {
        const std::string probe = dir / "probe";
        WriteFile(probe, "");
        const bool ok = ::setxattr(probe.c_str(), "user.chronak-probe", "1", 1, 0) == 0;
        ::unlink(probe.c_str());
        return ok;
    }

    void MakeOldTree()
    {
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        const bool attributes = TakesUserAttributes();
        if (!attributes) {
            std::printf("no user attributes on %s: the tree has no user.DOSATTRIB values\n", dir.path().c_str());
        }
        int n = 0;
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = root + "/folder" + std::to_string(f);
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            for (int i = 0; i < kFilesPerFolder; ++i, ++n) {
                const std::string file = folder + "/file " + std::to_string(i) + (i % 7 == 0 ? "%\n.jpg" : ".jpg");
                WriteFile(file, "x");
                Before old{{kOld + n, (n * 7919L + 1) % 1000000000L}, {kOld - 86400 + 3 * n, (n * 104729L + 3) % 1000000000L}, {}};
                if (attributes && n % 97 == 0) {
                    old.dosAttrib = posix::EncodeDosAttribV4(posix::kDosInfoAttrib | posix::kDosInfoCreateTime, 0x20,
                                                            0, 116444736000000000ULL + static_cast<unsigned>(n));
                } else if (attributes && n % 331 == 5) {
                    old.dosAttrib = std::string("not\0ours", 8);  // a value nobody can read is kept as it is
                }
                if (old.dosAttrib) {
                    ASSERT_EQ(::lsetxattr(file.c_str(), posix::kDosAttribName, old.dosAttrib->data(),
                                          old.dosAttrib->size(), 0), 0) << std::strerror(errno);
                }
                SetTimes(file, old.access.tv_sec, old.access.tv_nsec, old.write.tv_sec, old.write.tv_nsec);
                before[file] = old;
            }
        }
    }

    static bool HasOldState(const std::string& path, const Before& old)
    {
        const struct stat st = LStat(path);
        return st.st_atim.tv_sec == old.access.tv_sec && st.st_atim.tv_nsec == old.access.tv_nsec &&
               st.st_mtim.tv_sec == old.write.tv_sec && st.st_mtim.tv_nsec == old.write.tv_nsec &&
               DosAttribOf(path) == old.dosAttrib;
    }

    // The undo command with scripted answers; the boxes it showed.

    // The folder command over folder with its journal kept nowhere, as how says; every file in
    // folder is stamped all the same.
    void RunUnrecorded(const Unrecorded& how, const std::string& folder)
    {
        std::optional<ScopedStateHome> elsewhere;
        FillingStorage full(0);
        std::optional<ScopedStateStorage> storage;
        if (how.noStateFolder) {
            WriteFile(dir / "not a folder", "");
            elsewhere.emplace(dir / "not a folder/state");
        } else {
            storage.emplace(full);
        }
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        ::unlink((dir / "not a folder").c_str());
    }

    // The folder command over root in a child process that stops for good before the first call
    // for which stopHere says so, and is killed there with SIGKILL.
    void RunKilledBefore(const std::function<bool(FsOp)>& stopHere)
    {
        const pid_t child = RunStoppedBefore(root, stopHere);
        ASSERT_GT(child, 0) << "the run ended without reaching the stop";
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // After a killed run over the old tree: changed files were changed, every one of them is in
    // the journal, every other file is as it was, and the undo gives every file its old state
    // back, counting the changed ones.
    void ExpectTheKilledRunTakenBack(std::size_t changedBeforeKill)
    {
        std::set<std::string> changed;
        for (const auto& [path, old] : before) {
            if (IsStamped(path)) {
                changed.insert(path);
            } else {
                EXPECT_TRUE(HasOldState(path, old)) << path;
            }
        }
        EXPECT_EQ(changed.size(), changedBeforeKill);
        const auto last = history.LastRun();
        ASSERT_TRUE(last);
        const auto run = ParseJournal(ReadFile(last->file));
        ASSERT_TRUE(run);
        std::set<std::string> journaled;
        for (const auto& entry : run->entries) {
            journaled.insert(entry.path);
        }
        for (const auto& path : changed) {
            EXPECT_EQ(journaled.count(path), 1u) << path << " was changed but is not in the journal";
        }
        const auto boxes = Undo();
        ASSERT_EQ(boxes.size(), 2u);
        // A file whose line was written but whose times never changed does not count as given back.
        EXPECT_EQ(boxes[1].text.find(std::to_string(changed.size()) + " Dateien haben"), 0u) << boxes[1].text;
        for (const auto& [path, old] : before) {
            EXPECT_TRUE(HasOldState(path, old)) << path;
        }
    }

};

TEST_F(UndoTest, AThousandFilesGetTheirTimesAndAttributeBackExceptOneTouchedAndOneDeleted)
{
    MakeOldTree();
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    for (const auto& [path, old] : before) {
        ASSERT_TRUE(IsStamped(path)) << path;
    }
    const auto names = JournalNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("run-") && names[0].ends_with(".journal")) << names[0];

    const std::string touched = root + "/folder3/file 5.jpg";
    const std::string deleted = root + "/folder7/file 0%\n.jpg";
    const std::string refused = root + "/folder9/file 99.jpg";
    SetTimes(touched, kOld + 77, 0, kOld + 77, 0);
    ASSERT_EQ(::unlink(deleted.c_str()), 0);
    // The undo walks the journal backwards: the last file of the run is the first it restores.
    fs.beforeCall = [&](FsOp op, const std::string& path) {
        if (op == FsOp::RestoreSavedTimes && path == refused) {
            fs.FailAt(FsOp::RestoreSavedTimes, 1, ERROR_ACCESS_DENIED);
        }
    };
    const auto boxes = Undo();
    fs.beforeCall = nullptr;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Soll der letzte Lauf rückgängig gemacht werden ?"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Gesetzt auf 16.06.2003, 14:30:15 Uhr"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("\n1.000 Dateien\n"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[1].text,
              "997 Dateien haben ihre früheren Zeiten zurückerhalten.\n\n"
              "3 Dateien unverändert gelassen:\n1 seit dem Lauf geändert\n1 nicht mehr vorhanden\n1 Zugriff verweigert"
              "\n\n2 Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.");
    for (const auto& [path, old] : before) {
        if (path == deleted) {
            continue;
        }
        if (path == touched) {
            EXPECT_EQ(LStat(path).st_mtim.tv_sec, kOld + 77);
        } else if (path == refused) {
            EXPECT_TRUE(IsStamped(path));
        } else {
            EXPECT_TRUE(HasOldState(path, old)) << path;
        }
    }
    // The two that could not be reached stay in a journal of their own, in the run's place.
    ASSERT_EQ(JournalNames().size(), 2u);
    EXPECT_TRUE(JournalNames()[0].ends_with(".undone")) << JournalNames()[0];
    EXPECT_TRUE(JournalNames()[1].ends_with("~1.journal")) << JournalNames()[1];

    // Once the cause is gone, the next undo takes back what it could not before, and only that.
    const auto again = Undo();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_NE(again[0].text.find("Gesetzt auf 16.06.2003, 14:30:15 Uhr\n2 Dateien\n"), std::string::npos)
        << again[0].text;
    EXPECT_EQ(again[1].text,
              "1 Datei hat ihre früheren Zeiten zurückerhalten.\n\n1 Datei unverändert gelassen:\n"
              "1 nicht mehr vorhanden\n\n1 Datei bleibt vorgemerkt: Ein weiteres Rückgängigmachen versucht sie "
              "noch einmal.");
    EXPECT_TRUE(HasOldState(refused, before[refused]));
    EXPECT_EQ(LStat(touched).st_mtim.tv_sec, kOld + 77);
}

TEST_F(UndoTest, ASecondUndoOffersTheRunBeforeAndNoFurther)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string file = root + "/a";
    WriteFile(file, "x");
    SetTimes(file, kOld, 111, kOld, 222);
    for (const std::int32_t moment : {kJune - 3600, kJune}) {
        ScriptedMessageBoxes answers({IDYES}, true);
        ScriptedOpenFileDialog files;
        files.paths = {file, file};  // the same file twice: the undo restores it all the same
        RunFilesCommand(CTimeValue(moment), CTimeValue(moment));
    }
    auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Gesetzt auf 16.06.2003, 14:30:15 Uhr\n1 Datei\n"), std::string::npos);
    // One file got its times back, however often the run reached it.
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, kJune - 3600);
    boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Gesetzt auf 16.06.2003, 13:30:15 Uhr"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(LStat(file).st_mtim.tv_nsec, 222);
    EXPECT_EQ(LStat(file).st_atim.tv_nsec, 111);
    boxes = Undo({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ResText(IDS_NOTHING_TO_UNDO));
}

TEST_F(UndoTest, NoAnswerLeavesTheRunForLater)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    test::MakeFile(root + "/a");
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    EXPECT_EQ(Undo({IDNO}).size(), 1u);
    EXPECT_TRUE(IsStamped(root + "/a"));
    EXPECT_EQ(Undo().size(), 2u);
    EXPECT_TRUE(IsUntouched(root + "/a"));
}

TEST_F(UndoTest, ARunKilledMidwayLeavesEveryChangedFileInItsJournal)
{
    MakeOldTree();
    ASSERT_FALSE(HasFailure());
    // Stops at the open of the next file, with kChangedBeforeKill files changed: that file's
    // line is written, its times are not.
    constexpr unsigned kChangedBeforeKill = 345;
    unsigned opened = 0;
    RunKilledBefore([&](FsOp op) { return op == FsOp::OpenForTimes && ++opened > kChangedBeforeKill; });
    ASSERT_FALSE(HasFailure());
    ExpectTheKilledRunTakenBack(kChangedBeforeKill);
}

TEST_F(UndoTest, ARunKilledJustAfterAFilesTimesChangedHasThatFileInItsJournal)
{
    MakeOldTree();
    ASSERT_FALSE(HasFailure());
    // Stops at the close that follows the kChangedBeforeKill-th change of times: the last file
    // changed has had no step after it, so only a line written before its change can name it.
    constexpr unsigned kChangedBeforeKill = 345;
    unsigned timesSet = 0;
    RunKilledBefore([&](FsOp op) {
        if (op == FsOp::SetTimes) {
            ++timesSet;
        }
        return op == FsOp::CloseHandle && timesSet == kChangedBeforeKill;
    });
    ASSERT_FALSE(HasFailure());
    ExpectTheKilledRunTakenBack(kChangedBeforeKill);
}


TEST_F(UndoTest, AJournalThatCannotBeWrittenStopsNoRunAndTheUndoSaysSo)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    for (const char* name : {"a", "b", "c"}) {
        test::MakeFile(root + "/" + name);
    }
    const struct {
        const char* why;
        std::string stateHome;  // "" keeps the temporary state folder
        int room;               // lines the disk takes; -1 without limit
        bool journalFails;      // the journal's read of a file fails
    } cases[] = {
        {"no state folder", dir / "tree/a/below a file", -1, false},
        {"the disk runs full after the header and one line", "", 2, false},
        {"the disk is full", "", 0, false},
        {"a file's times cannot be read", "", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<ScopedStateHome> elsewhere;
        if (!c.stateHome.empty()) {
            elsewhere.emplace(c.stateHome);
        }
        FillingStorage filling(c.room);
        std::optional<ScopedStateStorage> storage;
        if (c.room >= 0) {
            storage.emplace(filling);
        }
        if (c.journalFails) {
            fs.FailAt(FsOp::ReadSavedTimes, 2, ERROR_ACCESS_DENIED);
        }
        const auto outcome = RunCommandSayingYes(root);
        fs.Clear();
        EXPECT_FALSE(outcome.failure);
        EXPECT_TRUE(outcome.unrecordedTold);
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_TRUE(IsStamped(root + "/" + name)) << name;
        }
        // Said by a later process where the folder keeps the journal, and by this one; once
        // said, the next undo offers the run before.
        if (c.stateHome.empty()) {
            RunHistory later;
            const ScopedRunHistory laterScope(later);
            ASSERT_EQ(JournalNames().size(), 1u);
            EXPECT_TRUE(JournalNames().back().ends_with(".incomplete")) << JournalNames().back();
            EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_RUN_NOT_RECORDED));
            EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_NOTHING_TO_UNDO));
        }
        auto boxes = Undo({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ResText(IDS_RUN_NOT_RECORDED));
        EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_NOTHING_TO_UNDO));
        for (const char* name : {"a", "b", "c"}) {
            SetTimes(root + "/" + name, kOld, 0, kOld, 0);
        }
        std::filesystem::remove_all(JournalFolder());
    }
}

TEST_F(UndoTest, ARecordedRunAfterAnUnrecordedOneCanBeTakenBack)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::vector<std::string> files = {root + "/a", root + "/b", root + "/c"};
    for (const auto& how : kUnrecordedRuns) {
        SCOPED_TRACE(how.why);
        for (const auto& file : files) {
            test::MakeFile(file);
        }
        RunUnrecorded(how, root);
        // Times of their own between the two runs: what the undo of the recorded run gives back.
        std::map<std::string, Before> between;
        long n = 0;
        for (const auto& file : files) {
            // The attribute as the first run left it: the undo gives that back too.
            between[file] = {{kOld + 10 + n, 100 + n}, {kOld + 20 + n, 200 + n}, DosAttribOf(file)};
            SetTimes(file, kOld + 10 + n, 100 + n, kOld + 20 + n, 200 + n);
            ++n;
        }
        ASSERT_FALSE(RunCommandSayingYes(root).failure);
        for (const auto& file : files) {
            ASSERT_TRUE(IsStamped(file)) << file;
        }

        auto boxes = Undo();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_NE(boxes[0].text.find("Soll der letzte Lauf rückgängig gemacht werden ?"), std::string::npos)
            << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("\n3 Dateien\n"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[1].text, "3 Dateien haben ihre früheren Zeiten zurückerhalten.");
        for (const auto& file : files) {
            EXPECT_TRUE(HasOldState(file, between[file])) << file;
        }
        // Then the unrecorded run is the last: it cannot be taken back where its journal was left
        // behind, and where none was there is nothing before it.
        boxes = Undo({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, how.noStateFolder ? ResText(IDS_NOTHING_TO_UNDO) : ResText(IDS_RUN_NOT_RECORDED));
        std::filesystem::remove_all(JournalFolder());
    }
}

TEST_F(UndoTest, ARunThatChangedNothingLeavesTheUnrecordedRunBeforeItTheLast)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string empty = dir / "empty";
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    for (const auto& how : kUnrecordedRuns) {
        SCOPED_TRACE(how.why);
        for (const char* name : {"a", "b"}) {
            test::MakeFile(root + "/" + name);
        }
        RunUnrecorded(how, root);
        ASSERT_FALSE(RunCommandSayingYes(empty).failure);
        for (const auto& name : JournalNames()) {
            EXPECT_FALSE(name.ends_with(".journal")) << "the run over the empty folder left " << name;
        }

        const auto boxes = Undo({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ResText(IDS_RUN_NOT_RECORDED));
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        for (const char* name : {"a", "b"}) {
            EXPECT_TRUE(IsStamped(root + "/" + name)) << name;
        }
        std::filesystem::remove_all(JournalFolder());
    }
}

TEST_F(UndoTest, AFileWithOneOfItsTimesChangedSinceTheRunIsLeftAsItIs)
{
    const struct {
        const char* what;
        timespec access;  // the touched file's times after the run
        timespec write;
    } cases[] = {
        {"only its last-write time changed, as a program that wrote it leaves it", {kJune, 0}, {kOld + 77, 500}},
        {"only its last-access time changed, as a program that read it leaves it", {kOld + 77, 500}, {kJune, 0}},
    };
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "/row" + std::to_string(row++);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string kept = folder + "/kept";
        const std::string touched = folder + "/touched";
        const Before old{{kOld, 111}, {kOld - 86400, 222}, {}};
        for (const auto& file : {kept, touched}) {
            WriteFile(file, "x");
            SetTimes(file, old.access.tv_sec, old.access.tv_nsec, old.write.tv_sec, old.write.tv_nsec);
        }
        ASSERT_FALSE(RunCommandSayingYes(folder).failure);
        ASSERT_TRUE(IsStamped(touched));
        SetTimes(touched, c.access.tv_sec, c.access.tv_nsec, c.write.tv_sec, c.write.tv_nsec);

        const auto boxes = Undo();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text,
                  "1 Datei hat ihre früheren Zeiten zurückerhalten.\n\n"
                  "1 Datei unverändert gelassen:\n1 seit dem Lauf geändert");
        const struct stat now = LStat(touched);
        EXPECT_EQ(now.st_atim.tv_sec, c.access.tv_sec);
        EXPECT_EQ(now.st_atim.tv_nsec, c.access.tv_nsec);
        EXPECT_EQ(now.st_mtim.tv_sec, c.write.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, c.write.tv_nsec);
        EXPECT_TRUE(HasOldState(kept, old));
    }
}

bool SameTimes(const struct stat& a, const struct stat& b)
{
    return a.st_atim.tv_sec == b.st_atim.tv_sec && a.st_atim.tv_nsec == b.st_atim.tv_nsec &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

TEST_F(UndoTest, AnUndoneLinkGetsItsOwnTimesBackAndItsTargetIsNeverTouched)
{
    TempDir outside;
    const std::string target = outside / "target";
    WriteFile(target, "x");
    SetTimes(target, kOld + 500, 111, kOld + 600, 222);
    const struct stat targetBefore = LStat(target);
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string link = root + "/link";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const Before linkBefore{{kOld - 1000, 333}, {kOld - 2000, 444}, {}};
    SetTimes(link, linkBefore.access.tv_sec, linkBefore.access.tv_nsec, linkBefore.write.tv_sec,
             linkBefore.write.tv_nsec);

    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    EXPECT_TRUE(IsStamped(link));  // the link itself, not what it points to
    EXPECT_TRUE(SameTimes(LStat(target), targetBefore)) << "after the run";

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    EXPECT_TRUE(HasOldState(link, linkBefore));
    EXPECT_TRUE(SameTimes(LStat(target), targetBefore)) << "after the undo";
}

TEST_F(UndoTest, ARunOnAFatMediumWithoutUserAttributesIsTakenBack)
{
    // fusefat turns times into the local time of its own zone and back an hour apart in summer
    // time: it keeps UTC, as the kernel's FAT does unless told otherwise.
    std::optional<ScopedTimeZone> utc{"UTC0"};
    const MountedImage fat(MountedImage::Fat());
    utc.reset();
    if (!fat.mounted()) {
        GTEST_SKIP() << "no FAT image: " << fat.reason();
    }
    const std::string probe = fat / "probe";
    const std::string file = fat / "bild.jpg";
    for (const auto& path : {probe, file}) {
        // FAT keeps no permissions, so it is made without the helper that sets them.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    ASSERT_EQ(::setxattr(probe.c_str(), posix::kDosAttribName, "x", 1, 0), -1) << "FAT took a user attribute";
    // Old times FAT holds exactly: even seconds, no nanoseconds. What the image gives back is what
    // the undo is to restore (the kernel's FAT keeps only the day of the last access).
    SetTimes(file, kOld, 0, kOld, 0);
    const struct stat before = LStat(file);
    // A moment FAT holds as it is in both times, a midnight in the medium's zone (the undo takes
    // back only files whose two times are still the moment): the one the probe gives back.
    SetTimes(probe, kJune - kJune % 86400, 0, kJune - kJune % 86400, 0);
    const std::int64_t midnight = LStat(probe).st_atim.tv_sec;
    SetTimes(probe, midnight, 0, midnight, 0);
    const struct stat held = LStat(probe);
    if (held.st_atim.tv_sec != midnight || held.st_mtim.tv_sec != midnight || held.st_atim.tv_nsec != 0 ||
        held.st_mtim.tv_nsec != 0) {
        GTEST_SKIP() << "this FAT holds no moment exactly in both times (" << midnight << " came back as "
                     << held.st_atim.tv_sec << " and " << held.st_mtim.tv_sec << ")";
    }
    ASSERT_EQ(::unlink(probe.c_str()), 0);

    const CTimeValue moment(static_cast<std::int32_t>(midnight));
    ASSERT_FALSE(RunCommandSayingYes(fat.root(), moment).failure);
    EXPECT_EQ(LStat(file).st_mtim.tv_sec, midnight);

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u) << boxes.at(0).text;
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    EXPECT_TRUE(SameTimes(LStat(file), before))
        << "last access " << LStat(file).st_atim.tv_sec << ", last write " << LStat(file).st_mtim.tv_sec;
}

TEST_F(UndoTest, TheLastTwentyRunsAreKept)
{
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    WriteFile(root + "/a", "x");
    for (int run = 0; run < 23; ++run) {
        SetTimes(root + "/a", kOld + run, 0, kOld + run, 0);
        ASSERT_FALSE(RunCommandSayingYes(root).failure);
    }
    EXPECT_EQ(JournalNames().size(), RunHistory::kKept);
    // The newest is the last run's: undone, the file has the times it had before that run.
    EXPECT_EQ(Undo().size(), 2u);
    EXPECT_EQ(LStat(root + "/a").st_mtim.tv_sec, kOld + 22);
}

}  // namespace
}  // namespace chronak::test
