#include "platform/posix/posix_creation_time.h"

#include <sys/xattr.h>

#include <cerrno>

#include "platform/api/file_time.h"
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

// Setting times needs no room; a value that finds none (a full disk or quota, an attribute block
// already full) is left out like one the file system cannot take at all.
bool NoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == E2BIG;
}

}  // namespace

namespace {

class SystemXattr final : public IXattr {
public:
    ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) override
    {
        return ::lgetxattr(path, name, value, size);
    }
    ssize_t Get(int fd, const char* name, void* value, size_t size) override
    {
        return ::fgetxattr(fd, name, value, size);
    }
    int Set(int fd, const char* name, const void* value, size_t size, int flags) override
    {
        return ::fsetxattr(fd, name, value, size, flags);
    }
};

}  // namespace

IXattr& DefaultXattr()
{
    static SystemXattr calls;
    return calls;
}

namespace {

bool DecodeRead(ssize_t length, const char* buffer, FILETIME& creation, SeenDosAttrib& seen)
{
    seen = {};
    if (length < 0) {
        seen.known = errno == ENODATA;
        return false;
    }
    const std::string_view value(buffer, static_cast<std::size_t>(length));
    seen = {true, std::string(value)};
    const auto info = DecodeDosAttrib(value);
    if (!info || !info->hasCreateTime) {
        return false;
    }
    creation = FileTimeFromTicks(info->createTime);
    return true;
}

}  // namespace

bool ReadDosCreationTime(const char* path, FILETIME& creation, SeenDosAttrib& seen)
{
    char buffer[kValueRoom];
    return DecodeRead(Xattr().GetByPath(path, kDosAttribName, buffer, sizeof buffer), buffer, creation, seen);
}

bool ReadDosCreationTime(int fd, FILETIME& creation, SeenDosAttrib& seen)
{
    char buffer[kValueRoom];
    return DecodeRead(Xattr().Get(fd, kDosAttribName, buffer, sizeof buffer), buffer, creation, seen);
}

int WriteDosCreationTime(int fd, const FILETIME& creation, const SeenDosAttrib& seen)
{
    if (FileTimeTicks(creation) == 0) {
        return 0;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        char buffer[kValueRoom];
        std::optional<std::string_view> current;
        if (attempt == 0 && seen.known) {
            // The status read a moment ago stands for the read; the flags below make sure the
            // value is still in the state it was seen in.
            if (seen.value) {
                current = *seen.value;
            }
        } else {
            const ssize_t length = Xattr().Get(fd, kDosAttribName, buffer, sizeof buffer);
            if (length >= 0) {
                current = std::string_view(buffer, static_cast<std::size_t>(length));
            } else if (errno != ENODATA) {
                return Unsupported(errno) || errno == ERANGE ? 0 : errno;
            }
        }
        const auto wanted = DosAttribWithCreateTime(current, FileTimeTicks(creation));
        if (!wanted || (current && *wanted == *current)) {
            return 0;
        }
        // Only over what was read: never over a value someone else stored meanwhile.
        const int flags = current ? XATTR_REPLACE : XATTR_CREATE;
        if (Xattr().Set(fd, kDosAttribName, wanted->data(), wanted->size(), flags) == 0) {
            return 0;
        }
        const int error = errno;
        if (Unsupported(error) || NoRoom(error)) {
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
