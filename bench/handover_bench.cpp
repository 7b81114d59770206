// Many starts at once against one dialog, as a file manager that starts the program once per
// selected file: a program run by hand (the README's "Benchmark" section). A dialog with one
// given file listens in this process on the offscreen platform; --starts starts of the real
// program (200 by default), each with one file of its own, are started at once, and the program
// prints how long it took from the last start until every path had arrived in the dialog. The
// starts find the dialog through a runtime folder and a temporary folder of the benchmark's own.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/qt/given_paths_handover.h"
#include "frontend/qt/stamp_dlg.h"
#include "commands/commands.h"

using namespace chronak;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

struct Round {
    double secondsAfterLastStart = 0;
    int startsEndedWell = 0;
    bool allArrived = false;
};

std::string FilesLine(std::uint64_t files)
{
    GivenPaths given;
    given.files = files;
    return GivenPathsText(given);
}

Round RunRound(const std::string& program, const std::string& folder, int starts)
{
    std::vector<std::string> files;
    for (int i = 0; i <= starts; ++i) {
        files.push_back(folder + "/file-" + std::to_string(i) + ".jpg");
        std::fclose(std::fopen(files.back().c_str(), "w"));
    }
    // The dialog comes about as a start's own does when no other dialog takes its paths.
    qt::CGivenPathsHandover handover(qt::UserHandoverPlace());
    if (handover.HandToRunningDialog({files[0]}, true) || !handover.Listening()) {
        std::fprintf(stderr, "the dialog could not listen at its place\n");
        return {};
    }
    qt::CStampDlg dlg;
    dlg.GivePaths({files[0]});
    dlg.TakePathsOfLaterStarts(handover);

    std::vector<pid_t> children;
    Clock::time_point lastStart;
    for (int i = 1; i <= starts; ++i) {
        char* argv[] = {const_cast<char*>(program.c_str()), files[static_cast<std::size_t>(i)].data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
            children.push_back(pid);
        }
        lastStart = Clock::now();
    }
    const std::string whole = FilesLine(static_cast<std::uint64_t>(starts) + 1);
    Round round;
    Clock::time_point arrived = lastStart;
    const Clock::time_point giveUp = lastStart + std::chrono::seconds(120);
    while (Clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (dlg.m_model.GivenPathsLine() == whole) {
            arrived = Clock::now();
            round.allArrived = true;
            break;
        }
    }
    round.secondsAfterLastStart = std::chrono::duration<double>(arrived - lastStart).count();
    // A start that opened a dialog of its own would wait for it for good.
    const Clock::time_point lastEnd = Clock::now() + std::chrono::seconds(30);
    for (const pid_t pid : children) {
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < lastEnd) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            continue;
        }
        round.startsEndedWell += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    for (const std::string& file : files) {
        std::remove(file.c_str());
    }
    return round;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string program = CHRONAK_EXECUTABLE;
    int starts = 200;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--starts") == 0) {
            starts = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--program") == 0) {
            program = argv[i + 1];
        }
    }
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/chronak-handover-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    for (const char* sub : {"/run", "/tmp", "/files"}) {
        mkdir((folder + sub).c_str(), 0700);
    }
    // The dialog here and every start find one another through these, and no other Chronak of
    // the user is reached.
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d starts at once against one dialog, %d rounds\n", starts, rounds);
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        const Round round = RunRound(program, folder + "/files", starts);
        std::printf("round %d: %s %.3f s after the last start; %d of %d starts ended with 0\n", r + 1,
                    round.allArrived ? "every path had arrived" : "NOT every path had arrived after",
                    round.secondsAfterLastStart, round.startsEndedWell, starts);
        seconds.push_back(round.secondsAfterLastStart);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median: %.3f s from the last start until every path had arrived\n", seconds[seconds.size() / 2]);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
