// Platform error codes (Win32 numbering), so that failures keep one meaning across backends.
#pragma once

#include "platform/api/win_types.h"

namespace chronak {

// Bit 29 marks codes defined by an application rather than the system; an errno without a
// Win32 counterpart travels in the low bits so that nothing of it is lost.
inline constexpr DWORD APPLICATION_ERROR_BIT = 0x20000000;

}  // namespace chronak
