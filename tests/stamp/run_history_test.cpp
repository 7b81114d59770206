// Which run an undo takes back, and when it takes back none: a run still going, a journal that is
// no journal, a run that changed nothing, an undo cut short, the program's own state in the tree.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "res/string_table.h"
#include "stamp/run_history.h"
#include "stamp/run_journal.h"
#include "stamp/undo.h"
#include "tests/stamp/walk_fixture.h"
#include "tests/support/moments.h"

namespace chronak::test {
namespace {

using faults::FsOp;

class RunHistoryTest : public UndoWalkTest {
protected:
    std::string root = dir / "tree";

    void SetUp() override
    {
        UndoWalkTest::SetUp();
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    }

    void MakeFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string file = root + "/f" + std::to_string(i);
            test::MakeFile(file);
        }
    }
};

TEST_F(RunHistoryTest, ARunStillGoingInAnotherProcessIsNotTakenBackUntilItHasEnded)
{
    MakeFiles(5);
    // Two files changed, the third about to be: the run holds its journal.
    unsigned opened = 0;
    const pid_t child = RunStoppedBefore(root, [&](FsOp op) { return op == FsOp::OpenForTimes && ++opened == 3; });
    ASSERT_GT(child, 0);

    const auto boxes = Undo({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ResText(IDS_RUN_STILL_GOING));
    int stamped = 0;
    for (int i = 0; i < 5; ++i) {
        stamped += IsStamped(root + "/f" + std::to_string(i)) ? 1 : 0;
    }
    EXPECT_EQ(stamped, 2) << "the undo took back part of a run still going";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto after = Undo();
    ASSERT_EQ(after.size(), 2u);
    // The third file's line was written before its change, which never came: the journal of a
    // killed run cannot tell, so the question names it; the report counts what changed.
    EXPECT_NE(after[0].text.find("\n3 Dateien\n"), std::string::npos) << after[0].text;
    EXPECT_EQ(after[1].text, "2 Dateien haben ihre früheren Zeiten zurückerhalten.");
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(IsUntouched(root + "/f" + std::to_string(i))) << i;
    }
}

// The newest journal decides: one that is no journal is named and set aside, never passed over
// in favour of the run before it, which the next undo offers.
TEST_F(RunHistoryTest, AJournalTheUndoCannotReadIsNamedAndTheRunBeforeIsOfferedOnlyAfterwards)
{
    MakeFiles(1);
    const std::string file = root + "/f0";
    const std::string header = "chronak-journal 2 started 1768380000 moment 1055766615\n";
    const std::string fields = "1:2 1055766615.000000000 1055766615.000000000 1000000000.000000000 "
                               "1000000000.000000000 - ";
    const struct {
        const char* what;
        std::function<void(const std::string& path)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a device", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"a header of another format", [&](const std::string& path) {
             WriteFile(path, "chronak-journal 1 started 1768380000 moment 1055766615\n", 0600);
         }},
        {"CRLF line ends", [&](const std::string& path) {
             WriteFile(path, "chronak-journal 2 started 1768380000 moment 1055766615\r\n", 0600);
         }},
        {"a moment beyond 32 bits", [&](const std::string& path) {
             WriteFile(path, "chronak-journal 2 started 1768380000 moment 4294967296\n", 0600);
         }},
        {"a path that climbs out", [&](const std::string& path) {
             WriteFile(path, header + fields + "/tmp/a%2F..%2F..%2Fetc%2Fpasswd\n", 0600);
         }},
        {"a time no file can hold", [&](const std::string& path) {
             WriteFile(path, header + "1:2 1055766615.000000000 1055766615.000000000 99999999999999.000000000 "
                                      "1.000000000 - /tmp/x\n", 0600);
         }},
        // A run writes its header before it changes anything: an empty journal lost its lines.
        {"an empty journal", [&](const std::string& path) { WriteFile(path, "", 0600); }},
        {"the stamped file's line under another moment", [&](const std::string& path) {
             const struct stat status = LStat(file);
             FileRecord record;
             record.path = std::filesystem::canonical(file).string();
             record.identity = {status.st_dev, status.st_ino};
             record.written = {{1055766615, 0}, {1055766615, 0}};
             record.previous.lastAccess = record.previous.lastWrite = {1000000000, 0};
             WriteFile(path, "chronak-journal 2 started 1768380000 moment 1055766675\n" + JournalEntryLine(record), 0600);
         }},
        {"a path of 70,000 bytes", [&](const std::string& path) {
             WriteFile(path, header + fields + "/" + std::string(70000, 'p') + "\n", 0600);
         }},
    };
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Named as a run a moment after the one in the folder: the newest.
        const std::string newest = JournalFolder() + "/run-29991231T235959.000000000Z.journal";
        c.make(newest);
        auto boxes = Undo({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, UnreadableJournalText(newest));
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(IsStamped(file));
        // Told once: the next undo offers the run before it, and is not taken by Nein.
        boxes = Undo({IDNO});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("Soll der letzte Lauf"), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(IsStamped(file));
        std::filesystem::remove_all(JournalFolder() + "/run-29991231T235959.000000000Z.unreadable");
        std::filesystem::remove_all(newest);
    }
}

