// The Windows program from its entry point to the end of the main dialog.
#pragma once

namespace chronak::win32 {

// Installs the Win32 windows behind the commands' interfaces and runs the main dialog; the
// process's exit code.
int RunChronak();

}  // namespace chronak::win32
