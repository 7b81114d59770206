// A child process that this process traces call by call, so that a test can stop it at the exact
// system call a program makes on a file, where the program offers no seam: kill it before the
// call runs, or act as another program while the call is held.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace chronak::test {

// One system call on one file: the numbers stand for the same call (fstat, say, is newfstatat with
// glibc of today and fstat with older ones). The file is matched by device and inode, whatever
// name or descriptor the call gives.
struct FileCall {
    std::vector<long> numbers;
    std::string file;        // the entry itself; a link there is not followed
    bool afterIt = false;    // stop once the call has returned, instead of before it runs
};

class TracedChild {
public:
    // Forks a child that runs body under this process's trace, with the environment given, and
    // ends with body's result as its exit code. body may replace the child by another program
    // (execv hands that environment on). started() is false when the system refuses the trace;
    // reason() says why.
    explicit TracedChild(const std::function<int()>& body, ChildEnvironment environment = {});
    ~TracedChild();
    TracedChild(const TracedChild&) = delete;
    TracedChild& operator=(const TracedChild&) = delete;

    bool started() const { return m_pid > 0 && m_reason.empty(); }
    const std::string& reason() const { return m_reason; }

    // Lets the child run until it stands at the call; false when it ends before.
    bool RunTo(const FileCall& call);
    // Which of the call's numbers it stands at.
    long CallNumber() const { return m_number; }
    // Lets the child run to its end: how many calls with one of the numbers it made, on any file.
    int CountCallsToEnd(const std::vector<long>& numbers);
    // Lets the child run to its end: how many calls it made of each number.
    std::map<long, int> CountEveryCallToEnd();
    // SIGKILL where it stands: a call it is about to make is not made. Waits for its end.
    void Kill();
    // Lets the child run to its end: its exit code, or 128 + the signal that ended it.
    int Finish();

private:
    // Resumes the child to its next stop; false once it has ended.
    bool Step();
    bool OnFile(const struct stat& target) const;

    pid_t m_pid = -1;
    std::string m_reason;
    int m_status = 0;
    bool m_ended = false;
    int m_signal = 0;       // to deliver at the next resume
    bool m_inCall = false;  // between a call's entry and its return
    long m_number = -1;     // the call at hand
    unsigned long long m_args[6] = {};
};

}  // namespace chronak::test