// Killed before its header reached the system, a run leaves zeros of its window, or the header's
// beginning before them: it changed nothing, and the run before it is the last.
TEST_F(RunHistoryTest, AJournalKilledBeforeItsHeaderIsPassedOverForTheRunBefore)
{
    MakeFiles(1);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    const std::string zeros(1 << 20, '\0');
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"the zeros of a whole window", zeros},
        {"the header's beginning and zeros", "chronak-journal 2 started 17683" + zeros},
    };
    const std::string newest = JournalFolder() + "/run-29991231T235959.000000000Z.journal";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(newest, c.text, 0600);
        const auto boxes = Undo({IDNO});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("Soll der letzte Lauf"), std::string::npos) << boxes[0].text;
    }
    // Anything else without a newline is named, not passed over.
    WriteFile(newest, "chronak-journal 2 started 17683xyz" + zeros, 0600);
    EXPECT_EQ(Undo({}).at(0).text, UnreadableJournalText(newest));
}

TEST_F(RunHistoryTest, ARunThatChangedNothingLeavesNoJournalAndTheRunBeforeStaysTheLast)
{
    MakeFiles(1);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    // The next run ends at its first file, which is read-only: it changed nothing.
    const std::string other = dir / "other";
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    WriteFile(other + "/locked", "x", 0444);
    SetTimes(other + "/locked", kOld, 0, kOld, 0);
    ASSERT_TRUE(RunCommandSayingYes(other).failure);
    EXPECT_EQ(JournalNames().size(), 1u);
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    EXPECT_TRUE(IsUntouched(root + "/f0"));
    EXPECT_TRUE(IsUntouched(other + "/locked"));
}

// Abbrechen in the undo's progress window ends it after the file in hand; the files it did not
// reach stay for the next undo, which takes them back.
TEST_F(RunHistoryTest, AnUndoCutShortLeavesTheRestToTheNext)
{
    MakeFiles(50);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    {
        ScriptedProgressWindow window;
        window.cancelAfterFiles = 20;
        SteppingClock clock(std::chrono::milliseconds(600));
        const auto boxes = Undo({IDYES, IDOK}, clock);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(window.kind, ProgressKind::Restoring);
        EXPECT_GE(window.opens, 1);
        EXPECT_EQ(boxes[1].text, "Abgebrochen: 20 Dateien haben ihre früheren Zeiten zurückerhalten.\n\n"
                                 "30 Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch "
                                 "einmal.");
    }
    int untouched = 0;
    for (int i = 0; i < 50; ++i) {
        untouched += IsUntouched(root + "/f" + std::to_string(i)) ? 1 : 0;
    }
    EXPECT_EQ(untouched, 20);
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("\n30 Dateien\n"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "30 Dateien haben ihre früheren Zeiten zurückerhalten.");
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(IsUntouched(root + "/f" + std::to_string(i))) << i;
    }
    EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_NOTHING_TO_UNDO));
}

