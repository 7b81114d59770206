#include "tests/support/mounted_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace chronak::test {

MountedImage::MountedImage(const Recipe& recipe)
{
    const std::string mkfs = FindProgram(recipe.mkfs.front());
    if (mkfs.empty()) {
        m_reason = recipe.mkfs.front() + " is missing (package " + recipe.package + ")";
        return;
    }
    const std::string image = m_dir / "image";
    m_root = m_dir / "mnt";
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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
    make.push_back(image);
    if (RunProcess(make, m_dir / "log") != 0) {
        m_reason = recipe.mkfs.front() + " failed: " + ReadFile(m_dir / "log");
        return;
    }
    if (::geteuid() != 0) {
        m_reason = "only root mounts an image through a loop device";
    } else if (RunProcess({"mount", "-t", recipe.type, "-o", "loop", image, m_root}, m_dir / "log") == 0) {
        m_unmount = {"umount", m_root};
        return;
    } else {
        m_reason = "the kernel does not mount " + recipe.type + " here: " + ReadFile(m_dir / "log");
    }
    if (recipe.fuse.empty()) {
        return;
    }
    const std::string fuse = FindProgram(recipe.fuse.front());
    if (fuse.empty()) {
        m_reason += "; " + recipe.fuse.front() + " is missing";
        return;
    }
    std::vector<std::string> mount = recipe.fuse;
    mount.front() = fuse;
    mount.push_back(image);
    mount.push_back(m_root);
    if (RunProcess(mount, m_dir / "log") != 0 || !IsMountPoint()) {
        m_reason += "; " + recipe.fuse.front() + " failed: " + ReadFile(m_dir / "log");
        return;
    }
    m_unmount = {"fusermount", "-u", m_root};
    m_reason.clear();
}

MountedImage::~MountedImage()
{
    if (!m_unmount.empty() && RunProcess(m_unmount) != 0) {
        // Never leave the temporary folder's removal to run into a mounted tree.
        RunProcess({"umount", "-l", m_root});
    }
}

bool MountedImage::IsMountPoint() const
{
    struct stat mnt {};
    struct stat parent {};
    return ::stat(m_root.c_str(), &mnt) == 0 && ::stat(m_dir.path().c_str(), &parent) == 0 &&
           mnt.st_dev != parent.st_dev;
}

}  // namespace chronak::test
