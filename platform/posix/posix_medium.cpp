#include "platform/posix/posix_medium.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <optional>

namespace chronak::posix {

namespace {

// The kernel's magic numbers (linux/magic.h and the file systems' own headers).
struct KnownType {
    std::uint64_t magic;
    TimeGrain grain;
};

constexpr KnownType kKnownTypes[] = {
    {0xEF53, kExactGrain},          // ext2, ext3, ext4
    {0x58465342, kExactGrain},      // xfs
    {0x9123683E, kExactGrain},      // btrfs
    {0x01021994, kExactGrain},      // tmpfs
    {0xF2F52010, kExactGrain},      // f2fs
    {0x2FC12FC1, kExactGrain},      // zfs
    {0x794C7630, kExactGrain},      // overlayfs
    {0x7366746E, kFileTimeGrain},   // ntfs3
    {0x5346544E, kFileTimeGrain},   // ntfs
    {0xFF534D42, kFileTimeGrain},   // cifs
    {0xFE534D42, kFileTimeGrain},   // smb2
    {0x4D44, kFatGrain},            // msdos, vfat
    {0x2011BAB0, kExFatGrain},      // exfat
};

// The grain by the type fstatfs tells; nothing when it cannot be asked.
std::optional<TimeGrain> AskedGrain(int fd)
{
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) {
        return std::nullopt;
    }
    const auto magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type));
    for (const KnownType& known : kKnownTypes) {
        if (known.magic == magic) {
            return known.grain;
        }
    }
    return kUnknownGrain;
}

}  // namespace

bool WhatTheMediumMade(int fd, const timespec (&written)[2], const struct stat& read, struct stat& again)
{
    again = read;
    if (futimens(fd, written) != 0 || fstat(fd, &again) != 0) {
        again = read;
        return false;
    }
    if (SameTime(again.st_mtim, read.st_mtim) && SameTime(again.st_atim, read.st_atim)) {
        return true;
    }
    const timespec theirs[2] = {read.st_atim, read.st_mtim};
    futimens(fd, theirs);
    return false;
}

TimeGrain GrainOfFileSystem(int fd)
{
    return AskedGrain(fd).value_or(kUnknownGrain);
}

TimeGrain MountGrains::Of(std::uint64_t mount, int fd)
{
    const std::lock_guard<std::mutex> lock(m_guard);
    for (const auto& [known, grain] : m_known) {
        if (known == mount) {
            return grain;
        }
    }
    // One that cannot be asked now is asked again at its next file.
    const std::optional<TimeGrain> grain = AskedGrain(fd);
    if (!grain) {
        return kUnknownGrain;
    }
    m_known.emplace_back(mount, *grain);
    return *grain;
}

}  // namespace chronak::posix
