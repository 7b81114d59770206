// A second process that holds a file open for writing, as another program would:
//   win32_file_holder PATH READY RELEASE
// READY and RELEASE are inherited event handles: the first is set once the file is open, the
// file stays open until the second is set (or half a minute has passed).
//   win32_file_holder PATH
// From a shell script: prints "held" once the file is open and keeps it until the process is
// ended (or a minute has passed).
#include <windows.h>

#include <cstdio>
#include <cwchar>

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
    if (argc != 4) {
        return 2;
    }
    const auto ready = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::wcstoll(argv[2], nullptr, 10)));
    const auto release = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::wcstoll(argv[3], nullptr, 10)));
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
