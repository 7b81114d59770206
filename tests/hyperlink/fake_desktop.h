// A desktop in a temporary folder for the launcher's tests: its own home and XDG folders, a
// folder of stand-in programs first on PATH, and a record of what those programs were given.
// What runs on it runs in a child process whose environment names these folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/shell.h"
#include "tests/support/test_support.h"

namespace chronak::test {

class FakeDesktop {
public:
    FakeDesktop();

    std::string operator/(const std::string& name) const { return m_dir / name; }
    // HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS (two), XDG_DATA_HOME, XDG_DATA_DIRS (two).
    std::string home() const { return m_dir / "home"; }
    std::string configHome() const { return m_dir / "config"; }
    std::string configDir(int n) const { return m_dir / ("xdg" + std::to_string(n)); }
    std::string dataHome() const { return m_dir / "data"; }
    std::string dataDir(int n) const { return m_dir / ("share" + std::to_string(n)); }
    std::string bin() const { return m_dir / "bin"; }

    // The environment of a program started on this desktop.
    const ChildEnvironment& environment() const { return m_environment; }
    // Runs body in a child process with that environment (see RunInChild).
    void Run(const std::function<void()>& body);

    // A program in bin (or at a full path) that records its arguments and its process id and
    // then exits with the given code; a negative code makes it kill itself with that signal.
    std::string AddRecorder(const std::string& name, int exitCode = 0);
    // Stand-ins for every shell a launcher might reach through PATH.
    void AddShellSpies();

    // applications/<relativePath> below a data folder, with the given Exec line (none if null).
    void AddDesktopEntry(const std::string& dataFolder, const std::string& relativePath,
                         const char* exec);
    // mimeapps.list in a folder, with one [Default Applications] line for text/html.
    void SetDefaultBrowser(const std::string& folder, const std::string& ids);

    // The arguments a recorder got, or nothing when it has not run (yet).
    std::optional<std::vector<std::string>> Recorded(const std::string& name) const;
    // Waits up to 5 s for a recorder that was started without being waited for.
    std::optional<std::vector<std::string>> AwaitRecord(const std::string& name) const;
    // The process id a recorder had, or -1.
    int RecordedPid(const std::string& name) const;

private:
    TempDir m_dir;
    ChildEnvironment m_environment;
};

// Passes every call to the platform's shell and counts them.
class CountingShell final : public IShell {
public:
    int Execute(HWND owner, const char* operation, const char* file, const char* parameters,
                     const char* directory, int showCommand) override;
    LONG OpenKey(HKEY key, const char* subKey, DWORD options, DWORD access,
                      HKEY* result) override;
    LONG QueryValue(HKEY key, const char* subKey, char* value, LONG* size) override;
    LONG CloseKey(HKEY key) override;
    UINT WinExec(const char* commandLine, int showCommand) override;

    int shellCalls = 0;
    std::vector<std::string> keysOpened;
    int keysClosed = 0;
    std::vector<std::string> commandLines;
};

}  // namespace chronak::test
