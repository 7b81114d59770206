#include "platform/api/file_system.h"
#include "stamp/file_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chronak {
namespace {

TEST(FileException, EveryPlatformCodeMapsToItsCause)
{
    // Each row gives the cause first and then the codes that must yield it, so code 32 has to give
    // cause 11. The last row belongs to cause 1, the unknown error, and includes -1 and 100000, so
    // the mapping must cope with negative and large codes too.
    const std::vector<std::pair<int, std::vector<LONG>>> table = {
        {0, {0}},
        {2, {2, 6, 18, 107}},
        {3, {3, 15, 17, 34, 52, 53, 55, 67, 70, 85, 111, 123, 124, 125, 144, 154, 161, 206, 208, 267}},
        {4, {4, 36, 68, 113}},
        {5, {5, 12, 19, 29, 54, 58, 64, 65, 71, 80, 82, 86, 170, 183, 999}},
        {6, {11, 26, 60, 66, 114, 182, 191, 193}},
        {7, {16, 145}},
        {8, {62}},
        {9, {24, 25, 27, 30, 131, 132}},
        {10, {20, 21, 22, 23, 57, 59, 88, 117, 995, 996, 997}},
        {11, {32}},
        {12, {33, 108, 167}},
        {13, {39, 112}},
        {14, {38}},
        {15, {1901}},
        {16, {534}},
        {1, {1, 7, 8, 31, 87, 1921, 0x20000005, -1, 100000}},
    };
    for (const auto& [cause, codes] : table) {
        for (const LONG code : codes) {
            EXPECT_EQ(CFileException::OsErrorToException(code), cause) << "code " << code;
        }
    }
}

TEST(FileException, MessageOfEveryCauseNamesAnUnnamedFile)
{
    const char* const expected[] = {
        "Kein Fehler aufgetreten.",
        "Ein unbekannter Fehler ist beim Zugriff auf eine unbenannte Datei aufgetreten.",
        "eine unbenannte Datei wurde nicht gefunden.",
        "eine unbenannte Datei enthält eine ungültige Pfadangabe.",
        "eine unbenannte Datei konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind.",
        "Zugriff auf eine unbenannte Datei wurde verwehrt.",
        "Eine ungültige Dateikennung war mit eine unbenannte Datei verbunden.",
        "Das Verzeichnis eine unbenannte Datei konnte nicht entfernt werden, da es das aktuelle "
        "Verzeichnis ist. ",
        "eine unbenannte Datei konnte nicht erstellt werden, da das Verzeichnis voll ist.",
        "Positionierungsfehler auf eine unbenannte Datei.",
        "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf eine unbenannte Datei gemeldet.",
        "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten.",
        "Eine Sperrverletzung ist während des Zugriffs auf eine unbenannte Datei aufgetreten.",
        "Beim Zugriff auf eine unbenannte Datei wurde ein voller Datenträger gemeldet.",
        "Es wurde versucht, auf eine Stelle hinter dem Ende von eine unbenannte Datei zuzugreifen.",
        "Der Zeitpunkt konnte für eine unbenannte Datei nicht gesetzt werden: Der Datenträger kann "
        "diesen Zeitpunkt nicht speichern. Die Zeiten der Datei bleiben unverändert.",
        "Die Zeiten konnten für eine unbenannte Datei nicht gesetzt werden: Sie lägen außerhalb des "
        "Zeitraums vom 01.01.1601 bis zum 14.09.30828 (UTC). Die Zeiten der Datei bleiben unverändert.",
    };
    for (int cause = 0; cause <= 16; ++cause) {
        std::string message;
        ASSERT_TRUE(CFileException(cause, 0).GetErrorMessage(message));
        EXPECT_EQ(message, expected[cause]) << "cause " << cause;
    }
    std::string message;
    EXPECT_FALSE(CFileException(17, 0).GetErrorMessage(message));
}

TEST(FileException, NameReplacesThePlaceholder)
{
    std::string message;
    CFileException(CFileException::fileNotFound, 2, "/tmp/Bild 01.jpg").GetErrorMessage(message);
    // Written as the system writes a path: with backslashes on Windows.
    EXPECT_EQ(message, ShownPath("/tmp/Bild 01.jpg") + " wurde nicht gefunden.");
    // A name that itself holds "%1" is not expanded again.
    CFileException(CFileException::fileNotFound, 2, "%1%1").GetErrorMessage(message);
    EXPECT_EQ(message, "%1%1 wurde nicht gefunden.");
}

TEST(FileException, MessageIsCutTo511BytesWithoutSplittingACharacter)
{
    struct Case {
        std::string name;
        // Counted in bytes, not characters, like the limit itself.
        std::size_t expectedSize;
    };
    // " wurde nicht gefunden." is 22 bytes; the names make the text longer than 511.
    const std::vector<Case> cases = {
        {std::string(600, 'a'), 511},
        {std::string(510, 'a') + "ä", 510},   // the two-byte character would straddle the cut
        {std::string(509, 'a') + "€", 509},   // three bytes, two of them past the cut
        {std::string(508, 'a') + "😀", 508},  // four bytes
        {std::string(511, 'a'), 511},
        {std::string(600, '\x80'), 511},      // not text at all: cut where it stands
    };
    // For 510 letters and "ä" the name has 512 bytes. A cut at 511 would keep one of the
    // character's two bytes, so the whole character is dropped and 510 remain.
    for (const auto& c : cases) {
        std::string message;
        CFileException(CFileException::fileNotFound, 2, c.name).GetErrorMessage(message);
        EXPECT_EQ(message.size(), c.expectedSize);
        // Each name alone fills at least 511 bytes, so nothing of the wording after it survives
        // and the result must be a prefix of the name.
        EXPECT_EQ(message, c.name.substr(0, c.expectedSize)) << c.expectedSize;
    }
    std::string shortMessage;
    // The limit leaves out any terminator: one byte of name, one blank and three letters of
    // "wurde" make 5.
    CFileException(CFileException::fileNotFound, 2, "x").GetErrorMessage(shortMessage, 5);
    EXPECT_EQ(shortMessage, "x wur");
}

TEST(FileException, RaiseFileErrorThrowsTheMappedCauseWithAnEmptyName)
{
    // Code 0 stands for success, so the call has to return normally.
    EXPECT_NO_THROW(RaiseFileError(0));
    try {
        RaiseFileError(32);
        // Reached only when the call returns; without it a missing throw would go unnoticed.
        FAIL() << "nothing raised";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        // The code is kept beside the cause because several codes can share one cause and could
        // not be recovered from it.
        EXPECT_EQ(e.m_lOsError, 32);
        EXPECT_TRUE(e.m_strFileName.empty());
        EXPECT_STREQ(e.what(),
                     "Eine Zugriffsverletzung ist während des Zugriffs auf eine unbenannte Datei "
                     "aufgetreten.");
    }
}

}  // namespace
}  // namespace chronak
