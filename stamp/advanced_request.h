// What the extended dialog asks for: a run that sets some of the three times of files or of a
// folder's files by a rule (a moment, a shift, a step, a reference file's times, a photo's date),
// the rule it makes, and the question that says what will happen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/api/file_system.h"
#include "stamp/target_rule.h"
#include "stamp/time_value.h"

namespace chronak {

enum class AdvancedMode { Moment, Shift, Step, Reference, PhotoDate };

// Everything an extended run needs, read from the dialog before anything is chosen.
struct AdvancedRequest {
    AdvancedMode mode = AdvancedMode::Moment;
    CTimeValue moment;              // Moment: for every file; Step: for the first one
    std::int64_t seconds = 0;       // Shift: the signed offset; Step: the stride
    std::string referencePath;      // Reference: the file whose times the files get
    TimeChoice chosen;
};

// Why a request makes no rule: the text, and whether it is the moment's range, which the main
// dialog's refusal names as it stands, or the reference's, a warning.
struct RuleRefusal {
    std::string text;
    bool momentOutOfRange = false;
};

// The rule of a request's mode; none, with the refusal, when it cannot be made: a moment that
// cannot be stored, a reference file whose times cannot be read through fs or whose chosen times
// cannot be stored.
std::unique_ptr<ITargetRule> MakeTargetRule(IFileSystem& fs, const AdvancedRequest& request, RuleRefusal& refusal);

// Why a reference cannot lend the chosen times: the first of them a run cannot store, named with
// its value and the reference as the caller shows its path. None when it can lend them all.
std::optional<std::string> UnstorableReferenceText(const std::string& shownPath, const ReferenceRule& reference,
                                                   const TimeChoice& chosen);

// The question before a run: what will happen to whose times ("Die Zeiten von 412 Dateien werden
// um +1 Std. 00 Min. verschoben."), for chosen files or a folder's files, the folder's path as the
// system writes it on a line of its own; a last line names the times when not all three are set.
std::string AdvancedQuestionText(const AdvancedRequest& request, std::uint64_t files);
std::string AdvancedQuestionText(const AdvancedRequest& request, const std::string& folder);

}  // namespace chronak
