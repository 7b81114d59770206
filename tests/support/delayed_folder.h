// A folder behind a round trip: the delay_fs program mounts a folder of the object's own so that
// every operation on the mount waits the delay given before it reaches the folder, for the
// object's lifetime. Mounted as the other FUSE mounts of the tests are: root mounts and unmounts
// itself, anyone else through fuse3's fusermount3, which libfuse3 needs to mount.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace chronak::test {

class DelayedFolder {
public:
    explicit DelayedFolder(long delayMicros);
    ~DelayedFolder();
    DelayedFolder(const DelayedFolder&) = delete;
    DelayedFolder& operator=(const DelayedFolder&) = delete;

    bool mounted() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }
    // The mount, behind the delay.
    const std::string& root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root + "/" + name; }
    // The folder itself, reached without it.
    const std::string& source() const { return m_source; }

    // Unmounts and waits for the program's end: how often it was asked each operation (its names
    // as libfuse calls them: getattr, getxattr, utimens, ...); empty with reason() where it could
    // not be unmounted or told nothing.
    std::map<std::string, long> UnmountAndCount();

private:
    void Unmount();

    TempDir m_dir;
    std::string m_source;
    std::string m_root;
    std::string m_counts;
    std::string m_reason;
    pid_t m_program = -1;
    std::string m_unmount;  // umount for root, else fusermount3
};

}  // namespace chronak::test
