// Creation times where Linux programs that serve Windows clients keep them: Samba takes a file's
// creation time from user.DOSATTRIB, since Linux offers no call that sets a birth time.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/win_types.h"

namespace chronak::posix {

// The extended-attribute calls, replaceable so that a test can make one fail with any errno.
struct XattrCalls {
    ssize_t (*getByPath)(const char* path, const char* name, void* value, size_t size);
    ssize_t (*get)(int fd, const char* name, void* value, size_t size);
    int (*set)(int fd, const char* name, const void* value, size_t size, int flags);
};
XattrCalls& Xattr();

// The creation time that the entry's own user.DOSATTRIB holds (a link is not followed); false
// when it holds none or cannot be read. A path found without the attribute is remembered for
// the open for times that usually follows (TakeNoDosAttrib).
bool ReadDosCreationTime(const std::string& path, FILETIME& creation);

// Whether the last status read on this thread found the path without user.DOSATTRIB; asked once.
bool TakeNoDosAttrib(const std::string& path);

// Records a creation time in user.DOSATTRIB of an open regular file. Answers 0 when it was
// written, and also when it is left as it is because the file system keeps no user attributes
// or the value present is not one this code understands; else the errno of the failure.
// probablyNone lets it try to create the value before reading one; a value that exists all the
// same is read and kept.
int WriteDosCreationTime(int fd, const FILETIME& creation, bool probablyNone = false);

}  // namespace chronak::posix
