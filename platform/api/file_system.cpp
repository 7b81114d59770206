/*
 * Keeps one last-error code per thread, zero until set, and gives the saved-times operations
 * default bodies that refuse with FALSE and ERROR_NOT_SUPPORTED.
 */
#include "platform/api/file_system.h"

#include "platform/api/win_errors.h"

namespace chronak {

namespace {

thread_local DWORD t_lastError = 0;

}  // namespace

BOOL IFileSystem::ReadSavedTimes(HANDLE, const std::string&, const EntryMemo&, SavedTimes&)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL IFileSystem::RestoreSavedTimes(const std::string&, const SavedTimes&)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

}  // namespace chronak
