// What a HANDLE of the POSIX backend points to.
#pragma once

#include <dirent.h>

#include <cstring>
#include <string>

#include "platform/posix/posix_creation_time.h"
#include "platform/api/win_types.h"

namespace chronak::posix {

struct Handle {
    enum class Kind { File, Entry, Listing };
    Kind kind;
    int fd = -1;           // File: the open descriptor that holds the read lease
    std::string path;      // Entry: a link or special file, stamped through its path;
                           // Listing: the folder as the walk names what lies in it
    DIR* dir = nullptr;    // Listing
    SeenDosAttrib dosAttrib{};  // File: what its status read just before found in user.DOSATTRIB
};

inline Handle* FromHandle(HANDLE handle, Handle::Kind kind)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto* h = static_cast<Handle*>(handle);
    return h->kind == kind ? h : nullptr;
}

// Sets ERROR_PATH_NOT_FOUND for an empty path and ERROR_INVALID_NAME for one with a NUL.
bool RejectName(const std::string& path);

// The mode an attribute lookup just read, for the open for times that follows on that path.
void RememberMode(const std::string& path, unsigned mode);
void ForgetMode();

// Where a path's entry is reached: through the open listing of the folder it lies in, if that
// folder is being listed right now, else through the path itself.
struct EntryRef {
    int dirFd;
    const char* name;
};
EntryRef At(const std::string& path);

}  // namespace chronak::posix