// Each undo cut short keeps what it did not reach, the second of one run as the first did.
TEST_F(RunHistoryTest, EveryUndoCutShortOfOneRunLeavesTheRestToTheNext)
{
    MakeFiles(50);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    const struct {
        int cancelAfter;
        std::size_t left;
    } undos[] = {{20, 30}, {10, 20}, {5, 15}};
    for (const auto& undo : undos) {
        SCOPED_TRACE(undo.left);
        ScriptedProgressWindow window;
        window.cancelAfterFiles = undo.cancelAfter;
        SteppingClock clock(std::chrono::milliseconds(600));
        const auto boxes = Undo({IDYES, IDOK}, clock);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find("\n" + std::to_string(undo.left + undo.cancelAfter) + " Dateien\n"),
                  std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(boxes[1].text, "Abgebrochen: " + std::to_string(undo.cancelAfter) +
                                     " Dateien haben ihre früheren Zeiten zurückerhalten.\n\n" +
                                     std::to_string(undo.left) +
                                     " Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch "
                                     "einmal.");
        std::size_t stamped = 0;
        for (int i = 0; i < 50; ++i) {
            stamped += IsStamped(root + "/f" + std::to_string(i)) ? 1 : 0;
        }
        EXPECT_EQ(stamped, undo.left);
    }
    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "15 Dateien haben ihre früheren Zeiten zurückerhalten.");
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(IsUntouched(root + "/f" + std::to_string(i))) << i;
    }
    EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_NOTHING_TO_UNDO));
}

// chronak-stamp -r ~ with the default state folder: the walk reaches the folder that holds the
// journals, its own one among them, and passes over it without a word.
TEST_F(RunHistoryTest, TheProgramsOwnStateFolderInTheTreeIsPassedOver)
{
    MakeFiles(3);
    const ScopedStateHome inside(root + "/.local/state");
    ASSERT_EQ(::mkdir((root + "/.local").c_str(), 0755), 0);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);  // a first run: a journal inside the tree
    for (int i = 0; i < 3; ++i) {
        SetTimes(root + "/f" + std::to_string(i), kOld, 0, kOld, 0);
    }
    const std::string folder = root + "/.local/state/chronak";
    std::vector<std::string> journals;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        journals.push_back(entry.path());
        SetTimes(entry.path(), kOld, 0, kOld, 0);
    }
    ASSERT_EQ(journals.size(), 1u);

    const auto outcome = RunCommandSayingYes(root);
    EXPECT_FALSE(outcome.failure) << outcome.failure->m_strFileName;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsStamped(root + "/f" + std::to_string(i))) << i;
    }
    for (const auto& journal : journals) {
        EXPECT_TRUE(IsUntouched(journal)) << journal;
    }
}

// A run of the file command over a, read-only b and c ends at b, whose line was written before
// its stamp was refused: the journal says so, the question counts the one file the run changed,
// and the undo leaves b alone, whatever times it holds by then.
TEST_F(RunHistoryTest, ARunThatEndedAtARefusedFileCountsAndTakesBackOnlyTheFileItChanged)
{
    const std::string a = root + "/a", b = root + "/b", c = root + "/c";
    for (const std::string& path : {a, b, c}) {
        WriteFile(path, "x", path == b ? 0444 : 0644);
        SetTimes(path, kOld, 0, kOld, 0);
    }
    {
        ScriptedOpenFileDialog chooser;
        chooser.paths = {a, b, c};
        ScriptedMessageBoxes answers({IDYES}, true);
        std::optional<CFileException> failure;
        try {
            RunFilesCommand(CTimeValue(kJune), Context());
        } catch (const CFileException& error) {
            failure = error;
        }
        ASSERT_TRUE(failure) << "b was not refused";
    }
    ASSERT_TRUE(IsStamped(a));
    ASSERT_TRUE(IsUntouched(b));
    ASSERT_TRUE(IsUntouched(c));
    // Another program gives b the very moment afterwards.
    SetTimes(b, kJune, 0, kJune, 0);

    const auto boxes = Undo();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("\n1 Datei"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "1 Datei hat ihre früheren Zeiten zurückerhalten.");
    EXPECT_TRUE(IsUntouched(a));
    EXPECT_TRUE(IsStamped(b)) << "the undo took back a change the run never made";
    EXPECT_TRUE(IsUntouched(c));
    EXPECT_EQ(Undo({}).at(0).text, ResText(IDS_NOTHING_TO_UNDO));
}

