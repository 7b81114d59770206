/*
 * Builds an empty image file in a temporary folder, has a mkfs program format it, and mounts it
 * through the kernel or, failing that, a FUSE program. Two members carry the state: an empty
 * m_reason means mounted, and m_unmount holds the command that undoes whichever mount succeeded.
 * Remounting and destruction run that command, so neither needs to know which way was taken.
 */
#include "tests/support/mounted_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace chronak::test {

MountedImage::MountedImage(const Recipe& recipe) : m_recipe(recipe)
{
    const std::string mkfs = FindProgram(recipe.mkfs.front());
    if (mkfs.empty()) {
        m_reason = recipe.mkfs.front() + " is missing (package " + recipe.package + ")";
        return;
    }
    m_image = m_dir / "image";
    m_root = m_dir / "mnt";
    const int fd = ::open(m_image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The shift turns megabytes into bytes: 8 becomes 8388608. ftruncate sets that length without
    // writing data.
    if (fd < 0 || ::ftruncate(fd, recipe.megabytes << 20) != 0 || ::mkdir(m_root.c_str(), 0755) != 0) {
        m_reason = std::string("cannot make the image: ") + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    ::close(fd);
    std::vector<std::string> make = recipe.mkfs;
    make.front() = mkfs;
    make.push_back(m_image);
    if (RunProcess(make, m_dir / "log") != 0) {
        m_reason = recipe.mkfs.front() + " failed: " + ReadFile(m_dir / "log");
        return;
    }
    Mount();
}

bool MountedImage::Mount()
{
    m_reason.clear();
    if (::geteuid() != 0) {
        m_reason = "only root mounts an image through a loop device";
    } else if (RunProcess({"mount", "-t", m_recipe.type, "-o", "loop", m_image, m_root}, m_dir / "log") == 0) {
        m_unmount = {"umount", m_root};
        return true;
    } else {
        m_reason = "the kernel does not mount " + m_recipe.type + " here: " + ReadFile(m_dir / "log");
    }
    // The kernel's reason stays set here, so mounted() reports false.
    if (m_recipe.fuse.empty()) {
        return false;
    }
    const std::string fuse = FindProgram(m_recipe.fuse.front());
    if (fuse.empty()) {
        m_reason += "; " + m_recipe.fuse.front() + " is missing";
        return false;
    }
    std::vector<std::string> mount = m_recipe.fuse;
    mount.front() = fuse;
    mount.push_back(m_image);
    mount.push_back(m_root);
    // fusefat writes a time in the zone's local time and reads it back as UTC: only under UTC does
    // a file keep the time it was given, as under the kernel's driver.
    ChildEnvironment utc;
    utc.Set("TZ", "UTC");
    // An exit status of 0 is not taken as proof; the root must also have become a mount point.
    if (RunProcess(mount, m_dir / "log", utc) != 0 || !IsMountPoint()) {
        m_reason += "; " + m_recipe.fuse.front() + " failed: " + ReadFile(m_dir / "log");
        return false;
    }
    m_unmount = {"fusermount", "-u", m_root};
    // Drops the kernel attempt's message, which would otherwise make mounted() false.
    m_reason.clear();
    return true;
}

bool MountedImage::Remount()
{
    if (!mounted()) {
        return false;
    }
    if (RunProcess(m_unmount, m_dir / "log") != 0) {
        m_reason = "cannot unmount the image: " + ReadFile(m_dir / "log");
        return false;
    }
    // Cleared before mounting again, so that after a failed Mount() the destructor has nothing to
    // unmount.
    m_unmount.clear();
    return Mount();
}

MountedImage::~MountedImage()
{
    // Runs before the members are destroyed, hence before m_dir goes.
    if (!m_unmount.empty() && RunProcess(m_unmount) != 0) {
        // Never leave the temporary folder's removal to run into a mounted tree.
        RunProcess({"umount", "-l", m_root});
    }
}

bool MountedImage::IsMountPoint() const
{
    struct stat mnt {};
    struct stat parent {};
    // A mounted file system has its own device number; an unmounted root shares its parent's.
    return ::stat(m_root.c_str(), &mnt) == 0 && ::stat(m_dir.path().c_str(), &parent) == 0 &&
           mnt.st_dev != parent.st_dev;
}

}  // namespace chronak::test
