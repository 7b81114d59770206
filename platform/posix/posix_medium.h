// What a file system keeps of the times a stamp sets, told by its type.
#pragma once

#include "platform/api/time_grain.h"

namespace chronak::posix {

// The grain of the file system a descriptor lies on (one fstatfs); an unknown type is taken as
// coarse as FAT, and so is one that cannot be asked.
TimeGrain GrainOfFileSystem(int fd);

}  // namespace chronak::posix
