// What the dialogs' commands work with, built once when a program starts: the file system their
// runs reach files through, and the clock the progress window's throttle reads. The platform's
// own unless a caller (a test) gives others.
#pragma once

#include "platform/api/file_system.h"
#include "stamp/run.h"

namespace chronak {

struct CommandContext {
    IFileSystem& fileSystem = DefaultFileSystem();
    IRunClock& clock = SteadyRunClock();
};

}  // namespace chronak
