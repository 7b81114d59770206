/*
 * Forks a child that stops itself before its body runs, then drives it from stop to stop with
 * ptrace. Step resumes it and leaves the wait status, the side of the call (entry or return), its
 * number and its arguments in members, which RunTo and the counting methods read after each stop.
 * RunTo also asks OnFile, which reads names out of the child's memory and reaches the same entry
 * through /proc. Once m_ended is set, Step and Kill leave the pid alone.
 */
#include "tests/support/traced_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace chronak::test {

namespace {

// Calls that name their file by a folder descriptor and a name (a null or empty name: the
// descriptor itself), and calls that name it by a path alone; every other call takes a descriptor
// first.
bool NamesFileInFolder(long number)
{
    // OnFile reads argument 0 of these calls as the folder and argument 1 as the name's address,
    // so a call added here must have that order.
    switch (number) {
    case SYS_openat:
    case SYS_newfstatat:
    case SYS_statx:
    case SYS_utimensat:
    case SYS_fchmodat:
        return true;
    default:
        return false;
    }
}

bool NamesFileByPath(long number)
{
    switch (number) {
    case SYS_lgetxattr:
    case SYS_lsetxattr:
    case SYS_lremovexattr:
    case SYS_getxattr:
    case SYS_setxattr:
    case SYS_removexattr:
        return true;
    default:
        return false;
    }
}

// A text in the child's memory, up to its terminator; nullopt where it cannot be read.
std::optional<std::string> ChildText(pid_t pid, unsigned long long address)
{
    std::string text;
    const unsigned long long page = static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    // The bound is tested before each read, so an unterminated text may pass it: with 4096-byte
    // pages and a start at offset 4000, the reads are 96, 4096 and 4096 bytes, and the loop gives
    // up at 8288.
    while (text.size() < 8192) {
        // Never across a page boundary: the next page may not be mapped.
        char chunk[4096];
        const std::size_t size = std::min<unsigned long long>(sizeof chunk, page - address % page);
        iovec local{chunk, size};
        iovec remote{reinterpret_cast<void*>(address), size};
        const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            return std::nullopt;
        }
        // The read may fall short of size, and the rest of chunk is uninitialised, so the search
        // covers got bytes.
        const char* end = static_cast<const char*>(std::memchr(chunk, '\0', static_cast<std::size_t>(got)));
        if (end != nullptr) {
            text.append(chunk, static_cast<std::size_t>(end - chunk));
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
        address += static_cast<unsigned long long>(got);
    }
    return std::nullopt;
}

// The child's path as this process reaches the same entry.
std::string SeenFromHere(pid_t pid, int folder, const std::string& path)
{
    // In this process /proc/self would mean the test itself. The cut keeps the slash: for pid 42,
    // /proc/self/fd/3 becomes /proc/42/fd/3, and /proc/thread-self/fd/3 becomes
    // /proc/42/task/42/fd/3.
    const std::string proc = "/proc/" + std::to_string(pid);
    if (path.starts_with("/proc/self/")) {
        return proc + path.substr(10);
    }
    if (path.starts_with("/proc/thread-self/")) {
        return proc + "/task/" + std::to_string(pid) + path.substr(17);
    }
    if (path.starts_with("/")) {
        return path;
    }
    return folder == AT_FDCWD ? proc + "/cwd/" + path : proc + "/fd/" + std::to_string(folder) + "/" + path;
}

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TracedChild::TracedChild(const std::function<int()>& body, ChildEnvironment environment)
{
    // LeakSanitizer cannot work in a traced process and fails it at its end: a sanitized
    // program started here is left unsought for leaks.
    const std::optional<std::string> sanitizer = environment.Get("ASAN_OPTIONS");
    environment.Set("ASAN_OPTIONS", sanitizer && !sanitizer->empty() ? *sanitizer + ":detect_leaks=0"
                                                                      : std::string("detect_leaks=0"));
    m_pid = ::fork();
    if (m_pid < 0) {
        m_reason = std::string("fork failed: ") + std::strerror(errno);
        return;
    }
    // The trace is requested before SIGSTOP so that the parent's waitpid reports the stop, and the
    // stop comes before body so that the options are set before its first call. _exit skips the
    // exit handlers and stdio buffers inherited from the parent.
    if (m_pid == 0) {
        environment.AdoptInForkedChild();
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(126);
        }
        ::raise(SIGSTOP);
        ::_exit(body());
    }
    if (::waitpid(m_pid, &m_status, 0) != m_pid || !WIFSTOPPED(m_status) || WSTOPSIG(m_status) != SIGSTOP) {
        m_ended = !WIFSTOPPED(m_status);
        m_reason = "the system refuses to trace a child process (ptrace)";
        return;
    }
    // TRACESYSGOOD adds 0x80 to the signal of a system call stop, which Step and its callers test
    // for; TRACEEXEC makes an exec an event of its own; EXITKILL ends the child if this process
    // dies.
    const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    if (::ptrace(PTRACE_SETOPTIONS, m_pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
        // The child is still stopped here and m_ended stays false, so the destructor kills it.
        m_reason = std::string("ptrace options refused: ") + std::strerror(errno);
    }
}

TracedChild::~TracedChild()
{
    if (m_pid > 0 && !m_ended) {
        Kill();
    }
}

bool TracedChild::Step()
{
    if (m_ended) {
        return false;
    }
    ::ptrace(PTRACE_SYSCALL, m_pid, nullptr, reinterpret_cast<void*>(static_cast<long>(m_signal)));
    // The resume has delivered the signal; kept, it would be delivered again at the next one.
    m_signal = 0;
    while (::waitpid(m_pid, &m_status, 0) < 0) {
        if (errno != EINTR) {
            m_ended = true;
            return false;
        }
    }
    if (WIFEXITED(m_status) || WIFSIGNALED(m_status)) {
        m_ended = true;
        return false;
    }
    const int signal = WSTOPSIG(m_status);
    if (signal == (SIGTRAP | 0x80)) {
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info), &info) > 0) {
            m_inCall = info.op == PTRACE_SYSCALL_INFO_ENTRY;
            // Number and arguments are taken at the entry and kept through the return, so
            // CallNumber still names the call after a RunTo with afterIt.
            if (m_inCall) {
                m_number = static_cast<long>(info.entry.nr);
                std::copy(std::begin(info.entry.args), std::end(info.entry.args), m_args);
            }
        }
    } else if ((m_status >> 8) != (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
        m_signal = signal;  // a signal on its way to the child: it gets it as it would untraced
    }
    return true;
}

