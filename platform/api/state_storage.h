// Where the program keeps what must outlive it (the journals of its runs), and the files it keeps
// there: one that only grows, whose every record reaches the system at once and which tells
// that its run is still going, and the same file read later as what it is: input anybody could
// have written. Every operation on that folder goes through here, in the system's own form of
// paths (wide characters on Windows).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/seam.h"

namespace chronak {

class IAppendOnlyFile {
public:
    virtual ~IAppendOnlyFile() = default;  // closes, and the run it records is over
    // Hands all bytes to the system before it returns, so that they outlive a killed process.
    virtual bool Append(std::string_view bytes) = 0;
};

// A state file opened for reading.
class IStateFileReader {
public:
    virtual ~IStateFileReader() = default;
    // Its size when it was opened.
    virtual std::uint64_t Size() = 0;
    // Up to buffer.size() bytes from offset; the count read (0 at the end), or -1 on a failure.
    virtual std::int64_t ReadAt(std::uint64_t offset, std::span<char> buffer) = 0;
};

enum class StateFileState {
    Opened,
    Missing,   // no such file
    InUse,     // the process that writes it is still running
    NotAFile,  // a link, a folder, a FIFO, a device: nothing the program wrote
    Foreign,   // another user's: nothing a run of this user wrote
    Failed,    // any other failure
};

// A lock in the state folder, held until the object goes (or its process ends).
class IStateLock {
public:
    virtual ~IStateLock() = default;
};

class IStateStorage {
public:
    virtual ~IStateStorage() = default;
    // The program's state folder, made (for the user alone) where missing; empty when there is
    // none, it cannot be made, or it is not the user's alone.
    virtual std::string Folder() = 0;
    // The state folder where it is there but not the user's alone (another user owns it, or others
    // may write in it): the program keeps nothing there and takes nothing from it. Empty otherwise.
    virtual std::string UntrustedFolder() = 0;
    // Which file the folder is, so that a walk can pass over it; false when it cannot be told.
    virtual bool FolderIdentity(const std::string& folder, FileIdentity& identity) = 0;
    // A new file, marked as in use until it is closed; nullptr when it exists already or cannot
    // be made.
    virtual std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) = 0;
    // The names of the entries of a folder (no "." or ".."); empty when it cannot be listed.
    virtual std::vector<std::string> List(const std::string& folder) = 0;
    // Opens a file for reading without following a link and without ever blocking; a reader
    // only with Opened. A file of another user is Foreign.
    virtual std::unique_ptr<IStateFileReader> Open(const std::string& path, StateFileState& state) = 0;
    // Takes the lock that path stands for, made where missing, without waiting; nullptr with InUse
    // where another holder has it, or with another state where it cannot be taken. A file system
    // that keeps no locks gives one that holds nothing.
    virtual std::unique_ptr<IStateLock> Lock(const std::string& path, StateFileState& state) = 0;
    // Renames a file, never over an existing one.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Remove(const std::string& path) = 0;
};

// Passes every call on to another storage: a stand-in that changes one call derives from it.
class ForwardingStateStorage : public IStateStorage {
public:
    explicit ForwardingStateStorage(IStateStorage& inner) : m_inner(inner) {}
    std::string Folder() override { return m_inner.Folder(); }
    std::string UntrustedFolder() override { return m_inner.UntrustedFolder(); }
    bool FolderIdentity(const std::string& folder, FileIdentity& identity) override
    {
        return m_inner.FolderIdentity(folder, identity);
    }
    std::unique_ptr<IAppendOnlyFile> Create(const std::string& path) override { return m_inner.Create(path); }
    std::vector<std::string> List(const std::string& folder) override { return m_inner.List(folder); }
    std::unique_ptr<IStateFileReader> Open(const std::string& path, StateFileState& state) override
    {
        return m_inner.Open(path, state);
    }
    std::unique_ptr<IStateLock> Lock(const std::string& path, StateFileState& state) override
    {
        return m_inner.Lock(path, state);
    }
    bool Rename(const std::string& from, const std::string& to) override { return m_inner.Rename(from, to); }
    bool Remove(const std::string& path) override { return m_inner.Remove(path); }

protected:
    IStateStorage& m_inner;
};

// The platform's: $XDG_STATE_HOME/chronak, else ~/.local/state/chronak, on Linux;
// %LOCALAPPDATA%\Chronak on Windows.
IStateStorage& DefaultStateStorage();

// The platform's storage with its folder in home instead of the user's state home (home/chronak
// on Linux, home\Chronak on Windows); no folder where home is empty (on Linux: or relative).
std::unique_ptr<IStateStorage> StateStorageIn(const std::string& home);

using ScopedStateStorage = ScopedReplacement<IStateStorage, DefaultStateStorage>;

inline IStateStorage& StateStorage()
{
    return ScopedStateStorage::Current();
}

}  // namespace chronak
