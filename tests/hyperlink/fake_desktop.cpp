#include "tests/hyperlink/fake_desktop.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace chronak::test {

FakeDesktop::FakeDesktop()
{
    for (const std::string& folder : {home(), configHome(), configDir(1), configDir(2), dataHome(),
                                      dataDir(1), dataDir(2), bin(), m_dir / "records"}) {
        std::filesystem::create_directories(folder);
    }
    m_environment.Set("HOME", home());
    m_environment.Set("XDG_CONFIG_HOME", configHome());
    m_environment.Set("XDG_CONFIG_DIRS", configDir(1) + ":" + configDir(2));
    m_environment.Set("XDG_DATA_HOME", dataHome());
    m_environment.Set("XDG_DATA_DIRS", dataDir(1) + ":" + dataDir(2));
    m_environment.Set("PATH", bin() + ":/usr/bin:/bin");
}

void FakeDesktop::Run(const std::function<void()>& body)
{
    // What body changes in memory stays in the child, so counters have to be checked inside body;
    // only files can be checked afterwards.
    RunInChild(m_environment, body);
}

std::string FakeDesktop::AddRecorder(const std::string& name, int exitCode)
{
    // A name with a slash is taken as a full path. The record uses the file name alone, so "/x/My
    // Apps/browser" is read back as "browser", and two recorders of that name would share one
    // record.
    const std::string path = name.find('/') == std::string::npos ? bin() + "/" + name : name;
    const std::string record = m_dir / ("records/" + std::filesystem::path(name).filename().string());
    // The record appears at once and complete (mv), so a waiting test never reads half of it.
    const std::string end = exitCode < 0 ? "kill -" + std::to_string(-exitCode) + " $$\n"
                                         : "exit " + std::to_string(exitCode) + "\n";
    // The process id is written first, so it is there once the record is. Absolute paths to sh and
    // mv keep the script off PATH, where spies may stand in. Without arguments printf still writes
    // one NUL, which reads back as one empty argument.
    WriteFile(path,
              "#!/bin/sh\n"
              "echo $$ > '" + record + ".pid'\n"
              "printf '%s\\0' \"$@\" > '" + record + ".part'\n"
              "/bin/mv '" + record + ".part' '" + record + "'\n" + end,
              0755);
    return path;
}

void FakeDesktop::AddShellSpies()
{
    for (const char* shell : {"sh", "bash", "dash"}) {
        AddRecorder(shell);
    }
}

void FakeDesktop::AddDesktopEntry(const std::string& dataFolder, const std::string& relativePath,
                                  const char* exec)
{
    const std::filesystem::path path = dataFolder + "/applications/" + relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::string content = "[Desktop Entry]\nType=Application\nName=Browser\n";
    if (exec != nullptr) {
        content += std::string("Exec=") + exec + "\n";
    }
    // The second group holds a decoy: a reader that takes Exec from outside [Desktop Entry] gets
    // "wrong".
    WriteFile(path.string(), content + "\n[Desktop Action new-window]\nExec=wrong %u\n");
}

void FakeDesktop::SetDefaultBrowser(const std::string& folder, const std::string& ids)
{
    std::filesystem::create_directories(folder);
    // Both wrong.desktop lines are decoys for a reader that ignores the group or the key.
    WriteFile(folder + "/mimeapps.list",
              "[Added Associations]\ntext/html=wrong.desktop;\n\n"
              "[Default Applications]\nx-scheme-handler/http=wrong.desktop\ntext/html=" + ids + "\n");
}

std::optional<std::vector<std::string>> FakeDesktop::Recorded(const std::string& name) const
{
    const std::string record = m_dir / ("records/" + name);
    struct stat st {};
    if (::stat(record.c_str(), &st) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    const std::string content = ReadFile(record);
    // Each argument ends with a NUL, so "a\0bc\0" gives "a" and "bc", and blanks or line breaks
    // inside an argument survive. The loop relies on that last NUL to end.
    for (std::string::size_type begin = 0; begin < content.size();) {
        const auto end = content.find('\0', begin);
        arguments.push_back(content.substr(begin, end - begin));
        begin = end + 1;
    }
    return arguments;
}

std::optional<std::vector<std::string>> FakeDesktop::AwaitRecord(const std::string& name) const
{
    for (int i = 0; i < 500; ++i) {
        if (auto arguments = Recorded(name)) {
            return arguments;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

int FakeDesktop::RecordedPid(const std::string& name) const
{
    const std::string text = ReadFile(m_dir / ("records/" + name + ".pid"));
    return text.empty() ? -1 : std::atoi(text.c_str());
}

int CountingShell::Execute(HWND owner, const char* operation, const char* file,
                                const char* parameters, const char* directory, int showCommand)
{
    ++shellCalls;
    return DefaultShell().Execute(owner, operation, file, parameters, directory, showCommand);
}

LONG CountingShell::OpenKey(HKEY key, const char* subKey, DWORD options, DWORD access,
                                 HKEY* result)
{
    // Noted before the call, so a key that fails to open is listed too.
    keysOpened.emplace_back(subKey);
    return DefaultShell().OpenKey(key, subKey, options, access, result);
}

LONG CountingShell::QueryValue(HKEY key, const char* subKey, char* value, LONG* size)
{
    return DefaultShell().QueryValue(key, subKey, value, size);
}

LONG CountingShell::CloseKey(HKEY key)
{
    ++keysClosed;
    return DefaultShell().CloseKey(key);
}

UINT CountingShell::WinExec(const char* commandLine, int showCommand)
{
    commandLines.emplace_back(commandLine);
    return DefaultShell().WinExec(commandLine, showCommand);
}

}  // namespace chronak::test
