// Creation times where Linux programs that serve Windows clients keep them: Samba takes a file's
// creation time from user.DOSATTRIB, since Linux offers no call that sets a birth time.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/api/win_types.h"

namespace chronak::posix {

// The extended-attribute calls, replaceable so that a test can make one fail with any errno.
struct XattrCalls {
    ssize_t (*getByPath)(const char* path, const char* name, void* value, size_t size);
    ssize_t (*get)(int fd, const char* name, void* value, size_t size);
    int (*set)(int fd, const char* name, const void* value, size_t size, int flags);
};
XattrCalls& Xattr();

// What the last status read on this thread found in a path's user.DOSATTRIB: nothing known, no
// value, or the value itself.
struct SeenDosAttrib {
    bool known = false;
    std::optional<std::string> value;
};

// The creation time that the entry's own user.DOSATTRIB holds (a link is not followed); false
// when it holds none or cannot be read. What was found is remembered for the open for times
// that usually follows (TakeSeenDosAttrib), so that stamping costs no second read.
bool ReadDosCreationTime(const std::string& path, FILETIME& creation);

// What the last status read on this thread found for this path; asked once.
SeenDosAttrib TakeSeenDosAttrib(const std::string& path);

// Records a creation time in user.DOSATTRIB of an open regular file. Answers 0 when it was
// written, and also when it is left as it is because the file system keeps no user attributes
// or the value present is not one this code understands; else the errno of the failure.
// seen, when known, stands for a read: the write is made only over a value in that state (no
// value: create; a value: replace), and otherwise the value is read through the handle.
int WriteDosCreationTime(int fd, const FILETIME& creation, const SeenDosAttrib& seen = {});

}  // namespace chronak::posix
