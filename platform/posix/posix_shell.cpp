// The shell operations on a Linux desktop.
//
// Execute "open" runs `xdg-open LINK` (argument vector, no shell) and waits for it, but
// not for long: where no desktop opener is known, xdg-open runs the browser itself and would
// hold the dialog until the browser is closed. Still running after the shell's patience (3 s
// unless it was made with another), it has found something to run: that counts as opened, and
// it is reaped in the background. Its outcome becomes a result code:
//   exit 0                                     -> 42 (success, above 32)
//   not installed (ENOENT, ENOTDIR at start)   -> SE_ERR_FNF (2)
//   exit 1, error in the command line syntax   -> SE_ERR_ASSOCINCOMPLETE (27)
//   exit 2, a file does not exist              -> SE_ERR_FNF (2)
//   exit 3, a required tool is missing         -> SE_ERR_NOASSOC (31)
//   exit 4, the action failed                  -> SE_ERR_DDEFAIL (29)
//   exit 5, no permission to read a file       -> SE_ERR_ACCESSDENIED (5)
//   any other exit, death by a signal          -> SE_ERR_DDEFAIL (29)
//   cannot be started otherwise                -> 5 (EACCES, EPERM), 8 (ENOMEM), 11 (ENOEXEC),
//                                                 else 0
//
// The association of web pages: the key ".htm" holds the desktop-entry id of the default
// application for text/html; "<id>\shell\open\command" holds that entry's Exec line.
//
// WinExec splits the line by the Exec quoting rules and starts it without a shell and without
// waiting; a thread of its own reaps it, so no zombie stays and no SIGCHLD handler is needed.
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/posix_shell.h"
#include "platform/posix/xdg_association.h"
#include "platform/api/win_errors.h"

extern char** environ;

namespace chronak {

// An open association key: the default value, when it has one.
struct HKEY__ {
    bool hasValue = false;
    std::string value;
};

namespace {

constexpr int kShellSuccess = 42;
constexpr UINT kExecSuccess = 33;

// Starts argv[0] (searched on PATH) with the signals this process ignores or blocks (SIGIO for
// the file leases, say) back to normal. Answers 0 or the errno of the failed start.
int Spawn(const std::vector<std::string>& arguments, pid_t& pid)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        return ENOMEM;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGIO);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = ::posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    pid_t rc;
    while ((rc = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return rc == pid ? status : -1;
}

// The status of pid if it ends within the patience; false (still running) otherwise.
bool WaitAtMost(pid_t pid, std::chrono::milliseconds patience, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const pid_t rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) {
            return true;
        }
        if (rc < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ShellResultFromStartError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return SE_ERR_FNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    case ENOEXEC: return static_cast<int>(ERROR_BAD_FORMAT);
    default: return 0;
    }
}

int ShellResultFromStatus(int status)
{
    if (status == -1 || !WIFEXITED(status)) {
        return SE_ERR_DDEFAIL;
    }
    switch (WEXITSTATUS(status)) {
    case 0: return kShellSuccess;
    case 1: return SE_ERR_ASSOCINCOMPLETE;
    case 2: return SE_ERR_FNF;
    case 3: return SE_ERR_NOASSOC;
    case 5: return SE_ERR_ACCESSDENIED;
    default: return SE_ERR_DDEFAIL;
    }
}

UINT ExecResultFromStartError(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ELIBBAD:
    case EINVAL: return ERROR_BAD_FORMAT;
    default: return 0;
    }
}

void ReapInBackground(pid_t pid)
{
    try {
        std::thread([pid] { WaitFor(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until this process ends.
    }
}


bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

int PosixShell::Execute(HWND, const char* operation, const char* file, const char*, const char*, int)
{
    if (operation != nullptr && std::strcmp(operation, "open") != 0) {
        return SE_ERR_NOASSOC;
    }
    if (file == nullptr) {
        return SE_ERR_FNF;
    }
    pid_t pid = -1;
    if (const int error = Spawn({"xdg-open", file}, pid); error != 0) {
        return ShellResultFromStartError(error);
    }
    int status = 0;
    if (!WaitAtMost(pid, m_openerPatience, status)) {
        ReapInBackground(pid);
        return kShellSuccess;
    }
    return ShellResultFromStatus(status);
}

LONG PosixShell::OpenKey(HKEY key, const char* subKey, DWORD, DWORD, HKEY* result)
{
    if (key != HKEY_CLASSES_ROOT) {
        return RegistryStatus(ERROR_INVALID_HANDLE);
    }
    if (result == nullptr) {
        return RegistryStatus(ERROR_INVALID_PARAMETER);
    }
    const std::string path = subKey != nullptr ? subKey : "";
    const std::string::size_type suffixLength = sizeof kOpenCommandKeySuffix - 1;
    HKEY__ opened;
    if (EqualsIgnoringCase(path, ".htm")) {
        opened.value = xdg::DefaultApplication("text/html");
        opened.hasValue = !opened.value.empty();
        if (!opened.hasValue) {
            return RegistryStatus(ERROR_FILE_NOT_FOUND);
        }
    } else if (path.size() > suffixLength &&
               EqualsIgnoringCase(path.substr(path.size() - suffixLength), kOpenCommandKeySuffix)) {
        const std::string entry = xdg::FindDesktopEntry(path.substr(0, path.size() - suffixLength));
        if (entry.empty()) {
            return RegistryStatus(ERROR_FILE_NOT_FOUND);
        }
        opened.hasValue = xdg::ReadExecKey(entry, opened.value);
    } else {
        return RegistryStatus(ERROR_FILE_NOT_FOUND);
    }
    *result = new HKEY__(std::move(opened));
    return RegistryStatus(ERROR_SUCCESS);
}

LONG PosixShell::QueryValue(HKEY key, const char* subKey, char* value, LONG* size)
{
    if (key == nullptr || key == HKEY_CLASSES_ROOT) {
        return RegistryStatus(ERROR_INVALID_HANDLE);
    }
    if ((subKey != nullptr && subKey[0] != '\0') || !key->hasValue) {
        return RegistryStatus(ERROR_FILE_NOT_FOUND);
    }
    if (size == nullptr) {
        return RegistryStatus(ERROR_INVALID_PARAMETER);
    }
    const std::string::size_type length = std::strlen(key->value.c_str());
    const LONG needed = static_cast<LONG>(length + 1);
    if (value != nullptr && *size < needed) {
        *size = needed;
        return RegistryStatus(ERROR_MORE_DATA);
    }
    if (value != nullptr) {
        std::memcpy(value, key->value.c_str(), length + 1);
    }
    *size = needed;
    return RegistryStatus(ERROR_SUCCESS);
}

LONG PosixShell::CloseKey(HKEY key)
{
    if (key == nullptr || key == HKEY_CLASSES_ROOT) {
        return RegistryStatus(ERROR_INVALID_HANDLE);
    }
    delete key;
    return RegistryStatus(ERROR_SUCCESS);
}

UINT PosixShell::WinExec(const char* commandLine, int)
{
    std::vector<std::string> arguments;
    if (commandLine == nullptr || !xdg::SplitCommandLine(commandLine, arguments)) {
        return ERROR_BAD_FORMAT;
    }
    if (arguments.empty() || arguments[0].empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    pid_t pid = -1;
    if (const int error = Spawn(arguments, pid); error != 0) {
        return ExecResultFromStartError(error);
    }
    ReapInBackground(pid);
    return kExecSuccess;
}

IShell& DefaultShell()
{
    static PosixShell shell;
    return shell;
}

}  // namespace chronak
