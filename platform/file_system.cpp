/*
 * Hands out the file system in force, which ScopedFileSystem swaps and puts back through one
 * process-wide pointer, and keeps a last error separately for each thread.
 */
#include "platform/file_system.h"

namespace chronak {

namespace {

IFileSystem*& Current()
{
    static IFileSystem* current = &DefaultFileSystem();
    return current;
}

thread_local DWORD t_lastError = 0;

}  // namespace

IFileSystem& FileSystem()
{
    return *Current();
}

ScopedFileSystem::ScopedFileSystem(IFileSystem& replacement) : m_previous(&FileSystem())
{
    Current() = &replacement;
}

ScopedFileSystem::~ScopedFileSystem()
{
    Current() = m_previous;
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
