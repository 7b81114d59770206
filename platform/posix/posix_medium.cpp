#include "platform/posix/posix_medium.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/local_time.h"

namespace chronak::posix {

namespace {

// The kernel's magic numbers (linux/magic.h and the file systems' own headers).
struct KnownType {
    std::uint64_t magic;
    TimeGrain grain;
};

constexpr KnownType kKnownTypes[] = {
    {0xEF53, kExt4Grain},                       // ext2, ext3, ext4
    {0x58465342, kXfsGrain},                    // xfs
    {0x9123683E, kExactGrain},                  // btrfs: 64-bit seconds
    {0x01021994, kExactGrain},                  // tmpfs: the kernel's own
    {0xF2F52010, kExactGrainOfUnknownSpan},     // f2fs
    {0x2FC12FC1, kExactGrainOfUnknownSpan},     // zfs
    {0x794C7630, kExactGrainOfUnknownSpan},     // overlayfs: the limits of the one below
    {0x7366746E, kFileTimeGrainOfUnknownSpan},  // ntfs3
    {0x5346544E, kFileTimeGrainOfUnknownSpan},  // ntfs
    {0xFF534D42, kFileTimeGrainOfUnknownSpan},  // cifs: the server's
    {0xFE534D42, kFileTimeGrainOfUnknownSpan},  // smb2
    {0x4D44, kFatGrain},            // msdos, vfat
    {0x2011BAB0, kExFatGrain},      // exfat
};

// FUSE's magic names no medium: the mount table and the medium itself may.
constexpr std::uint64_t kFuseMagic = 0x65735546;

// A FUSE driver of FAT media, by the type the mount table gives its mounts.
constexpr std::string_view kFuseFatTypes[] = {"fuse.fusefat"};

// The type and the source the mount table gives the mount a descriptor lies on; false when the
// table cannot be read or names no such mount.
bool TypeAndSourceOfMount(int fd, std::string& type, std::string& source)
{
    struct statx status {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || !(status.stx_mask & STATX_MNT_ID)) {
        return false;
    }
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr) {
        return false;
    }
    // A line: id, parent, device, root, mount point, options, optional fields, "-", type,
    // source, the file system's options. Blanks inside a field are escaped as \ooo: such a
    // source is left so, and opens nothing that could be taken for the mount's device.
    const std::string id = std::to_string(status.stx_mnt_id) + ' ';
    char* line = nullptr;
    std::size_t capacity = 0;
    bool found = false;
    while (!found && getline(&line, &capacity, table) > 0) {
        const std::string_view text = line;
        const std::size_t separator = text.find(" - ");
        if (!text.starts_with(id) || separator == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = text.substr(separator + 3);
        const std::size_t typeEnd = rest.find(' ');
        if (typeEnd == std::string_view::npos) {
            break;
        }
        const std::size_t sourceEnd = rest.find_first_of(" \n", typeEnd + 1);
        type = rest.substr(0, typeEnd);
        source = rest.substr(typeEnd + 1, sourceEnd - typeEnd - 1);
        found = true;
    }
    std::free(line);
    std::fclose(table);
    return found;
}

// Whether the node is the block device of the mount a file lies on.
bool IsTheDeviceOf(const struct stat& node, const struct stat& file)
{
    return S_ISBLK(node.st_mode) && node.st_rdev == file.st_dev;
}

// What the boot sector of the block device a FUSE driver serves the mount from says it holds:
// nothing where it cannot be read (a user may not read a disk) or the source names another node,
// which is never opened.
std::optional<TimeGrain> GrainOfTheBlockDevice(int fd, const std::string& source)
{
    struct stat file {};
    struct stat named {};
    if (fstat(fd, &file) != 0 || stat(source.c_str(), &named) != 0 || !IsTheDeviceOf(named, file)) {
        return std::nullopt;
    }
    const int device = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (device < 0) {
        return std::nullopt;
    }
    struct stat opened {};
    unsigned char sector[512];
    const bool read = fstat(device, &opened) == 0 && IsTheDeviceOf(opened, file) &&
                      pread(device, sector, sizeof sector, 0) == static_cast<ssize_t>(sizeof sector);
    close(device);
    if (!read) {
        return std::nullopt;
    }
    const auto says = [&sector](std::size_t at, const char* text) {
        return std::memcmp(sector + at, text, std::strlen(text)) == 0;
    };
    // exFAT names itself in the OEM field; FAT in the type field of its boot sector, which ends
    // in 55 AA. exfat-fuse keeps a time to the second, not to exFAT's 10 ms: as coarse as FAT, as
    // any FUSE medium is taken.
    if (says(3, "EXFAT   ") ||
        (sector[510] == 0x55 && sector[511] == 0xAA &&
         (says(54, "FAT12   ") || says(54, "FAT16   ") || says(54, "FAT     ") || says(82, "FAT32   ")))) {
        return kFatGrain;
    }
    return std::nullopt;
}

// A FUSE mount is FAT or exFAT where its driver is one of theirs or its block device holds one.
TimeGrain GrainOfFuseMount(int fd)
{
    std::string type;
    std::string source;
    if (!TypeAndSourceOfMount(fd, type, source)) {
        return kUnknownGrain;
    }
    for (const std::string_view fat : kFuseFatTypes) {
        if (type == fat) {
            return kFatGrain;
        }
    }
    if (type == "fuseblk" || type.starts_with("fuseblk.")) {
        return GrainOfTheBlockDevice(fd, source).value_or(kUnknownGrain);
    }
    return kUnknownGrain;
}

// The grain by the type fstatfs tells; nothing when it cannot be asked.
std::optional<TimeGrain> AskedGrain(int fd)
{
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) {
        return std::nullopt;
    }
    const auto magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(info.f_type));
    if (magic == kFuseMagic) {
        return GrainOfFuseMount(fd);
    }
    for (const KnownType& known : kKnownTypes) {
        if (known.magic == magic) {
            return known.grain;
        }
    }
    return kUnknownGrain;
}

}  // namespace

bool HoldsTheTime(const TimeGrain& grain, std::int64_t seconds)
{
    if (!grain.heldAtBest.Holds(seconds)) {
        return false;
    }
    if (!grain.onlyYears1980To2107) {
        return true;
    }
    LocalReading reading;
    return LocalFieldsFromInstant(seconds, reading) && reading.year >= 1980 && reading.year <= 2107;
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
