// A second process that holds a file open for writing, as another program would:
//   win32_file_holder PATH READY RELEASE
// READY and RELEASE are inherited event handles: the first is set once the file is open, the
// file stays open until the second is set (or half a minute has passed).
//   win32_file_holder --journal PATH READY RELEASE TEXT
// The same for a state file the program's own storage makes at PATH and writes TEXT into, as a
// running run holds its journal.
//   win32_file_holder PATH
// From a shell script: prints "held" once the file is open and keeps it until the process is
// ended (or a minute has passed).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/api/state_storage.h"
#include "platform/win32/wide_text.h"

namespace {

HANDLE InheritedHandle(const wchar_t* text)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::wcstoll(text, nullptr, 10)));
}

int HoldJournal(const wchar_t* path, HANDLE ready, HANDLE release, const wchar_t* text)
{
    std::string corePath, bytes;
    if (!chronak::win32::CorePath(path, corePath) || !chronak::win32::Utf8FromWide(text, bytes)) {
        return 3;
    }
    auto file = chronak::StateStorage().Create(corePath);
    if (!file || !file->Append(bytes)) {
        return 1;
    }
    SetEvent(ready);
    WaitForSingleObject(release, 30000);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2) {
        const HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 1;
        }
        std::puts("held");
        std::fflush(stdout);
        Sleep(60000);
        CloseHandle(file);
        return 0;
    }
    if (argc == 6 && std::wcscmp(argv[1], L"--journal") == 0) {
        return HoldJournal(argv[2], InheritedHandle(argv[3]), InheritedHandle(argv[4]), argv[5]);
    }
    if (argc != 4) {
        return 2;
    }
    const HANDLE ready = InheritedHandle(argv[2]);
    const HANDLE release = InheritedHandle(argv[3]);
    const HANDLE file = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    SetEvent(ready);
    WaitForSingleObject(release, 30000);
    CloseHandle(file);
    return 0;
}
