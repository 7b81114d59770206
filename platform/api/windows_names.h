// The Windows names the logic is written in, with Windows' own values, for systems without
// <windows.h>. Included only through platform/api/win_types.h, never beside <windows.h>.
#pragma once

#if defined(_WIN32)
#error "On Windows the names come from <windows.h>: include platform/api/win_types.h"
#endif

#include <cstdint>

namespace chronak {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;

// BOOL is an int and Win32 calls may answer any nonzero value for success, so test a result
// against FALSE or zero, not for equality with TRUE.
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Calendar fields; no zone is implied, the caller knows whether they are local or UTC.
struct SYSTEMTIME {
    // A default-made value is not a date: its year, month and day of 0 are refused by
    // CalendarToFileTime.
    WORD wYear = 0;
    WORD wMonth = 0;
    // 0 is Sunday; UtcFieldsFromUnix fills it in.
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00.
struct FILETIME {
    // The low word comes first, so two times are compared by joining the words with FileTimeTicks,
    // not member by member in this order. A count of 2^32 ticks is low 0, high 1.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Attributes are single bits combined with |.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
// Means that no other attribute is set, so Windows accepts it only when it stands alone.
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
// Has every bit set, so it must be ruled out before single attributes are tested, or each of them
// would seem present.
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// An open file or listing; opaque to the logic.
using HANDLE = void*;
// Failure is -1 here, not null, so a null check does not catch it. The cast from an integer is not
// allowed in a constant expression, hence const instead of constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// A window and an open registry key; opaque to the logic.
using HWND = void*;

using HKEY = struct HKEY__*;
// A predefined key, usable as a starting point without being opened first.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));

inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;

// Show commands are alternatives, not bits to combine.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// Failure answers of ShellExecute; anything above 32 is success.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_SHARE = 26;
inline constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
inline constexpr int SE_ERR_DDETIMEOUT = 28;
inline constexpr int SE_ERR_DDEFAIL = 29;
inline constexpr int SE_ERR_DDEBUSY = 30;
inline constexpr int SE_ERR_NOASSOC = 31;
// The highest failure code, which is why IShell::Execute succeeds only above 32 while WinExec
// succeeds above 31.
inline constexpr int SE_ERR_DLLNOTFOUND = 32;

// Registry calls return these codes directly, as LONG; RegistryStatus makes the conversion.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
// The usual end of a listing in Win32, to be told apart from a real failure of FindNext.
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_CRC = 23;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BUSY = 170;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
// The buffer was too small; the call can be repeated with a larger one.
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_ARITHMETIC_OVERFLOW = 534;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_INVALID_TIME = 1901;
inline constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// The button sets are numbers in the low four bits, not flags: MB_YESNOCANCEL (3) equals
// MB_OKCANCEL | MB_ABORTRETRYIGNORE. Mask with MB_TYPEMASK, then compare.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
inline constexpr UINT MB_YESNOCANCEL = 0x03;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_RETRYCANCEL = 0x05;
inline constexpr UINT MB_TYPEMASK = 0x0F;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
// Holds the bits of both MB_ICONSTOP and MB_ICONQUESTION, so an icon too must be masked with
// MB_ICONMASK before it is compared.
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The common dialogs' error for a selection longer than the buffer the dialog was given.
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// Zero, so it cannot be found with &; it is the absence of the other alignments.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
// A separate bit that combines with an alignment.
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;

using COLORREF = DWORD;
constexpr COLORREF RGB(int r, int g, int b)
{
    // Red lies in the lowest byte: RGB(255, 128, 0) is 0x0080FF. The masks keep an oversized
    // component out of its neighbour, so 256 counts as 0.
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

}  // namespace chronak
