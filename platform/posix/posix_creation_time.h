// Creation times where Linux programs that serve Windows clients keep them: Samba takes a file's
// creation time from user.DOSATTRIB, since Linux offers no call that sets a birth time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak::posix {

// The extended-attribute calls; each answers as the system call does, errno set on failure.
class IXattr {
public:
    virtual ~IXattr() = default;
    // lgetxattr: a link in the last component is not followed.
    virtual ssize_t GetByPath(const char* path, const char* name, void* value, size_t size) = 0;
    virtual ssize_t Get(int fd, const char* name, void* value, size_t size) = 0;
    virtual int Set(int fd, const char* name, const void* value, size_t size, int flags) = 0;
};

// The system's own calls.
IXattr& DefaultXattr();

// Installs other calls for the lifetime of this object, so that a test can count them or make
// one fail with any errno.
using ScopedXattr = ScopedReplacement<IXattr, DefaultXattr>;

inline IXattr& Xattr()
{
    return ScopedXattr::Current();
}

// What a read of an entry's user.DOSATTRIB found: nothing known, no value, or the value itself.
struct SeenDosAttrib {
    bool known = false;
    std::optional<std::string> value;
};

// The creation time that the user.DOSATTRIB of the entry a path names holds (a link is not
// followed); false when it holds none or cannot be read. seen is what the read found, so that
// a stamp that follows needs no second read.
bool ReadDosCreationTime(const char* path, FILETIME& creation, SeenDosAttrib& seen);
// The same through an open descriptor of the entry.
bool ReadDosCreationTime(int fd, FILETIME& creation, SeenDosAttrib& seen);

// Records a creation time in user.DOSATTRIB of an open regular file. Answers 0 when it was
// written, and also when it is left as it is because the file system keeps no user attributes,
// has no room for the value, or the value present is not one this code understands; else the
// errno of the failure.
// seen, when known, stands for a read: the write is made only over a value in that state (no
// value: create; a value: replace), and otherwise the value is read through the handle.
int WriteDosCreationTime(int fd, const FILETIME& creation, const SeenDosAttrib& seen = {});

}  // namespace chronak::posix
