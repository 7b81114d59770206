// What a back-end without the journal's two operations answers; the core then keeps no journal
// of the run and says that it cannot be taken back.
#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"

namespace chronak {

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

}  // namespace chronak
