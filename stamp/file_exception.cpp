/*
 * Turns a platform error code into a cause, and a cause into a text that names the file.
 * RaiseFileError looks the code up in kCauseTable and throws; GetErrorMessage later adds the cause
 * to AFX_IDP_FILE_CAUSE_BASE to find the string. The causes, that table and the string entries
 * therefore have to be changed together.
 */
#include "stamp/file_exception.h"

#include <algorithm>
#include <initializer_list>

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak {

namespace {

struct CauseCodes {
    int cause;
    std::initializer_list<LONG> codes;
};

// Platform error codes by cause; every code not listed is cause 1.
const CauseCodes kCauseTable[] = {
    {CFileException::none, {0}},
    {CFileException::fileNotFound, {2, 6, 18, 107}},
    {CFileException::badPath, {3, 15, 17, 34, 52, 53, 55, 67, 70, 85, 111, 123, 124, 125, 144, 154,
                               161, 206, 208, 267}},
    {CFileException::tooManyOpenFiles, {4, 36, 68, 113}},
    {CFileException::accessDenied, {5, 12, 19, 29, 54, 58, 64, 65, 71, 80, 82, 86, 170, 183, 999}},
    {CFileException::invalidFile, {11, 26, 60, 66, 114, 182, 191, 193}},
    {CFileException::removeCurrentDir, {16, 145}},
    {CFileException::directoryFull, {62}},
    {CFileException::badSeek, {24, 25, 27, 30, 131, 132}},
    {CFileException::hardIO, {20, 21, 22, 23, 57, 59, 88, 117, 995, 996, 997}},
    {CFileException::sharingViolation, {32}},
    {CFileException::lockViolation, {33, 108, 167}},
    {CFileException::diskFull, {39, 112}},
    {CFileException::endOfFile, {38}},
    {CFileException::timeNotStorable, {1901}},
    {CFileException::timeOutOfRange, {534}},
};

}  // namespace

const char* CException::what() const noexcept
{
    // The text is kept in m_what, so the pointer stays good after the return, until the next call
    // or the end of the exception. Building it can throw, which a noexcept function must not let
    // out, hence the literal.
    try {
        if (!GetErrorMessage(m_what)) {
            m_what = "CException";
        }
        return m_what.c_str();
    } catch (...) {
        return "CException";
    }
}

CFileException::CFileException(int cause, LONG osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
}

int CFileException::OsErrorToException(LONG osError)
{
    for (const auto& row : kCauseTable) {
        if (std::find(row.codes.begin(), row.codes.end(), osError) != row.codes.end()) {
            return row.cause;
        }
    }
    return genericException;
}

bool CFileException::GetErrorMessage(std::string& message, std::size_t maxLength) const
{
    // Keeps the sum below inside the block of file texts. On false, message is left untouched.
    if (m_cause < none || m_cause > timeOutOfRange) {
        return false;
    }
    const std::string name =
        m_strFileName.empty() ? ResText(AFX_IDP_FILE_NONE) : ShownPath(m_strFileName);
    message = CutUtf8(ResText(AFX_IDP_FILE_CAUSE_BASE + static_cast<unsigned>(m_cause), {name}), maxLength);
    return true;
}

void RaiseFileError(DWORD code)
{
    // Code 0 means success and returns, so a caller can pass a result on without testing it.
    if (code == 0) {
        return;
    }
    const auto osError = static_cast<LONG>(code);
    throw CFileException(CFileException::OsErrorToException(osError), osError);
}

std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    // Step back over the continuation bytes of the character at the cut (at most three in
    // UTF-8; a longer run is not text, and is cut where it stands).
    std::size_t cut = maxBytes;
    // The byte at cut is the first to be dropped. For "aä", bytes 61 C3 A4, and a limit of 2, it
    // is A4, so cut steps back to C3 and "a" is left.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
         ++back) {
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        cut = maxBytes;
    }
    text.resize(cut);
    return text;
}

}  // namespace chronak
