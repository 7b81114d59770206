// What a file system keeps of the times a stamp sets, told by its type.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/api/time_grain.h"

namespace chronak::posix {

// The grain of the file system a descriptor lies on (one fstatfs); an unknown type is taken as
// coarse as FAT, and so is one that cannot be asked.
TimeGrain GrainOfFileSystem(int fd);

// The grain of each mount, asked at its first file: a mount's file system never changes, and the
// kernel gives no two mounts one unique id while it runs, so an answer holds as long as this object.
class MountGrains {
public:
    // mount: the unique id of the mount the descriptor lies on.
    TimeGrain Of(std::uint64_t mount, int fd);

private:
    std::mutex m_guard;
    std::vector<std::pair<std::uint64_t, TimeGrain>> m_known;  // a run meets few mounts
};

}  // namespace chronak::posix
