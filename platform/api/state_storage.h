// Where the program keeps what must outlive it (the journals of its runs), and the one kind of
// file it keeps there: one that only grows and whose every record reaches the system at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/api/seam.h"

namespace chronak {

class IAppendOnlyFile {
public:
    virtual ~IAppendOnlyFile() = default;  // closes
    // Hands all bytes to the system before it returns, so that they outlive a killed process.
    virtual bool Append(std::string_view bytes) = 0;
};

class IStateStorage {
public:
    virtual ~IStateStorage() = default;
    // The program's state folder, made (for the user alone) where missing; empty when there is
    // none or it cannot be made.
    virtual std::string Folder() = 0;
    // A new file; nullptr when it exists already or cannot be made.
    virtual std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) = 0;
};

// The platform's: $XDG_STATE_HOME/chronak, else ~/.local/state/chronak, on Linux.
IStateStorage& DefaultStateStorage();

using ScopedStateStorage = ScopedReplacement<IStateStorage, DefaultStateStorage>;

inline IStateStorage& StateStorage()
{
    return ScopedStateStorage::Current();
}

}  // namespace chronak
