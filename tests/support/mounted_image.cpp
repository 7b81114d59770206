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
    if (m_recipe.type.empty()) {
        m_reason = "the kernel is not to mount it";
    } else if (::geteuid() != 0) {
        m_reason = "only root mounts an image through a loop device";
    } else if (RunProcess({"mount", "-t", m_recipe.type, "-o", "loop", m_image, m_root}, m_dir / "log") == 0) {
        m_unmount = {"umount", m_root};
        m_lazyUnmount = {"umount", "-l", m_root};
        return true;
    } else {
        m_reason = "the kernel does not mount " + m_recipe.type + " here: " + ReadFile(m_dir / "log");
    }
    if (m_recipe.fuse.empty()) {
        return false;
    }
    const std::string kernelsReason = m_reason;
    if (MountThroughFuse()) {
        m_reason.clear();
        return true;
    }
    m_reason = kernelsReason + "; " + m_reason;
    return false;
}

bool MountedImage::MountThroughFuse()
{
    const std::string fuse = FindProgram(m_recipe.fuse.front());
    if (fuse.empty()) {
        m_reason = m_recipe.fuse.front() + " is missing";
        return false;
    }
    const bool root = ::geteuid() == 0;
    // Root unmounts any mount itself; anyone else through fusermount, fuse3's where it has that.
    std::string fusermount;
    if (!root) {
        fusermount = FindProgram("fusermount3");
        if (fusermount.empty()) {
            fusermount = FindProgram("fusermount");
        }
        if (fusermount.empty()) {
            m_reason = "neither fusermount3 nor fusermount is installed";
            return false;
        }
    }
    std::string source = m_image;
    if (root && m_recipe.fuseTakesADeviceFromRoot) {
        if (RunProcess({"losetup", "--find", "--show", m_image}, m_dir / "device") != 0) {
            m_reason = "no loop device for " + m_recipe.fuse.front() + ": " + ReadFile(m_dir / "device");
            return false;
        }
        source = ReadFile(m_dir / "device");
        source.erase(source.find_last_not_of('\n') + 1);
    }
    std::vector<std::string> mount = m_recipe.fuse;
    mount.front() = fuse;
    // The files are the test's own, as they are the user's on a medium a desktop mounts: a FUSE
    // program tells its own owner otherwise (root), and a read lease is only the owner's.
    mount.insert(mount.end(), {"-o", "uid=" + std::to_string(::geteuid()) + ",gid=" + std::to_string(::getegid())});
    mount.push_back(source);
    mount.push_back(m_root);
    // fusefat writes a time in the zone's local time and reads it back as UTC: only under UTC does
    // a file keep the time it was given, as under the kernel's driver.
    ChildEnvironment utc;
    utc.Set("TZ", "UTC");
    const bool mountedNow = RunProcess(mount, m_dir / "log", utc) == 0 && IsMountPoint();
    if (source != m_image) {
        // Detached once the mount lets go of it, however the test ends.
        RunProcess({"losetup", "--detach", source});
    }
    if (!mountedNow) {
        m_reason = m_recipe.fuse.front() + " failed: " + ReadFile(m_dir / "log");
        return false;
    }
    if (root) {
        m_unmount = {"umount", m_root};
        m_lazyUnmount = {"umount", "-l", m_root};
    } else {
        m_unmount = {fusermount, "-u", m_root};
        m_lazyUnmount = {fusermount, "-u", "-z", m_root};
    }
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
    if (!m_unmount.empty() && RunProcess(m_unmount) != 0) {
        // Never leave the temporary folder's removal to run into a mounted tree.
        RunProcess(m_lazyUnmount);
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
