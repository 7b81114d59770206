// The open listing of a folder through the file operations in force: the folder handle that the
// operations on an entry take.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/api/file_system.h"

namespace chronak::test {

class FolderListing {
public:
    explicit FolderListing(const std::string& folder)
    {
        FindData first;
        m_find = DefaultFileSystem().FindFirst(nullptr, folder + "/*.*", first);
        EXPECT_NE(m_find, INVALID_HANDLE_VALUE) << folder;
    }
    ~FolderListing()
    {
        if (m_find != INVALID_HANDLE_VALUE) {
            DefaultFileSystem().FindClose(m_find);
        }
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    HANDLE handle() const { return m_find; }

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
};

}  // namespace chronak::test
