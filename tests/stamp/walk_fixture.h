// Shared by the walk tests: a tree in a temporary folder, scripted answers to the message box,
// and a log of what the walk did, in order, taken at the file-system seam.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/run_progress.h"
#include "res/string_table.h"
#include "platform/api/file_system.h"
#include "platform/testing/faulty_file_system.h"
#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run.h"
#include "stamp/run_journal.h"
#include "stamp/run_history.h"
#include "stamp/target_rule.h"
#include "commands/undo_command.h"
#include "tests/support/moments.h"
#include "tests/support/runs.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/test_support.h"

namespace chronak::test {

// The subfolder question as the program shows it: a Yes/No box with the icon rule applied.
inline constexpr UINT kQuestionBox = MB_YESNO | MB_ICONEXCLAMATION;

class WalkTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedTimeZone tz{"CET-1CEST,M3.5.0,M10.5.0/3"};
    faults::FaultyFileSystem fs;
    // "stamp <path>" when StampFile reads a status, "ask" for the subfolder question.
    std::vector<std::string> log;

    void SetUp() override
    {
        fs.beforeCall = [this](faults::FsOp op, const std::string& path) {
            if (op == faults::FsOp::FindEntry) {
                log.push_back("stamp " + path);
            }
        };
    }

    // Files and folders below the temporary folder; a name ending in '/' is a folder.
    void MakeTree(const std::vector<std::string>& names)
    {
        for (const auto& name : names) {
            if (!name.empty() && name.back() == '/') {
                ASSERT_EQ(::mkdir((dir / name).c_str(), 0755), 0) << name;
            } else {
                test::MakeFile(dir / name);
            }
        }
    }

    // Runs the walk through the logging seam; subfolder questions land in the log as "ask".
    void Walk(const std::string& path, ScriptedMessageBoxes& answers, int& choice)
    {
        const std::size_t before = answers.requests.size();
        answers.whileShown = [this](const MessageBoxRequest&) { log.push_back("ask"); };
        WalkFolder(path, choice, fs);
        answers.whileShown = nullptr;
        for (std::size_t i = before; i < answers.requests.size(); ++i) {
            EXPECT_EQ(answers.requests[i].text, ResText(IDS_SUBFOLDER_QUESTION));
            EXPECT_EQ(answers.requests[i].type, kQuestionBox);
        }
    }

    struct CommandOutcome {
        std::optional<CFileException> failure;  // the file error that ended the run
        std::size_t questions = 0;              // boxes put, the confirmation included
        bool unrecordedTold = false;            // the run ended saying it could not be recorded
        std::string unreachedTold;              // the closing box of a run that did not reach all
    };

    // The folder command on a chosen folder through the seam, answering Yes to both questions.
    CommandOutcome RunCommandSayingYes(const std::string& folder, CTimeValue moment = CTimeValue(kJune))
    {
        ScriptedMessageBoxes answers({IDYES, IDYES}, true);
        ScriptedFolderBrowser browser;
        browser.folder = folder;
        int choice = 0;
        CommandOutcome outcome;
        answers.whileShown = [&](const MessageBoxRequest& request) {
            if (request.text == ResText(IDS_RUN_NOT_RECORDED_NOW)) {
                outcome.unrecordedTold = true;
                answers.answers.push_front(IDOK);
            }
            if (request.text.find("Nicht erreichbar") != std::string::npos) {
                EXPECT_TRUE(outcome.unreachedTold.empty()) << "told twice";
                EXPECT_EQ(request.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
                outcome.unreachedTold = request.text;
                answers.answers.push_front(IDOK);
            }
        };
        try {
            RunFolderCommand(moment, moment, choice, Context());
        } catch (const CFileException& e) {
            outcome.failure = e;
        }
        outcome.questions =
            answers.requests.size() - (outcome.unrecordedTold ? 1 : 0) - (outcome.unreachedTold.empty() ? 0 : 1);
        return outcome;
    }

    // The folder "sub" moves to "gone" and a link to target takes its name, as another program
    // might do while the walk reads the tree.
    void SwapSubForLinkTo(const std::string& target)
    {
        ASSERT_EQ(::rename((dir / "sub").c_str(), (dir / "gone").c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), (dir / "sub").c_str()), 0);
    }

    static bool IsStamped(const std::string& path)
    {
        const struct stat st = LStat(path);
        return st.st_mtim.tv_sec == kJune && st.st_atim.tv_sec == kJune &&
               st.st_mtim.tv_nsec == 0;
    }
    static bool IsUntouched(const std::string& path)
    {
        const struct stat st = LStat(path);
        return st.st_mtim.tv_sec == kOld && st.st_atim.tv_sec == kOld;
    }

    // What the commands of a test work with: the logging file system, and the clock given.
    CommandContext Context(IRunClock& clock = SteadyRunClock()) { return {fs, clock}; }

    std::size_t Count(const std::string& event) const
    {
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), event));
    }
};

// The entries of a folder in the order the file system lists them, without "." and "..".
inline std::vector<std::string> ListingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) {
        ADD_FAILURE() << "cannot list " << folder;
        return names;
    }
    while (const dirent* ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(d);
    return names;
}

// What a run and its undo may change of an entry: both times to the nanosecond and the value of
// user.DOSATTRIB byte for byte (none also where the file system keeps no user attributes).
struct StampedState {
    timespec access{};
    timespec write{};
    std::optional<std::string> dosAttrib;

    bool operator==(const StampedState& o) const
    {
        return access.tv_sec == o.access.tv_sec && access.tv_nsec == o.access.tv_nsec &&
               write.tv_sec == o.write.tv_sec && write.tv_nsec == o.write.tv_nsec && dosAttrib == o.dosAttrib;
    }
};

