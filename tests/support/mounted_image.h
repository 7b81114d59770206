// A file-system image of a chosen type, made and mounted for a test, for stamping and undoing
// on media that keep less than ext4 does (FAT, a full disk).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace chronak::test {

// A file-system image made by a mkfs program and mounted for the object's lifetime: by the
// kernel through a loop device where it can (root, a driver for the type), else through a FUSE
// program. reason() says why it is not mounted.
class MountedImage {
public:
    struct Recipe {
        std::string type;                  // the kernel's name for it
        std::string package;               // the Debian package of its mkfs
        off_t megabytes;
        std::vector<std::string> mkfs;     // the image's path is added
        std::vector<std::string> fuse;     // image and mount point are added; empty for none
    };

    // FAT as Windows and cameras write it; fusefat where the kernel cannot mount it.
    static Recipe Fat() { return {"vfat", "dosfstools", 8, {"mkfs.vfat"}, {"fusefat", "-o", "rw+"}}; }

    explicit MountedImage(const Recipe& recipe);
    ~MountedImage();
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    bool mounted() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }
    const std::string& root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root + "/" + name; }

private:
    bool IsMountPoint() const;

    TempDir m_dir;
    std::string m_root;
    std::string m_reason;
    std::vector<std::string> m_unmount;
};

}  // namespace chronak::test
