// What a file system keeps of the times a stamp sets, told by its type.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/api/time_grain.h"

namespace chronak::posix {

// The grain of the file system a descriptor lies on (one fstatfs; for a FUSE mount a look at the
// mount table, and at its block device where it has one); an unknown type is taken as coarse as
// FAT, and so is one that cannot be asked.
TimeGrain GrainOfFileSystem(int fd);

// Whether a medium of the grain may hold a time (seconds since 1970 UTC): within what its kind
// holds at best, and on FAT and exFAT of a year they hold (read as local time), which store any
// other as another moment, while a driver through FUSE still answers a read-back with the moment
// written.
bool HoldsTheTime(const TimeGrain& grain, std::int64_t seconds);

inline bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the times a file holds, read, are what its medium made of the times written to it (FAT
// before 1980, a time clamped to a format's limits) or another program's, set since: written once
// more, the medium makes the same of them again, and another program's times do not come back;
// those are put back as read, and stay. write(times) and look(status) reach the file. again: what
// the file holds after the second write, or read where it could not be made or read. Costs a
// write and a read, and one more write for another program's times.
template <typename Write, typename Look>
bool WhatTheMediumMade(Write write, Look look, const timespec (&written)[2], const struct stat& read,
                       struct stat& again)
{
    again = read;
    if (!write(written) || !look(again)) {
        again = read;
        return false;
    }
    if (SameTime(again.st_mtim, read.st_mtim) && SameTime(again.st_atim, read.st_atim)) {
        return true;
    }
    const timespec theirs[2] = {read.st_atim, read.st_mtim};
    write(theirs);
    return false;
}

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
