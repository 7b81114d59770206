// Stamps trees of empty files, 100 in each folder (20,000 files; 100,000 and 1,000,000 when
// asked), several ways side by side and in rounds: Chronak's walk without and with its journal,
// the floor of what a stamp means (a bare walk making the seven calls a stamp needs per file),
// find -exec touch, and a walk that makes one utimensat per file and nothing else. Each stamping
// runs in a child process of its own, so its wall time, CPU time and peak RSS are its own. Prints
// medians as ratios to the seven-call floor, the journal's cost, and with strace installed the
// system calls per file of each way on the smallest tree. chronak-stamp itself stamps each tree
// with one moment and with a step in name order, both journaled. The walk without a journal has a state
// folder that cannot be made; the one with keeps its journal in a state folder beside the tree, or
// below the folder --journal-dir names (the trees on tmpfs, say, and the journal on a disk).
//
//   walk_bench [--rounds N] [--dir FOLDER] [--journal-dir FOLDER] [--100k] [--1m]
//   walk_bench --run walk|journal|seven|utimensat FOLDER SECONDS [STATE]   (one stamping, for the parent)
#include <fcntl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_tree.h"
#include "bench/folder_command_walk.h"
#include "platform/api/state_storage.h"


namespace {

using namespace chronak::bench;

struct Tree {
    const char* label;
    std::string path;
    int folders;
    int files;  // per folder
    int Total() const { return folders * files; }
};

std::string g_self;

// Where the walk with a journal keeps it: beside the tree, or below journals when it names a folder.
std::string JournalHome(const std::string& tree, const std::string& journals)
{
    return journals.empty() ? tree + "-state" : journals + "/" + std::filesystem::path(tree).filename().string() + "-state";
}

std::vector<std::string> Command(const std::string& way, const Tree& tree, std::int64_t moment,
                                 const std::string& journals)
{
    // The real program, journaled as a user's run is: one moment, and a step in name order.
    if (way == "stamp" || way == "step") {
        std::vector<std::string> argv = {"env", "XDG_STATE_HOME=" + JournalHome(tree.path, journals) + "-cli",
                                         CHRONAK_STAMP, "-r", "-m", "@" + std::to_string(moment)};
        if (way == "step") {
            argv.insert(argv.end(), {"--step", "1"});
        }
        argv.push_back(tree.path);
        return argv;
    }
    if (way == "find") {
        return {"find", tree.path, "-type", "f", "-exec", "touch", "-h", "-d",
                "@" + std::to_string(moment), "{}", "+"};
    }
    return {g_self, "--run", way, tree.path, std::to_string(moment), JournalHome(tree.path, journals)};
}

// The size of the newest journal the walk left for a tree.
std::uintmax_t NewestJournalSize(const std::string& home)
{
    std::filesystem::path newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/chronak", error)) {
        if (entry.path().extension() == ".journal" && entry.path() > newest) {
            newest = entry.path();
        }
    }
    return newest.empty() ? 0 : std::filesystem::file_size(newest, error);
}

// The type of the file system a folder lies on, as the figures depend on it.
std::string FileSystemType(const std::string& folder)
{
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0) {
        return "unknown";
    }
    switch (static_cast<std::uint32_t>(info.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(info.f_type));
        return hex;
    }
    }
}

