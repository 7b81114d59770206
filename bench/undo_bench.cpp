// The undo of a long journal: its memory and time, as a program run by hand (the README's
// "Benchmark" section). A journal of --lines lines over --files real files is written into a
// fresh state folder below TMPDIR (or /tmp), the files are given the run's moment, and the undo
// takes it back with every question answered Yes. Prints the journal's size, the peak RSS of the
// process before and after the undo, and the undo's wall time.
//
// With --tree N, the undo of a real run against that run instead: a tree of N empty files (100 in
// a folder) is stamped by chronak-stamp -r and taken back by chronak-stamp --undo, in rounds, each
// in a child process of its own with the disk synced before; prints the medians side by side and
// the undo's over the stamp's, and with strace installed the calls per file of each on a tree of
// 20,000 files.
//
//   undo_bench [--lines N] [--files N]
//   undo_bench --tree N [--rounds N] [--dir FOLDER]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_tree.h"
#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"
#include "stamp/run_history.h"
#include "commands/undo_command.h"
#include "ui/message_box.h"

using namespace chronak;

namespace {

constexpr std::int32_t kMoment = 1055766615;
constexpr std::int64_t kOld = 1000000000;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class AnswerYes final : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override
    {
        last = request.text;
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void Beep(UINT) override {}
    std::string last;
};

// A tree's run and its undo through the real program, journaled in a state folder of its own.
struct StampAndUndo {
    std::string tree;
    std::string state;