bool TracedChild::OnFile(const struct stat& target) const
{
    struct stat seen {};
    // The cast restores the sign of a descriptor held in a 64-bit register: 0xffffff9c becomes
    // -100, which is AT_FDCWD.
    const int first = static_cast<int>(m_args[0]);
    if (NamesFileByPath(m_number)) {
        const auto path = ChildText(m_pid, m_args[0]);
        return path && ::lstat(SeenFromHere(m_pid, AT_FDCWD, *path).c_str(), &seen) == 0 && SameEntry(seen, target);
    }
    if (NamesFileInFolder(m_number) && m_args[1] != 0) {
        const auto name = ChildText(m_pid, m_args[1]);
        if (!name) {
            return false;
        }
        if (!name->empty()) {
            return ::lstat(SeenFromHere(m_pid, first, *name).c_str(), &seen) == 0 && SameEntry(seen, target);
        }
    }
    // The descriptor's own file: /proc leads to it, whatever it is.
    const std::string descriptor = "/proc/" + std::to_string(m_pid) + "/fd/" + std::to_string(first);
    // stat follows the /proc link to the open file, where lstat would describe the link. A first
    // argument that is no open descriptor makes it fail, and the call does not match.
    return ::stat(descriptor.c_str(), &seen) == 0 && SameEntry(seen, target);
}

bool TracedChild::RunTo(const FileCall& call)
{
    // The file's identity is taken once, before the child goes on: it must exist by now, and
    // another file later put under its name does not match.
    struct stat target {};
    if (!started() || ::lstat(call.file.c_str(), &target) != 0) {
        return false;
    }
    bool waitingForReturn = false;
    while (Step()) {
        if (WSTOPSIG(m_status) != (SIGTRAP | 0x80)) {
            continue;
        }
        if (!m_inCall) {
            if (waitingForReturn) {
                return true;
            }
            // If an earlier RunTo left the child at a call's entry, the first stop now is that
            // call's return. It is passed over, so the same call is not found twice.
            continue;
        }
        if (std::find(call.numbers.begin(), call.numbers.end(), m_number) != call.numbers.end() &&
            OnFile(target)) {
            if (!call.afterIt) {
                return true;
            }
            waitingForReturn = true;
        }
    }
    return false;
}

int TracedChild::CountCallsToEnd(const std::vector<long>& numbers)
{
    // A call stops the child twice with the same m_number, so entries alone are counted. A call
    // already held at its entry by RunTo is not included.
    int count = 0;
    while (started() && Step()) {
        if (WSTOPSIG(m_status) == (SIGTRAP | 0x80) && m_inCall &&
            std::find(numbers.begin(), numbers.end(), m_number) != numbers.end()) {
            ++count;
        }
    }
    return count;
}

std::map<long, int> TracedChild::CountEveryCallToEnd()
{
    std::map<long, int> counts;
    while (started() && Step()) {
        if (WSTOPSIG(m_status) == (SIGTRAP | 0x80) && m_inCall) {
            ++counts[m_number];
        }
    }
    return counts;
}

void TracedChild::Kill()
{
    if (m_pid <= 0 || m_ended) {
        return;
    }
    ::kill(m_pid, SIGKILL);
    // A stop may still be reported ahead of the death, so the wait repeats until the status says
    // exited or killed; that last wait also reaps the child.
    for (;;) {
        const pid_t got = ::waitpid(m_pid, &m_status, 0);
        if ((got == m_pid && (WIFEXITED(m_status) || WIFSIGNALED(m_status))) || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    m_ended = true;
}

int TracedChild::Finish()
{
    while (Step()) {
    }
    // Step leaves the final status in m_status: an exit with 3 gives 3, and after Kill, SIGKILL
    // (9) gives 137.
    if (WIFEXITED(m_status)) {
        return WEXITSTATUS(m_status);
    }
    return WIFSIGNALED(m_status) ? 128 + WTERMSIG(m_status) : -1;
}

}  // namespace chronak::test
