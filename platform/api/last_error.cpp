// The last error of the calling thread where the system keeps none of the Win32 kind.
#include "platform/api/file_system.h"

namespace chronak {

namespace {

thread_local DWORD t_lastError = 0;

}  // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

}  // namespace chronak
