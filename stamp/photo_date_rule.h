// Aufnahmedatum: each photo gets the moment its camera recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "stamp/target_rule.h"

namespace chronak {

// All chosen times of a photo become the moment of its DateTimeOriginal tag, else of its
// DateTimeDigitized, read as local time (composed as the dialog composes a day and a time) unless
// the file records its offset from UTC, then exactly that instant. A file without such a date, or
// with one that cannot be read, is passed over and counted; a link is passed over so too, its
// target's date is not read through it. A date outside the span a run stores refuses the file.
class PhotoDateRule final : public ITargetRule {
public:
    PhotoDateRule() = default;
    // Reads the file's metadata (PhotoMetadata()): one open, and only what holds it is read.
    std::optional<FileTimes> TargetFor(const RuleFile& file) const override;
    void Describe(JournalHeader& header) const override;
};

}  // namespace chronak
