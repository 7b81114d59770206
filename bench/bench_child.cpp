#include "bench/bench_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace chronak::bench {

namespace {

long PeakFromOutput(const std::string& file)
{
    std::ifstream in(file);
    std::string word;
    long kib = 0;
    while (in >> word) {
        if (word == "VmHWM:") {
            in >> kib;
        }
    }
    return kib;
}

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

}  // namespace

Sample RunChild(const std::vector<std::string>& argv, const std::string& output)
{
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    Sample sample;
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return sample;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    sample.maxRssKiB = output.empty() ? usage.ru_maxrss : PeakFromOutput(output);
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool HaveProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::map<std::string, long> CountSyscalls(const std::vector<std::string>& command, const std::string& out)
{
    std::vector<std::string> argv = {"strace", "-f", "-c", "-o", out};
    argv.insert(argv.end(), command.begin(), command.end());
    std::map<std::string, long> calls;
    if (!RunChild(argv, out + ".stdout").ok) {
        return calls;
    }
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> tokens;
        for (std::string token; fields >> token;) {
            tokens.push_back(token);
        }
        if (tokens.size() >= 5 && std::isdigit(static_cast<unsigned char>(tokens[0][0]))) {
            calls[tokens.back()] = std::atol(tokens[3].c_str());
        }
    }
    return calls;
}

}  // namespace chronak::bench