inline std::ostream& operator<<(std::ostream& out, const StampedState& s)
{
    out << "access " << s.access.tv_sec << '.' << s.access.tv_nsec << " write " << s.write.tv_sec << '.'
        << s.write.tv_nsec << " DOSATTRIB ";
    if (!s.dosAttrib) {
        return out << "none";
    }
    for (const unsigned char c : *s.dosAttrib) {
        out << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    }
    return out;
}

inline StampedState StateOf(const std::string& path)
{
    const struct stat st = LStat(path);
    StampedState state{st.st_atim, st.st_mtim, std::nullopt};
    char value[1024];
    const ssize_t length = ::lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (length >= 0) {
        state.dosAttrib = std::string(value, static_cast<std::size_t>(length));
    } else {
        EXPECT_TRUE(errno == ENODATA || errno == ENOTSUP) << path << ": " << std::strerror(errno);
    }
    return state;
}

// Whether a folder's file system keeps user attributes.
inline bool TakesUserAttributes(const std::string& folder)
{
    const std::string probe = folder + "/.chronak-probe";
    WriteFile(probe, "");
    const bool takes = ::setxattr(probe.c_str(), "user.chronak-probe", "1", 1, 0) == 0;
    ::unlink(probe.c_str());
    return takes;
}

// A walk test whose runs are journaled in a state folder of its own, with the run history a fresh
// process has, and taken back by the undo command.
class UndoWalkTest : public WalkTest {
protected:
    TempDir state;
    ScopedStateHome stateHome{state.path()};
    // The real program journals in the same state folder.
    ChildEnvironment programEnvironment = ChildEnvironment().Set("XDG_STATE_HOME", state.path());
    RunHistory history;
    ScopedRunHistory historyScope{history};

    // The undo command through the seam with scripted answers; the boxes it showed.
    std::vector<MessageBoxRequest> Undo(std::vector<int> answers = {IDYES, IDOK}, IRunClock& clock = SteadyRunClock())
    {
        ScriptedMessageBoxes boxes(answers);
        UndoLastRun(UndoConfirmation::Ask, Context(clock));
        return boxes.requests;
    }

    // The same with its question answered Yes: the text of its last box.
    std::string UndoSayingYes()
    {
        const auto boxes = Undo();
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    std::string JournalFolder() const { return state / "chronak"; }

    // The folder command over folder in a child process that stops for good before the first call
    // for which stopHere says so: the child, once it stands there, or -1 when its run ended
    // without reaching the stop. The caller kills and reaps it.
    pid_t RunStoppedBefore(const std::string& folder, const std::function<bool(faults::FsOp)>& stopHere)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return -1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            fs.beforeCall = [&](faults::FsOp op, const std::string&) {
                if (stopHere(op)) {
                    const char byte = 1;
                    [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
                    for (;;) {
                        ::pause();
                    }
                }
            };
            RunCommandSayingYes(folder);
            ::_exit(3);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool stopped = child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!stopped && child > 0) {
            ::waitpid(child, nullptr, 0);
        }
        return stopped ? child : -1;
    }

    // The journals in the state folder, whatever their state; the undo's lock file is none.
    std::vector<std::string> JournalNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(JournalFolder(), error)) {
            if (std::string name = entry.path().filename().string(); name.starts_with("run-")) {
                names.push_back(std::move(name));
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What a file holds of its times, to the nanosecond: its last-access and last-write time, its
// creation record (user.DOSATTRIB) and its creation time as the program reads it.
struct HeldTimes {
    PreciseTime access;
    PreciseTime write;
    std::optional<std::string> creationRecord;
    PreciseTime creation;

    bool operator==(const HeldTimes&) const = default;
};

inline HeldTimes HeldBy(const std::string& path)
{
    const struct stat st = LStat(path);
    FindData entry;
    EXPECT_TRUE(DefaultFileSystem().FindEntry(nullptr, path, entry)) << path;
    return {{st.st_atim.tv_sec, static_cast<std::int32_t>(st.st_atim.tv_nsec)},
            {st.st_mtim.tv_sec, static_cast<std::int32_t>(st.st_mtim.tv_nsec)},
            DosAttribOf(path),
            TimesOf(entry).creation};
}

// Each subset of the three times a run can set, named by the letters of chronak-stamp's --times.
struct NamedTimeChoice {
    const char* name;
    TimeChoice chosen;
};
inline constexpr NamedTimeChoice kEverySubsetOfTheTimes[] = {
    {"cma", {true, true, true}},  {"c", {true, false, false}}, {"m", {false, true, false}},
    {"a", {false, false, true}},  {"cm", {true, true, false}}, {"ca", {true, false, true}},
    {"ma", {false, true, true}},
};

// Journaled runs of a rule's plan, and their undo.
class RuleRunTest : public UndoWalkTest {
protected:
    // Over the paths, one after another, as the file command runs: the failure that ended it.
    std::optional<CFileException> RunOverFiles(StampPlan& plan, const std::vector<std::string>& paths)
    {
        std::vector<RunPath> files;
        for (const std::string& path : paths) {
            files.push_back({path});
        }
        return FileErrorOf(RunPlan(plan, std::move(files)));
    }

    // The undo, answered Yes, gives every file what it held before.
    void ExpectUndoneAsBefore(const std::map<std::string, HeldTimes>& before)
    {
        UndoSayingYes();
        for (const auto& [path, held] : before) {
            EXPECT_EQ(HeldBy(path), held) << path << " not restored";
        }
    }
};

inline bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace chronak::test
