// A file-system image made by a mkfs program and mounted for the object's lifetime, for tests on
// media that behave otherwise than the temporary folder's: by the kernel through a loop device
// where it can (root, a driver for the type), else through a FUSE program, as root or not, under
// fuse2's fusermount or fuse3's.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace chronak::test {

class MountedImage {
public:
    struct Recipe {
        std::string type;                  // the kernel's name for it; empty: FUSE only
        std::string package;               // the Debian package of its mkfs
        off_t megabytes;
        std::vector<std::string> mkfs;     // the image's path is added
        std::vector<std::string> fuse;     // image and mount point are added; empty for none
        // Whether the FUSE program, run by root, mounts only a block device (a loop device of the
        // image), as exfat-fuse does.
        bool fuseTakesADeviceFromRoot = false;
    };

    // FAT as Windows and cameras write it; fusefat where the kernel cannot mount it.
    static Recipe Fat() { return {"vfat", "dosfstools", 8, {"mkfs.vfat"}, {"fusefat", "-o", "rw+"}}; }
    // exFAT as cameras write it on SDXC cards; exfat-fuse where the kernel cannot mount it.
    static Recipe ExFat() { return {"exfat", "exfatprogs", 8, {"mkfs.exfat"}, {"mount.exfat-fuse"}, true}; }
    // FAT through fusefat under a name no program knows for a FAT driver: a medium that may store
    // another moment than the one written, and tells it only when read back.
    static Recipe FatOfAnUnknownDriver()
    {
        return {"", "dosfstools", 8, {"mkfs.vfat"}, {"fusefat", "-o", "rw+,subtype=card"}};
    }

    explicit MountedImage(const Recipe& recipe);
    ~MountedImage();
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Unmounts the image and mounts it again the same way, as a medium taken out and put back in;
    // false (with reason()) when it is not mounted afterwards.
    bool Remount();

    bool mounted() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }
    const std::string& root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root + "/" + name; }

private:
    bool Mount();
    bool MountThroughFuse();
    bool IsMountPoint() const;

    Recipe m_recipe;
    TempDir m_dir;
    std::string m_image;
    std::string m_root;
    std::string m_reason;
    std::vector<std::string> m_unmount;
    std::vector<std::string> m_lazyUnmount;  // where the unmount fails: the tree is let go of at once
};

}  // namespace chronak::test
