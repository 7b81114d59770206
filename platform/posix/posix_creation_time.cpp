#include "platform/posix/posix_creation_time.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/posix/dos_attrib.h"

namespace chronak::posix {

namespace {

// Room for the longest value Samba writes (version 2 with a name); a longer one is not ours.
constexpr std::size_t kValueRoom = 512;

// A value that appears or vanishes between our read and our write is read again, this often.
constexpr int kAttempts = 3;

bool Unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

// The path whose status was read last on this thread without finding a value: most files have
// none, and stamping one then costs a single create instead of a read and a write.
struct NoValueSeen {
    std::string path;
    bool valid = false;
};

thread_local NoValueSeen t_noValue;

}  // namespace

XattrCalls& Xattr()
{
    static XattrCalls calls{::lgetxattr, ::fgetxattr, ::fsetxattr};
    return calls;
}

bool ReadDosCreationTime(const std::string& path, FILETIME& creation)
{
    char buffer[kValueRoom];
    const ssize_t length = Xattr().getByPath(path.c_str(), kDosAttribName, buffer, sizeof buffer);
    t_noValue.valid = length < 0 && errno == ENODATA;
    if (length < 0) {
        if (t_noValue.valid) {
            t_noValue.path = path;
        }
        return false;
    }
    const auto info = DecodeDosAttrib(std::string_view(buffer, static_cast<std::size_t>(length)));
    if (!info || !info->hasCreateTime) {
        return false;
    }
    creation = FILETIME::FromTicks(info->createTime);
    return true;
}

bool TakeNoDosAttrib(const std::string& path)
{
    const bool seen = t_noValue.valid && t_noValue.path == path;
    t_noValue.valid = false;
    return seen;
}

int WriteDosCreationTime(int fd, const FILETIME& creation, bool probablyNone)
{
    if (creation.Ticks() == 0) {
        return 0;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char buffer[kValueRoom];
        std::optional<std::string_view> current;
        // Trusting the hint is safe: XATTR_CREATE below fails rather than overwrite a value that
        // exists after all, and that value is then read.
        if (attempt > 0 || !probablyNone) {
            const ssize_t length = Xattr().get(fd, kDosAttribName, buffer, sizeof buffer);
            if (length >= 0) {
                current = std::string_view(buffer, static_cast<std::size_t>(length));
            } else if (errno != ENODATA) {
                return Unsupported(errno) || errno == ERANGE ? 0 : errno;
            }
        }
        const auto wanted = DosAttribWithCreateTime(current, creation.Ticks());
        if (!wanted || (current && *wanted == *current)) {
            return 0;
        }
        // Only over what was read: never over a value someone else stored meanwhile.
        const int flags = current ? XATTR_REPLACE : XATTR_CREATE;
        if (Xattr().set(fd, kDosAttribName, wanted->data(), wanted->size(), flags) == 0) {
            return 0;
        }
        const int error = errno;
        if (Unsupported(error)) {
            return 0;
        }
        if (error != (current ? ENODATA : EEXIST)) {
            return error;
        }
    }
    // Another program keeps changing the value: it is left to that program.
    return 0;
}

}  // namespace chronak::posix
