// The ways a run finds each file's new times, each declared once. The extended dialog's radio
// buttons and fields, chronak-stamp's options, the journal's header, the check of its lines, the
// question before a run and the undo's name for it are all read from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/file_system.h"
#include "stamp/moment_sources.h"
#include "stamp/time_value.h"

namespace chronak {

// How a run finds each file's times.
enum class TargetKind {
    Moment,     // one moment for every file
    Step,       // the moment for the first file, a stride more for each next one
    Shift,      // each time moved from its own value by an offset
    Reference,  // the times of a chosen file
    PhotoDate,  // the moment each photo's metadata records
    CreationNotAfterWrite,  // a creation time later than the last-write time becomes the last-write time
};

// What a mode takes besides the times it sets; each input has its fields in the dialog, its value
// on the command line and its values in the texts that name a run.
enum class ModeInput {
    None,             // nothing but the times to set: each file's own times say what it gets
    Sources,          // everything comes from each file: the sources in their order, their switches
    Moment,           // the main dialog's moment (-m)
    Offset,           // a signed offset in seconds: the shift's fields (--shift [+-][Nd]HH:MM:SS)
    MomentAndStride,  // the moment and a stride in seconds: the step's field (-m and --step)
    ReferenceFile,    // a file whose times every file gets: the chooser (--reference)
};

// The limits of the inputs' numbers, the same in the dialog, on the command line and in a journal.
inline constexpr std::int64_t kLongestShiftDays = 99999;
inline constexpr std::int64_t kWidestShift = ((kLongestShiftDays * 24 + 23) * 60 + 59) * 60 + 59;
inline constexpr std::int64_t kLongestStride = 2147483647;

// How the undo tells a line of the mode's journal from one no run of it could have written.
enum class JournalLineFit {
    TheMoment,          // every chosen time is the header's moment
    OnTheStep,          // whole seconds, the moment plus a whole number of strides
    ShiftedFromItsOwn,  // each chosen time is the file's own moved by the offset
    AsTheFirstLine,     // every line sets what the first one set
    OneFileTime,        // one time for every chosen time, in the 100 ns steps of a file time
};

// What a run of a mode is to do, as a dialog or the command line read it.
struct ModeRequest {
    TargetKind mode = TargetKind::Moment;
    CTimeValue moment;          // Moment: for every file; MomentAndStride: for the first one
    std::int64_t seconds = 0;   // Offset: signed; MomentAndStride: the stride
    std::string referencePath;  // ReferenceFile
    TimeChoice chosen;
    SourceSettings sources;     // Sources
};

struct MadeRule;  // target_rule.h

// What a run says of the files its rule passed over: the count at its end (one and many, %1 the
// files), and the line of a dry run (%1 the path).
struct PassedOverTexts {
    unsigned oneId;
    unsigned manyId;
    unsigned lineId;
};

struct Mode {
    TargetKind kind;
    ModeInput input;
    unsigned radio;              // the extended dialog's radio button
    std::string_view option;     // chronak-stamp's option; empty: -m alone
    std::string_view journalWord;
    JournalLineFit lineFit;
    unsigned questionId;         // %1 whose times, then the input's values (QuestionValues)
    unsigned runTextId;          // %1 when it ran, then the input's values (RunValues), then the files
    PassedOverTexts passedOver;
    // The rule, or why there is none: files are read through fs, and shownReference is the
    // reference file as the caller shows it.
    MadeRule (*makeRule)(IFileSystem& fs, const ModeRequest& request, const std::string& shownReference);
};

std::span<const Mode> Modes();
const Mode& ModeOf(TargetKind kind);
// None when no mode has it.
const Mode* ModeByOption(std::string_view option);
const Mode* ModeByJournalWord(std::string_view word);

// Whether the input takes the moment (the main dialog's, -m).
constexpr bool TakesMoment(ModeInput input)
{
    return input == ModeInput::Moment || input == ModeInput::MomentAndStride;
}
// Whether the mode's option takes a value on the command line (--shift VALUE).
constexpr bool TakesValue(ModeInput input)
{
    return input != ModeInput::None && input != ModeInput::Sources;
}
// Whether the input takes a number of seconds.
constexpr bool TakesSeconds(ModeInput input)
{
    return input == ModeInput::Offset || input == ModeInput::MomentAndStride;
}

// The values of the mode's question after whose times: "um +1 Std. 00 Min.", the reference file.
std::vector<std::string> QuestionValues(const ModeRequest& request);
// The values that name a past run after when it ran: the moment it set, the offset, the stride.
std::vector<std::string> RunValues(TargetKind kind, CTimeValue moment, std::int64_t seconds);

}  // namespace chronak
