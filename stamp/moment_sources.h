// Where the photo mode finds a file's moment: one row per source (its name in texts, its word on
// the command line, its field in the extended dialog, its reader), tried in the order the user
// sets, the first that has a date deciding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_reading.h"
#include "platform/api/file_system.h"
#include "sources/source_moment.h"

namespace chronak {

enum class MomentSource {
    Metadata,  // the photo's own date tags
    Video,     // the creation time of a movie's boxes
    Sidecar,   // Google Takeout's JSON beside the file
    Name,      // a date in the file's name
};
inline constexpr std::size_t kMomentSourceCount = 4;

// The names of a folder, listed once for all its files that ask for them.
class FolderNames {
public:
    // The names of the folder (sorted as std::ranges::sort sorts), listed through fs; none where
    // the folder cannot be listed.
    const std::vector<std::string>& Of(IFileSystem& fs, const std::string& folder);

private:
    std::optional<std::string> m_folder;
    std::vector<std::string> m_names;
};

class NamePattern;

// How the photo mode reads a file: the sources in their order and what a reading lacks.
struct SourceSettings {
    std::vector<MomentSource> order{MomentSource::Metadata, MomentSource::Video, MomentSource::Sidecar,
                                    MomentSource::Name};
    bool cameraLocalTime = false;  // a movie header's value is the camera's local time, not UTC
    std::string namePattern;       // the user's own pattern of names, tried before the table; empty: none
    std::int32_t dayTime = 12 * 3600;  // seconds after midnight: the time of day a day alone gets

    bool operator==(const SourceSettings&) const = default;
};

// One file as the sources see it. The file is opened once, when a source first needs its bytes
// or must know that it is a regular file: a link, FIFO or device is read by no source.
class SourceFile {
public:
    SourceFile(IFileSystem& fs, HANDLE folder, const std::string& path, FolderNames& folderNames,
               const NamePattern* userPattern, const SourceSettings& settings)
        : m_fs(fs), m_folder(folder), m_path(path), m_folderNames(folderNames), m_userPattern(userPattern),
          m_settings(settings)
    {
    }

    HANDLE Folder() const { return m_folder; }
    const std::string& Path() const { return m_path; }
    // The last component of the path.
    std::string_view Name() const;
    // A path beside the file: its folder's with that name.
    std::string Beside(std::string_view name) const;
    const SourceSettings& Settings() const { return m_settings; }
    const NamePattern* UserPattern() const { return m_userPattern; }
    const std::vector<std::string>& NamesOfItsFolder();
    // The open file; nullptr where it is no regular file or cannot be read.
    IByteSource* Opened();
    // Whether it is a regular file: known without an open once its metadata was read.
    bool Regular() { return m_knownRegular || Opened() != nullptr; }
    void KnownRegular() { m_knownRegular = true; }

private:
    IFileSystem& m_fs;
    HANDLE m_folder;
    const std::string& m_path;
    FolderNames& m_folderNames;
    const NamePattern* m_userPattern;
    const SourceSettings& m_settings;
    bool m_knownRegular = false;
    bool m_openTried = false;
    std::unique_ptr<IByteSource> m_opened;
};

struct MomentSourceRow {
    MomentSource source;
    std::string_view word;  // chronak-stamp's word for it in --sources
    unsigned nameId;        // its name in a line that names a file's source ("Dateiname")
    unsigned countId;       // %1 files stamped after it ("30 nach dem Dateinamen")
    unsigned rankControl;   // the extended dialog's field of its rank
    unsigned labelControl;  // and that field's label
    // What the source finds of the file's moment; none where it finds nothing.
    std::optional<SourceMoment> (*read)(SourceFile& file);
};

// In the default order.
std::span<const MomentSourceRow> MomentSources();
const MomentSourceRow& SourceRow(MomentSource source);
// None for a word no source has.
const MomentSourceRow* SourceByWord(std::string_view word);
constexpr std::size_t SourceIndex(MomentSource source)
{
    return static_cast<std::size_t>(source);
}

// "meta,video": the words of an order, as --sources takes it.
std::string SourceWords(const std::vector<MomentSource>& order);
// The order --sources names: words of the table, each at most once, at least one; none otherwise.
std::optional<std::vector<MomentSource>> ParseSourceWords(std::string_view text);

}  // namespace chronak
