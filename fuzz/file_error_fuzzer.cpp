// The file error's message text for arbitrary names (long ones, invalid UTF-8, "%1" inside),
// every cause and any platform code, and the cut it ends with.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_exception.h"

namespace {

using chronak::CFileException;
using chronak::fuzz::IsValidUtf8;

// Builds the expected message independently of the code under test. The search resumes after the
// mark in the template, so an inserted name is never scanned again: "%1 x" with the name "a%1"
// gives "a%1 x".
std::string Substituted(std::string_view templ, const std::string& name)
{
    std::string text;
    for (std::size_t at = 0;;) {
        const auto mark = templ.find("%1", at);
        text.append(templ.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at));
        if (mark == std::string_view::npos) {
            return text;
        }
        text += name;
        at = mark + 2;
    }
}

// Holds for any bytes: the cut is a prefix of the text, within the limit, and the whole text when
// that fits.
void CheckCut(const std::string& text, std::size_t limit)
{
    const std::string cut = chronak::CutUtf8(text, limit);
    FUZZ_CHECK(cut.size() <= limit);
    FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
    if (text.size() <= limit) {
        FUZZ_CHECK(cut == text);
    }
    // Input that is already malformed carries no promise about character boundaries. For valid
    // text, a four-byte character can leave up to three bytes of room unused: two letters followed
    // by one, cut at 5, give 2 bytes, and 2 + 3 still reaches 5.
    if (IsValidUtf8(text)) {
        FUZZ_CHECK(IsValidUtf8(cut));
        // Only the character at the cut is dropped, never more.
        FUZZ_CHECK(cut.size() + 3 >= std::min(limit, text.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6) {
        return 0;
    }
    // Four bytes of platform code, one of cut limit, then the name.
    std::int32_t code = 0;
    std::memcpy(&code, data, sizeof code);
    // Ranges from 0 to 1020 in steps of four, so it falls on both sides of the default 511.
    const std::size_t limit = data[4] * 4u;
    const std::string name(reinterpret_cast<const char*>(data + 5), size - 5);

    const int cause = CFileException::OsErrorToException(code);
    FUZZ_CHECK(cause >= CFileException::none && cause <= CFileException::timeOutOfRange);
    if (code != 0) {
        FUZZ_CHECK(cause != CFileException::none);
        try {
            // Must throw, as returning reaches the failing check below. A negative code goes
            // through DWORD and still has to compare equal to the signed value.
            chronak::RaiseFileError(static_cast<chronak::DWORD>(code));
            FUZZ_CHECK(false);
        } catch (const CFileException& e) {
            FUZZ_CHECK(e.m_cause == cause && e.m_lOsError == code && e.m_strFileName.empty());
        }
    }

    for (const std::string& fileName : {name, std::string()}) {
        const CFileException error(cause, code, fileName);
        std::string message;
        FUZZ_CHECK(error.GetErrorMessage(message));
        FUZZ_CHECK(message.size() <= 511);
        const std::string shown = fileName.empty() ? std::string(chronak::LoadResString(AFX_IDP_FILE_NONE))
                                                   : fileName;
        // Relies on the cause texts having consecutive resource ids in the order of the cause
        // values.
        const std::string whole = Substituted(
            chronak::LoadResString(AFX_IDP_FILE_CAUSE_BASE + static_cast<unsigned>(cause)), shown);
        FUZZ_CHECK(message == chronak::CutUtf8(whole, 511));
        if (IsValidUtf8(fileName)) {
            FUZZ_CHECK(IsValidUtf8(message));
        }
        std::string shorter;
        FUZZ_CHECK(error.GetErrorMessage(shorter, limit));
        FUZZ_CHECK(shorter.size() <= limit);
        FUZZ_CHECK(shorter == chronak::CutUtf8(whole, limit));
        // strcmp stops at the first NUL, so a message with one inside is exempt.
        FUZZ_CHECK(std::strcmp(error.what(), message.c_str()) == 0 || message.find('\0') != std::string::npos);
    }

    // A cause out of range has no text of its own.
    const CFileException outOfRange(code, code, name);
    std::string none;
    if (code < 0 || code > CFileException::timeOutOfRange) {
        FUZZ_CHECK(!outOfRange.GetErrorMessage(none));
    }

    CheckCut(name, limit);
    CheckCut(name, 511);
    return 0;
}
