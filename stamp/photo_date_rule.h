// Aufnahmedatum: each file gets the moment it records itself, from the first of an order of
// sources that has a date (stamp/moment_sources.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sources/name_date.h"
#include "stamp/moment_sources.h"
#include "stamp/target_rule.h"

namespace chronak {

// All chosen times of a file become the moment of the first source in the order that has one.
// A reading without a zone (a photo's DateTimeOriginal without its offset, a name's time of day)
// is local time, composed as the dialog composes a day and a time; an instant is taken as it is,
// to the 100 ns a file time keeps; a day alone gets the time of day of the settings. A file no
// source has a date for is passed over and counted; a link is passed over so too, its target is
// not read through it. A date outside the span a run stores refuses the file.
class PhotoDateRule final : public ITargetRule {
public:
    // The default order, read through the platform's file system.
    PhotoDateRule() : PhotoDateRule(DefaultFileSystem(), SourceSettings{}, std::nullopt) {}
    // userPattern: the settings' namePattern as it compiled (none for none); folders are listed
    // through fs.
    PhotoDateRule(IFileSystem& fs, SourceSettings settings, std::optional<NamePattern> userPattern)
        : m_fs(fs), m_settings(std::move(settings)), m_userPattern(std::move(userPattern))
    {
    }
    std::optional<RuleTarget> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;
    const SourceSettings& Settings() const { return m_settings; }

private:
    IFileSystem& m_fs;
    SourceSettings m_settings;
    std::optional<NamePattern> m_userPattern;
    // The names of the folder last asked for a sidecar: the files of a folder come one after
    // another.
    mutable FolderNames m_folderNames;
};

// The instant a source's moment names; a day alone at dayTime seconds after midnight. None where
// the zone has no reading of that day and time (before its rules begin, say).
std::optional<PreciseTime> InstantOfSourceMoment(const SourceMoment& moment, std::int32_t dayTime);

// Why the photo mode refuses a user's pattern of names, in words the caller shows as they are.
std::string NamePatternRefusal(const std::string& pattern, PatternFault fault);

}  // namespace chronak
