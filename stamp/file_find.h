// The directory enumerator of one level of the folder walk: a listing read one entry ahead,
// so that the walk learns with each advance whether the entry it is about to handle is the last.
#pragma once

#include <memory>
#include <string>

#include "platform/api/file_system.h"
#include "platform/api/win_types.h"

namespace chronak {

class CFileFind {
public:
    // fs: the operations every listing of this enumerator is made with.
    explicit CFileFind(IFileSystem& fs);
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a listing for a pattern ("folder/*.*"), releasing any listing still open. FALSE
    // with the last error of the listing, or ERROR_INVALID_NAME when the pattern's absolute
    // form does not fit in PathLimit(). parent: the open listing of the folder the listed folder
    // lies in, or nullptr for none (see IFileSystem::FindFirst).
    BOOL FindFile(const std::string& pattern, HANDLE parent = nullptr);

    // Makes the entry found ahead the current one and reads the next; FALSE when no further
    // entry follows (the current entry is then the last one, and still valid).
    BOOL FindNextFile();

    // "." or ".." with the directory attribute; any other name with a leading dot is ordinary.
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;
    // A folder entry that names another place, a link or a junction: a reparse point whose tag
    // is a name surrogate, or not known (a placeholder of a cloud drive holds its own entries).
    BOOL LeadsElsewhere() const;
    std::string GetFileName() const;
    // The root, one separator unless the root already ends in one, and the entry's name.
    std::string GetFilePath() const;
    const std::string& GetRoot() const { return m_root; }
    // The open listing, the folder its entries lie in for the operations on them; nullptr when
    // none is open.
    HANDLE GetContext() const { return m_listing == INVALID_HANDLE_VALUE ? nullptr : m_listing; }

    void Close();

private:
    HANDLE m_listing;
    IFileSystem& m_fileSystem;
    std::unique_ptr<FindData> m_found;  // the current entry
    std::unique_ptr<FindData> m_next;   // the entry found ahead
    bool m_nextValid = false;
    std::string m_root;
    char m_separator = '/';
};

}  // namespace chronak
