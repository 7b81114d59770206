// The shell operations the link launcher needs, named after the Windows calls they stand for:
// the "open" action on a link, read-only access to the class associations, and the start of a
// program from a command line. The launcher reaches them through Shell() so that a test can
// observe every call or replace any answer.
#pragma once

#include <cstdint>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak {

// The key below a class that holds the command of its "open" action.
inline constexpr char kOpenCommandKeySuffix[] = "\\shell\\open\\command";

// An error code as the registry calls answer it.
constexpr LONG RegistryStatus(DWORD code)
{
    return static_cast<LONG>(code);
}

class IShell {
public:
    virtual ~IShell() = default;

    // Carries out an operation ("open") on a file or link through the system's associations.
    // Answers a value above 32 on success, else 0 or an SE_ERR_ code.
    virtual int Execute(HWND owner, const char* operation, const char* file,
                             const char* parameters, const char* directory, int showCommand) = 0;

    // Opens a key below an open key for reading; the key path separates its parts with '\'.
    // Answers ERROR_SUCCESS and the key, or an error code and leaves the key alone.
    virtual LONG OpenKey(HKEY key, const char* subKey, DWORD options, DWORD access,
                              HKEY* result) = 0;
    // With no sub key: the key's default value as zero-terminated text. The size goes in as the
    // buffer's size in bytes and comes back as the value's size with the terminator; a value
    // that does not fit answers ERROR_MORE_DATA and the buffer's content is undefined.
    virtual LONG QueryValue(HKEY key, const char* subKey, char* value, LONG* size) = 0;
    virtual LONG CloseKey(HKEY key) = 0;

    // Starts the program a command line names, with the rest of the line as its arguments, and
    // does not wait for it. Answers a value above 31 on success, else 0, ERROR_FILE_NOT_FOUND,
    // ERROR_PATH_NOT_FOUND or ERROR_BAD_FORMAT.
    virtual UINT WinExec(const char* commandLine, int showCommand) = 0;
};

// The platform's own implementation (chosen by the build).
IShell& DefaultShell();

// Installs another implementation for the lifetime of this object.
using ScopedShell = ScopedReplacement<IShell, DefaultShell>;

// The shell operations in force; the platform's own unless a test installed another.
inline IShell& Shell()
{
    return ScopedShell::Current();
}

}  // namespace chronak
