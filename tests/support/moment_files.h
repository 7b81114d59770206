// Files that record their own moment, made here with Debian's tools (ImageMagick, exiv2, ffmpeg)
// and by hand (a Takeout sidecar, a dated name): one of each source the photo mode reads, each
// with old times to the nanosecond, and the moment it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chronak::test {

// One file of the set: its name in the folder, the source the photo mode takes its moment from
// by default ("Metadaten", ...; empty for none) and that moment (seconds since 1970 UTC, with
// the zone Europe/Berlin in force, and a day alone at 08:00:00).
struct MomentFile {
    std::string name;
    std::string source;
    std::int64_t moment = 0;
    std::int32_t nanos = 0;
};

class MomentFileSet {
public:
    // Why no set can be made here (a tool missing), or empty.
    static std::string MissingTool();

    // Makes the set in folder; fails the test where a tool fails.
    explicit MomentFileSet(const std::string& folder);

    // Every file of the set, those without a date included.
    const std::vector<MomentFile>& Files() const { return m_files; }
    // The day alone of the set gets this time of day.
    static constexpr const char* kDayTime = "08:00:00";

private:
    void Add(const std::string& name, const std::string& source, std::int64_t moment, std::int32_t nanos = 0);

    std::string m_folder;
    std::vector<MomentFile> m_files;
};

}  // namespace chronak::test
