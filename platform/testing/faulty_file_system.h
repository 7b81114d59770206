// A wrapper around the file operations that counts every call and makes a chosen call of a
// chosen operation fail with a chosen code. Tests, fuzzers and benchmarks use it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/api/forwarding_file_system.h"

namespace chronak::faults {

enum class FsOp {
    FullPathName,
    QueryVolume,
    FindEntry,
    FindFirst,
    FindNext,
    FindClose,
    GetAttributes,
    SetAttributes,
    OpenForTimes,
    SetTimes,
    CloseHandle,
    SystemTimeToFileTime,
    ReadSavedTimes,
    RestoreSavedTimes,
    Count
};

const char* FsOpName(FsOp op);

class FaultyFileSystem final : public ForwardingFileSystem {
public:
    explicit FaultyFileSystem(IFileSystem& inner = DefaultFileSystem());

    // Makes the n-th call (1-based, counted from now) of op fail with code; n = 0 fails every
    // call. A failed close still releases the real handle, so injected faults leak nothing.
    void FailAt(FsOp op, unsigned nthCall, DWORD code);
    void Clear();
    unsigned Calls(FsOp op) const { return m_calls[Index(op)]; }

    // Runs before every call with the operation and its path (empty for handle operations).
    std::function<void(FsOp, const std::string&)> beforeCall;

    // GetAttributes looks at the entry afresh instead of answering from what the look before it
    // learnt, as a back-end does whose second half makes a call of its own (Windows). Tests that
    // change an entry's attributes between the halves set it.
    bool attributesLookAgain = false;

    DWORD FullPathName(const std::string& path, std::string& fullPath) override;
    BOOL QueryVolume(const std::string& rootPath) override;
    BOOL FindEntry(HANDLE folder, const std::string& path, FindData& entry) override;
    HANDLE FindFirst(HANDLE folder, const std::string& pattern, FindData& entry) override;
    BOOL FindNext(HANDLE find, FindData& entry) override;
    BOOL FindClose(HANDLE find) override;
    DWORD GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo) override;
    BOOL SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo) override;
    HANDLE OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo) override;
    BOOL SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                     const FILETIME* lastWrite) override;
    // Counted and failed as SetTimes: it is the same step of a stamp.
    BOOL SetPreciseTimes(HANDLE file, const FILETIME* creation, const PreciseTime* lastAccess,
                         const PreciseTime* lastWrite) override;
    BOOL CloseHandle(HANDLE handle) override;
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override;
    BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                        FileRecord& record) override;
    using IFileSystem::RestoreSavedTimes;
    RestoreOutcome RestoreSavedTimes(const FileRecord& record, EntryMemo& folder) override;

private:
    static constexpr std::size_t Index(FsOp op) { return static_cast<std::size_t>(op); }
    // Counts the call; true when it is to fail (the last error is then set).
    bool Fails(FsOp op, const std::string& path);

    struct Fault {
        bool armed = false;
        unsigned nth = 0;
        DWORD code = 0;
    };

    std::array<unsigned, static_cast<std::size_t>(FsOp::Count)> m_calls{};
    std::array<Fault, static_cast<std::size_t>(FsOp::Count)> m_faults{};
};

}  // namespace chronak::faults
