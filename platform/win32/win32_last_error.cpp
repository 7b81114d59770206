// On Windows the core's last error is the system's own: each back-end call leaves its failure
// there, and the core's own codes travel the same way, so both read back alike.
#include "platform/api/file_system.h"

namespace chronak {

DWORD GetLastError()
{
    return ::GetLastError();
}

void SetLastError(DWORD code)
{
    ::SetLastError(code);
}

}  // namespace chronak
