#pragma once

#include "platform/api/win_types.h"

namespace chronak {

// The Win32 code whose meaning (and German text) fits an errno value. A value without a
// counterpart keeps its number under APPLICATION_ERROR_BIT.
DWORD Win32ErrorFromErrno(int error);

// Sets the last error from errno and answers it.
DWORD SetLastErrorFromErrno();

}  // namespace chronak
