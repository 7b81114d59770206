#include "stamp/file_find.h"

#include <cstring>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"

namespace chronak {

CFileFind::CFileFind() : m_hContext(INVALID_HANDLE_VALUE) {}

CFileFind::~CFileFind()
{
    Close();
}

BOOL CFileFind::FindFile(const std::string& pattern, HANDLE parent)
{
    Close();
    IFileSystem& fs = FileSystem();
    m_pFileSystem = &fs;
    m_pNextInfo = std::make_unique<FindData>();
    m_hContext = fs.FindFirst(parent, pattern, *m_pNextInfo);
    if (m_hContext == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        Close();
        SetLastError(error);
        return FALSE;
    }
    m_bNextValid = true;

    std::string fullPattern;
    if (fs.FullPathName(pattern, fullPattern) == 0) {
        Close();
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // The root is the folder part of the absolute pattern; only the root of the namespace keeps
    // its separator, because there is nothing before it.
    const auto separator = fullPattern.rfind(m_chDirSeparator);
    if (separator == std::string::npos) {
        m_strRoot.clear();
    } else {
        m_strRoot = fullPattern.substr(0, separator == 0 ? 1 : separator);
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hContext == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    if (!m_bNextValid) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!m_pFoundInfo) {
        m_pFoundInfo = std::make_unique<FindData>();
    }
    std::swap(m_pFoundInfo, m_pNextInfo);
    m_bNextValid = m_pFileSystem->FindNext(m_hContext, *m_pNextInfo) != FALSE;
    return m_bNextValid ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const
{
    if (!m_pFoundInfo || !MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
        return FALSE;
    }
    const std::string& name = m_pFoundInfo->fileName;
    return name == "." || name == ".." ? TRUE : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_pFoundInfo && (m_pFoundInfo->dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}

std::string CFileFind::GetFileName() const
{
    return m_pFoundInfo ? m_pFoundInfo->fileName : std::string();
}

std::string CFileFind::GetFilePath() const
{
    std::string path = m_strRoot;
    if (path.empty() || path.back() != m_chDirSeparator) {
        path += m_chDirSeparator;
    }
    path += GetFileName();
    return path;
}

void CFileFind::Close()
{
    m_pFoundInfo.reset();
    m_pNextInfo.reset();
    m_bNextValid = false;
    if (m_hContext != INVALID_HANDLE_VALUE) {
        m_pFileSystem->FindClose(m_hContext);
        m_hContext = INVALID_HANDLE_VALUE;
    }
}

}  // namespace chronak
