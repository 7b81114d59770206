// One program run in a child process of its own, as the benchmarks time it, and the median of
// their rounds.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace chronak::bench {

struct Sample {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child: what other load on the machine moves least
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs argv (looked up in PATH) and waits for it; with output, its standard output goes there and
// its peak RSS is the VmHWM line it printed (ru_maxrss would also count the parent's pages that a
// spawned child shares until it executes).
Sample RunChild(const std::vector<std::string>& argv, const std::string& output = {});

double Median(std::vector<double> values);

bool HaveProgram(const char* name);

// The system calls of one run of argv under strace -f -c, its report written to out: name -> calls
// ("total" for all of them); empty where strace could not run it.
std::map<std::string, long> CountSyscalls(const std::vector<std::string>& argv, const std::string& out);

}  // namespace chronak::bench
