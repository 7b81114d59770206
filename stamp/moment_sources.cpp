#include "stamp/moment_sources.h"

#include <algorithm>
#include <array>

#include "platform/api/photo_metadata.h"
#include "res/resource.h"
#include "sources/byte_source.h"
#include "sources/media_boxes.h"
#include "sources/name_date.h"
#include "sources/takeout_sidecar.h"
#include "stamp/photo_date.h"

namespace chronak {

namespace {

template <typename Why>
std::optional<SourceMoment> MomentOf(const SourceReading<Why>& reading)
{
    if (!reading.Found()) {
        return std::nullopt;
    }
    return reading.Moment();
}

std::optional<SourceMoment> FromMetadata(SourceFile& file)
{
    PhotoDateTags tags;
    if (!PhotoMetadata().ReadDateTags(file.Folder(), file.Path(), tags)) {
        return std::nullopt;
    }
    file.KnownRegular();
    const auto moment = RecordedMomentOf(tags);
    if (!moment) {
        return std::nullopt;
    }
    if (moment->offsetMinutes) {
        return Instant{InstantWithOffset(*moment), 0};
    }
    return WallClockReading{CalendarDay{moment->year, moment->month, moment->day}, moment->hour, moment->minute,
                            moment->second, 0};
}

std::optional<SourceMoment> FromVideo(SourceFile& file)
{
    IByteSource* opened = file.Opened();
    if (opened == nullptr) {
        return std::nullopt;
    }
    MediaReadOptions options;
    options.headerInLocalTime = file.Settings().cameraLocalTime;
    return MomentOf(ReadMediaCreation(*opened, options));
}

std::optional<SourceMoment> FromSidecar(SourceFile& file)
{
    if (!file.Regular()) {
        return std::nullopt;
    }
    const auto sidecar = FindTakeoutSidecar(file.Name(), file.NamesOfItsFolder());
    if (!sidecar) {
        return std::nullopt;
    }
    const auto opened = FileReading().OpenRegular(file.Folder(), file.Beside(*sidecar));
    if (!opened) {
        return std::nullopt;
    }
    return MomentOf(ReadTakeoutSidecar(*opened));
}

std::optional<SourceMoment> FromName(SourceFile& file)
{
    if (!file.Regular()) {
        return std::nullopt;
    }
    if (const NamePattern* own = file.UserPattern()) {
        if (auto moment = MomentOf(own->Find(file.Name()))) {
            return moment;
        }
    }
    return MomentOf(FindNameDate(file.Name()));
}

constexpr MomentSourceRow kSources[] = {
    {MomentSource::Metadata, "meta", IDS_SOURCE_METADATA, IDS_SOURCE_METADATA_COUNT, IDC_ADV_RANK_METADATA,
     IDC_ADV_RANK_METADATA_LABEL, &FromMetadata},
    {MomentSource::Video, "video", IDS_SOURCE_VIDEO, IDS_SOURCE_VIDEO_COUNT, IDC_ADV_RANK_VIDEO,
     IDC_ADV_RANK_VIDEO_LABEL, &FromVideo},
    {MomentSource::Sidecar, "sidecar", IDS_SOURCE_SIDECAR, IDS_SOURCE_SIDECAR_COUNT, IDC_ADV_RANK_SIDECAR,
     IDC_ADV_RANK_SIDECAR_LABEL, &FromSidecar},
    {MomentSource::Name, "name", IDS_SOURCE_NAME, IDS_SOURCE_NAME_COUNT, IDC_ADV_RANK_NAME, IDC_ADV_RANK_NAME_LABEL,
     &FromName},
};
static_assert(std::size(kSources) == kMomentSourceCount);

}  // namespace

const std::vector<std::string>& FolderNames::Of(IFileSystem& fs, const std::string& folder)
{
    if (m_folder == folder) {
        return m_names;
    }
    m_folder = folder;
    m_names.clear();
    FindData entry;
    const HANDLE find = fs.FindFirst(nullptr, folder + "/*.*", entry);
    if (find == INVALID_HANDLE_VALUE) {
        return m_names;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            m_names.push_back(entry.fileName);
        }
    } while (fs.FindNext(find, entry));
    fs.FindClose(find);
    std::ranges::sort(m_names);
    return m_names;
}

std::string_view SourceFile::Name() const
{
    const std::size_t slash = m_path.find_last_of('/');
    return slash == std::string::npos ? std::string_view(m_path) : std::string_view(m_path).substr(slash + 1);
}

std::string SourceFile::Beside(std::string_view name) const
{
    return m_path.substr(0, m_path.size() - Name().size()) + std::string(name);
}

const std::vector<std::string>& SourceFile::NamesOfItsFolder()
{
    const std::string_view name = Name();
    std::string folder = m_path.substr(0, m_path.size() - name.size());
    // The folder as the listing takes it: without its last separator, "." for a bare name.
    if (folder.empty()) {
        folder = ".";
    } else if (folder.size() > 1) {
        folder.pop_back();
    }
    return m_folderNames.Of(m_fs, folder);
}

IByteSource* SourceFile::Opened()
{
    if (!m_openTried) {
        m_openTried = true;
        m_opened = FileReading().OpenRegular(m_folder, m_path);
    }
    return m_opened.get();
}

std::span<const MomentSourceRow> MomentSources()
{
    return kSources;
}

const MomentSourceRow& SourceRow(MomentSource source)
{
    return kSources[SourceIndex(source)];
}

const MomentSourceRow* SourceByWord(std::string_view word)
{
    const auto found = std::ranges::find(kSources, word, &MomentSourceRow::word);
    return found == std::end(kSources) ? nullptr : found;
}

std::string SourceWords(const std::vector<MomentSource>& order)
{
    std::string words;
    for (const MomentSource source : order) {
        words += (words.empty() ? "" : ",") + std::string(SourceRow(source).word);
    }
    return words;
}

std::optional<std::vector<MomentSource>> ParseSourceWords(std::string_view text)
{
    std::vector<MomentSource> order;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string_view word = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
        const MomentSourceRow* row = SourceByWord(word);
        if (row == nullptr || std::ranges::find(order, row->source) != order.end()) {
            return std::nullopt;
        }
        order.push_back(row->source);
        if (comma == std::string_view::npos) {
            return order;
        }
        from = comma + 1;
    }
}

}  // namespace chronak
