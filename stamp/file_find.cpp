#include "stamp/file_find.h"

#include <cstring>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"

namespace chronak {

CFileFind::CFileFind(IFileSystem& fs) : m_listing(INVALID_HANDLE_VALUE), m_fileSystem(fs) {}

CFileFind::~CFileFind()
{
    Close();
}

BOOL CFileFind::FindFile(const std::string& pattern, HANDLE parent)
{
    Close();
    IFileSystem& fs = m_fileSystem;
    m_next = std::make_unique<FindData>();
    m_listing = fs.FindFirst(parent, pattern, *m_next);
    if (m_listing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        Close();
        SetLastError(error);
        return FALSE;
    }
    m_nextValid = true;

    std::string fullPattern;
    if (fs.FullPathName(pattern, fullPattern) == 0) {
        Close();
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // The root is the folder part of the absolute pattern; only the root of the namespace keeps
    // its separator, because there is nothing before it.
    const auto separator = fullPattern.rfind(m_separator);
    if (separator == std::string::npos) {
        m_root.clear();
    } else {
        m_root = fullPattern.substr(0, separator == 0 ? 1 : separator);
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_listing == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    if (!m_nextValid) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!m_found) {
        m_found = std::make_unique<FindData>();
    }
    std::swap(m_found, m_next);
    m_nextValid = m_fileSystem.FindNext(m_listing, *m_next) != FALSE;
    return m_nextValid ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const
{
    if (!m_found || !MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
        return FALSE;
    }
    const std::string& name = m_found->fileName;
    return name == "." || name == ".." ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_found && (m_found->dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}

BOOL CFileFind::LeadsElsewhere() const
{
    constexpr DWORD kNameSurrogate = 0x20000000;  // the tag bit IsReparseTagNameSurrogate reads
    return MatchesMask(FILE_ATTRIBUTE_DIRECTORY) && MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT) &&
                   (m_found->reparseTag == 0 || (m_found->reparseTag & kNameSurrogate) != 0)
               ? TRUE
               : FALSE;
}

std::string CFileFind::GetFileName() const
{
    return m_found ? m_found->fileName : std::string();
}

std::string CFileFind::GetFilePath() const
{
    std::string path = m_root;
    if (path.empty() || path.back() != m_separator) {
        path += m_separator;
    }
    path += GetFileName();
    return path;
}

void CFileFind::Close()
{
    m_found.reset();
    m_next.reset();
    m_nextValid = false;
    if (m_listing != INVALID_HANDLE_VALUE) {
        m_fileSystem.FindClose(m_listing);
        m_listing = INVALID_HANDLE_VALUE;
    }
}

}  // namespace chronak