    std::vector<std::string> Stamp(std::int64_t moment) const
    {
        return {"env", "XDG_STATE_HOME=" + state, CHRONAK_STAMP, "-r", "-m", "@" + std::to_string(moment), tree};
    }
    std::vector<std::string> Undo() const { return {"env", "XDG_STATE_HOME=" + state, CHRONAK_STAMP, "--undo"}; }
};

// Whether the first and last file of the tree no longer carry the run's moment.
bool TakenBack(const std::string& tree, int folders, int files, std::int64_t moment)
{
    for (const std::string& file : {chronak::bench::TreeFile(tree, 0, 0), chronak::bench::TreeFile(tree, folders - 1, files - 1)}) {
        struct stat status {};
        if (lstat(file.c_str(), &status) != 0 || status.st_mtim.tv_sec == moment) {
            return false;
        }
    }
    return true;
}

int AgainstTheStamp(long total, int rounds, const std::string& base)
{
    using namespace chronak::bench;
    constexpr int kPerFolder = 100;
    const int folders = static_cast<int>(std::max(1L, total / kPerFolder));
    std::string work = base + "/chronak-undo-bench-XXXXXX";
    if (mkdtemp(work.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const StampAndUndo run{work + "/tree", work + "/state"};
    BuildTree(run.tree, folders, kPerFolder);
    std::int64_t moment = kMoment;
    std::vector<double> stampWall, undoWall, stampCpu, undoCpu;
    bool right = true;
    for (int round = 0; round < rounds; ++round) {
        moment += 60;
        ::sync();
        const Sample stamp = RunChild(run.Stamp(moment));
        right = right && stamp.ok && TreeStamped(run.tree, folders, kPerFolder, moment);
        ::sync();
        const Sample undo = RunChild(run.Undo(), work + "/undo.out");
        right = right && undo.ok && TakenBack(run.tree, folders, kPerFolder, moment);
        stampWall.push_back(stamp.seconds);
        undoWall.push_back(undo.seconds);
        stampCpu.push_back(stamp.cpuSeconds);
        undoCpu.push_back(undo.cpuSeconds);
    }
    const long files = long{folders} * kPerFolder;
    std::printf("%ld files in %d folders, medians of %d rounds\n", files, folders, rounds);
    std::printf("  %-28s %9s %9s\n", "", "wall s", "CPU s");
    std::printf("  %-28s %9.3f %9.3f\n", "chronak-stamp -r -m", Median(stampWall), Median(stampCpu));
    std::printf("  %-28s %9.3f %9.3f\n", "chronak-stamp --undo", Median(undoWall), Median(undoCpu));
    std::printf("  undo / stamp: %.3f wall, %.3f CPU\n", Median(undoWall) / Median(stampWall),
                Median(undoCpu) / Median(stampCpu));
    if (!right) {
        std::printf("!! a run did not stamp the tree, or its undo did not take it back\n");
    }
    RemoveTree(run.tree);
    if (HaveProgram("strace")) {
        constexpr int kCountedFolders = 200;
        const StampAndUndo counted{work + "/counted", work + "/counted-state"};
        BuildTree(counted.tree, kCountedFolders, kPerFolder);
        const double perFile = kCountedFolders * kPerFolder;
        std::printf("\nsystem calls per file (strace -f -c, %d files, process start included):\n",
                    kCountedFolders * kPerFolder);
        for (const auto& [title, argv] : {std::pair{"chronak-stamp -r -m", counted.Stamp(moment + 60)},
                                          std::pair{"chronak-stamp --undo", counted.Undo()}}) {
            const auto calls = CountSyscalls(argv, work + "/strace.txt");
            const auto all = calls.find("total");
            std::printf("  %-28s %8.2f\n", title, all == calls.end() ? 0.0 : double(all->second) / perFile);
            for (const auto& [name, count] : calls) {
                if (name != "total" && count >= perFile / 10) {
                    std::printf("      %-24s %8.2f\n", name.c_str(), double(count) / perFile);
                }
            }
        }
    } else {
        std::printf("\nstrace is not installed (apt-get install strace): no system call counts\n");
    }
    RemoveTree(work);
    return right ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    long treeFiles = 0;
    int rounds = 3;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    std::string treeDir = dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--tree") == 0) {
            treeFiles = std::atol(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--dir") == 0) {
            treeDir = argv[i + 1];
        }
    }
    if (treeFiles > 0) {
        return AgainstTheStamp(treeFiles, rounds, treeDir);
    }

    std::uint64_t lines = 1'000'000;
    int files = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0) {
            lines = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--files") == 0) {
            files = std::atoi(argv[i + 1]);
        }
    }
    std::string base = dir + "/chronak-undo-bench-XXXXXX";
    if (mkdtemp(base.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string tree = base + "/tree";
    std::filesystem::create_directories(tree);
    const auto storage = StateStorageIn(base + "/state");
    const ScopedStateStorage stateScope(*storage);
    const std::string folder = StateStorage().Folder();

    std::vector<FileRecord> records(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i) {
        const std::string path = tree + "/file" + std::to_string(i);
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fclose(file);
        struct stat status {};
        stat(path.c_str(), &status);
        const timespec stamped[2] = {{kMoment, 0}, {kMoment, 0}};
        utimensat(AT_FDCWD, path.c_str(), stamped, 0);
        records[i] = {path, {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
                      {{kOld + i, 0}, {kOld + i, 0}, std::nullopt, std::nullopt},
                      {{kMoment, 0}, {kMoment, 0}}, TimeChoice{}, std::nullopt};
    }
    {
        auto journal = StateStorage().Create(folder + "/run-20261214T000000.000000000Z.journal");
        JournalHeader header;
        header.started = 1765670400;
        header.moment = CTimeValue(kMoment);
        journal->Append(JournalHeaderLine(header));
        JournalLineWriter writer(header.Extended());
        // The first visit of each file holds its old times; every later one the run's own.
        for (std::uint64_t n = 0; n < lines; ++n) {
            FileRecord record = records[n % static_cast<std::uint64_t>(files)];
            if (n >= static_cast<std::uint64_t>(files)) {
                record.previous.lastAccess = record.previous.lastWrite = {kMoment, 0};
            }
            journal->Append(writer.Line(record));
        }
    }
    const auto journalBytes = std::filesystem::file_size(folder + "/run-20261214T000000.000000000Z.journal");
    const long before = PeakKilobytes();
    AnswerYes presenter;
    const ScopedMessageBoxPresenter scope(presenter);
    const auto start = std::chrono::steady_clock::now();
    UndoLastRun();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("journal: %llu lines, %.1f MB\n", static_cast<unsigned long long>(lines), journalBytes / 1e6);
    std::printf("peak RSS: %.1f MB before the undo, %.1f MB after\n", before / 1024.0, PeakKilobytes() / 1024.0);
    std::printf("undo: %.2f s\nreport: %s\n", seconds, presenter.last.c_str());
    std::filesystem::remove_all(base);
    return 0;
}
