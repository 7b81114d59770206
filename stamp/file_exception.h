// The file error: raised when a time stamp cannot be written, reported once by the application.
#pragma once

#include <exception>
#include <string>

#include "platform/api/win_types.h"

namespace chronak {

// A failure that may carry a text of its own for the user.
class CException : public std::exception {
public:
    // The text for the user, cut to at most maxLength bytes; false when there is none.
    virtual bool GetErrorMessage(std::string& message, std::size_t maxLength = 511) const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
        // Beyond the classic causes: the medium stored another moment than the one given, and a
        // file's own time moved beyond the moments a run can give.
        timeNotStorable = 15,
        timeOutOfRange = 16,
    };

    CFileException(int cause, LONG osError, std::string fileName = {});

    // The cause for a platform error code.
    static int OsErrorToException(LONG osError);

    bool GetErrorMessage(std::string& message, std::size_t maxLength = 511) const override;

    int m_cause;
    LONG m_lOsError;
    std::string m_strFileName;
    // The file a run was stamping when this was raised, where a run says so: its box names it on
    // a line of its own, below the text, which stays as it is.
    std::string m_strFailedFile;
};

// Raises the file error for a platform code; does nothing for 0.
void RaiseFileError(DWORD code);

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t maxBytes);

}  // namespace chronak