// A shift back, as far as a shift reaches, killed while it wrote the line of its third file:
// that line was torn, the third file kept its times, and the undo takes back the two before it.
TEST_F(RunHistoryTest, ATornJournalOfAShiftBackIsTakenBackAsFarAsItsWholeLines)
{
    constexpr std::int64_t k2100 = 4102444800;
    const struct {
        const char* what;
        std::int64_t offset;
        std::int64_t before;
    } cases[] = {
        {"an hour back", -3600, kOld},
        {"30000 days back, from 2100", -30000LL * 86400, k2100},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir / ("row" + std::to_string(row++));
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        std::vector<std::string> paths;
        for (const char* name : {"a", "b", "c"}) {
            paths.push_back(folder + "/" + name);
            WriteFile(paths.back(), "x");
            SetTimes(paths.back(), c.before, 5, c.before, 7);
        }
        const ShiftRule rule(c.offset);
        StampPlan plan(rule, TimeChoice{false, true, true});
        {
            std::vector<RunPath> files;
            for (const std::string& path : paths) {
                files.push_back({path});
            }
            RunPlan(plan, std::move(files), false, fs);
        }
        const auto names = JournalNames();
        ASSERT_FALSE(names.empty());
        const std::string journal = JournalFolder() + "/" + names.back();
        const std::string text = ReadFile(journal);
        ASSERT_NE(text.find(" shift -"), std::string::npos) << text;
        // What the killed run left: half of the third line and the zeros of its window, the third
        // file as it was.
        const std::size_t third = text.rfind('\n', text.size() - 2) + 1;
        WriteFile(journal, text.substr(0, third + (text.size() - third) / 2) + std::string(4096, '\0'), 0600);
        SetTimes(paths[2], c.before, 5, c.before, 7);

        const auto boxes = Undo();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find("\n2 Dateien"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[1].text, "2 Dateien haben ihre früheren Zeiten zurückerhalten.");
        for (const std::string& path : paths) {
            const struct stat st = LStat(path);
            EXPECT_EQ(st.st_mtim.tv_sec, c.before) << path;
            EXPECT_EQ(st.st_mtim.tv_nsec, 7) << path;
            EXPECT_EQ(st.st_atim.tv_nsec, 5) << path;
        }
    }
}

// However few bytes the undo's reader takes at a time, it reads a run's journal as it reads it in
// one piece: the same lines at the same places, first to last and last to first, a torn last
// line left out.
TEST_F(RunHistoryTest, AJournalReadInChunksOfAnySizeGivesTheSameLinesBothWays)
{
    MakeFiles(6);
    ASSERT_FALSE(RunCommandSayingYes(root).failure);
    const auto names = JournalNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string journal = JournalFolder() + "/" + names[0];
    WriteFile(journal, ReadFile(journal) + "1:2 1055766615.0000", 0600);

    using Lines = std::vector<std::pair<std::string, std::uint64_t>>;
    const auto read = [&](std::size_t chunk, Lines& forwards, Lines& backwards) {
        StateFileState state = StateFileState::Failed;
        const auto reader = JournalReader::Open(journal, state, chunk);
        ASSERT_TRUE(reader) << static_cast<int>(state);
        ASSERT_TRUE(reader->Header());
        EXPECT_TRUE(reader->ForEachLine([&](const FileRecord& record, std::uint64_t at) {
            forwards.emplace_back(record.path, at);
            return true;
        }));
        EXPECT_TRUE(reader->ForEachLineBackwards([&](const FileRecord& record, std::uint64_t at) {
            backwards.emplace_back(record.path, at);
            return true;
        }));
    };
    Lines whole, wholeBackwards;
    read(kJournalChunk, whole, wholeBackwards);
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_EQ(Lines(whole.rbegin(), whole.rend()), wholeBackwards);
    for (const std::size_t chunk : {1, 2, 7, 100}) {
        SCOPED_TRACE(chunk);
        Lines forwards, backwards;
        read(chunk, forwards, backwards);
        EXPECT_EQ(forwards, whole);
        EXPECT_EQ(backwards, wholeBackwards);
    }
}

}  // namespace
}  // namespace chronak::test