int RunOnce(const std::string& way, const std::string& path, std::int64_t moment, const std::string& home)
{
    int status = 2;
    if (way == "utimensat") {
        FloorWalk(path, moment);
        status = 0;
    } else if (way == "seven") {
        SevenCallWalk(path, moment);
        status = 0;
    } else if (way == "walk" || way == "journal") {
        // Below a device no folder can be made: the walk then keeps no journal.
        const auto storage = chronak::StateStorageIn(way == "walk" ? "/dev/null/no-state" : home);
        const chronak::ScopedStateStorage scope(*storage);
        status = ChronakWalk(path, moment) ? 0 : 1;
    } else {
        std::fprintf(stderr, "unknown way %s\n", way.c_str());
    }
    std::ifstream memory("/proc/self/status");
    for (std::string line; std::getline(memory, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%s\n", line.c_str());
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    g_self = argv[0];
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--run") == 0) {
        return RunOnce(argv[2], argv[3], std::atoll(argv[4]), argc == 6 ? argv[5] : JournalHome(argv[3], {}));
    }
    int rounds = 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string journalBase;
    bool hundredThousand = false;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            base = argv[++i];
        } else if (std::strcmp(argv[i], "--journal-dir") == 0 && i + 1 < argc) {
            journalBase = argv[++i];
        } else if (std::strcmp(argv[i], "--100k") == 0) {
            hundredThousand = true;
        } else if (std::strcmp(argv[i], "--1m") == 0) {
            million = true;
        } else {
            std::fprintf(stderr, "usage: walk_bench [--rounds N] [--dir FOLDER] [--journal-dir FOLDER] [--100k] [--1m]\n");
            return 2;
        }
    }
    std::string work = base + "/chronak-bench-XXXXXX";
    if (mkdtemp(work.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string journals;
    if (!journalBase.empty()) {
        journals = journalBase + "/chronak-bench-journals-XXXXXX";
        if (mkdtemp(journals.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
    }
    std::printf("trees in %s (%s), journals in %s (%s)\n", work.c_str(), FileSystemType(work).c_str(),
                journals.empty() ? work.c_str() : journals.c_str(),
                FileSystemType(journals.empty() ? work : journals).c_str());
    std::vector<Tree> trees = {{"20k", work + "/20k", 200, 100}};
    if (hundredThousand) {
        trees.push_back({"100k", work + "/100k", 1000, 100});
    }
    if (million) {
        trees.push_back({"1M", work + "/1M", 10000, 100});
    }
    for (const Tree& tree : trees) {
        const auto start = std::chrono::steady_clock::now();
        BuildTree(tree.path, tree.folders, tree.files);
        std::printf("built %s: %d files in %d folders (%.1f s)\n", tree.label, tree.Total(),
                    tree.folders,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    const std::vector<std::string> ways = {"seven", "walk", "journal", "stamp", "step", "find", "utimensat"};
    const std::map<std::string, std::string> titles = {{"seven", "seven-call floor (C)"},
                                                       {"walk", "Chronak walk, no journal"},
                                                       {"journal", "Chronak walk + journal"},
                                                       {"stamp", "chronak-stamp -r -m"},
                                                       {"step", "chronak-stamp ... --step 1"},
                                                       {"find", "find -exec touch -h"},
                                                       {"utimensat", "utimensat only"}};
    std::map<std::string, std::map<std::string, std::vector<double>>> times;  // tree -> way
    std::map<std::string, std::map<std::string, std::vector<double>>> cpuTimes;
    std::map<std::string, std::map<std::string, long>> rss;
    std::int64_t moment = 1055766615;
    bool allStamped = true;
    for (int round = 0; round < rounds; ++round) {
        for (const Tree& tree : trees) {
            for (std::size_t k = 0; k < ways.size(); ++k) {
                const std::string& way = ways[(k + static_cast<std::size_t>(round)) % ways.size()];
                moment += 60;
                // What the way before left for the disk is not this way's to write.
                ::sync();
                const bool ownReport = way != "find" && way != "stamp" && way != "step";
                const Sample sample = RunChild(Command(way, tree, moment, journals),
                                               ownReport ? work + "/child.out" : std::string());
                const bool stamped =
                    sample.ok && TreeStamped(tree.path, tree.folders, tree.files, moment, way == "step" ? 1 : 0);
                if (!stamped) {
                    std::printf("!! %s on %s did not stamp the tree\n", way.c_str(), tree.label);
                    allStamped = false;
                }
                times[tree.label][way].push_back(sample.seconds);
                cpuTimes[tree.label][way].push_back(sample.cpuSeconds);
                rss[tree.label][way] = std::max(rss[tree.label][way], sample.maxRssKiB);
            }
        }
    }

    for (const Tree& tree : trees) {
        auto& wall = times[tree.label];
        auto& cpu = cpuTimes[tree.label];
        const double floor = Median(wall["seven"]);
        const double cpuFloor = Median(cpu["seven"]);
        std::printf("\n%s: %d files in %d folders, medians of %d rounds\n", tree.label, tree.Total(),
                    tree.folders, rounds);
        std::printf("  %-26s %9s %9s %9s %9s %14s\n", "way", "wall s", "x seven", "CPU s", "x seven",
                    "peak RSS KiB*");
        for (const auto& way : ways) {
            const double median = Median(wall[way]);
            const double cpuMedian = Median(cpu[way]);
            std::printf("  %-26s %9.3f %9.2f %9.3f %9.2f %14ld\n", titles.at(way).c_str(), median,
                        floor > 0 ? median / floor : 0, cpuMedian, cpuFloor > 0 ? cpuMedian / cpuFloor : 0,
                        rss[tree.label][way]);
        }
        std::printf("  the journal's cost (walk with it / without): %.3f wall, %.3f CPU; %.1f bytes per file\n",
                    Median(wall["journal"]) / Median(wall["walk"]), Median(cpu["journal"]) / Median(cpu["walk"]),
                    double(NewestJournalSize(JournalHome(tree.path, journals))) / tree.Total());
        std::printf("  walk with journal / seven-call floor: %.3f wall, %.3f CPU; walk / find: %.2f wall\n",
                    Median(wall["journal"]) / floor, Median(cpu["journal"]) / cpuFloor,
                    Median(wall["walk"]) / Median(wall["find"]));
        std::printf("  the step in name order / one moment (chronak-stamp): %.3f wall, %.3f CPU\n",
                    Median(wall["step"]) / Median(wall["stamp"]), Median(cpu["step"]) / Median(cpu["stamp"]));
    }
    std::printf("\n* the process's own high-water mark (VmHWM); for find and chronak-stamp, ru_maxrss\n"
                "  of the program (and find's touch children), which also counts the pages the\n"
                "  spawned child shared with this program before it executed the program\n");

    if (HaveProgram("strace")) {
        const Tree& tree = trees[0];
        std::printf("\nsystem calls per file (strace -f -c, %s tree, process start included):\n",
                    tree.label);
        for (const auto& way : ways) {
            const auto calls = CountSyscalls(Command(way, tree, ++moment, journals), work + "/strace.txt");
            const auto total = calls.find("total");
            std::printf("  %-26s %8.2f\n", titles.at(way).c_str(),
                        total == calls.end() ? 0.0 : double(total->second) / tree.Total());
            if (way != "find" && way != "utimensat") {
                for (const auto& [name, count] : calls) {
                    if (name != "total" && count >= tree.Total() / 10) {
                        std::printf("      %-20s %8.2f\n", name.c_str(), double(count) / tree.Total());
                    }
                }
            }
        }
    } else {
        std::printf("\nstrace is not installed (apt-get install strace): no system call counts\n");
    }
    RemoveTree(work);
    if (!journals.empty()) {
        RemoveTree(journals);
    }
    return allStamped ? 0 : 1;
}
