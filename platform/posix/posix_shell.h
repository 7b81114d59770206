// The shell operations on a Linux desktop (see posix_shell.cpp for what each one does there).
#pragma once

#include <chrono>

#include "platform/api/shell.h"

namespace chronak {

class PosixShell final : public IShell {
public:
    // How long "open" waits for xdg-open, which runs the browser itself where no desktop opener is
    // known and would hold the dialog until the browser is closed.
    static constexpr std::chrono::milliseconds kOpenerPatience{3000};

    // openerPatience: how long "open" waits for its opener before one still running counts as
    // opened and is reaped in the background.
    explicit PosixShell(std::chrono::milliseconds openerPatience = kOpenerPatience)
        : m_openerPatience(openerPatience) {}

    int Execute(HWND owner, const char* operation, const char* file, const char* parameters,
                const char* directory, int showCommand) override;
    LONG OpenKey(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result) override;
    LONG QueryValue(HKEY key, const char* subKey, char* value, LONG* size) override;
    LONG CloseKey(HKEY key) override;
    UINT WinExec(const char* commandLine, int showCommand) override;

private:
    std::chrono::milliseconds m_openerPatience;
};

}  // namespace chronak
