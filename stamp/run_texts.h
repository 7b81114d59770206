// What a run says at its end, in the words of the string table: the closing box of the dialogs
// and the closing lines of chronak-stamp alike.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "stamp/modes.h"
#include "stamp/run.h"

namespace chronak {

// The closing box of a cancelled run.
std::string CancelledRunText(std::uint64_t filesStamped, const UnreachedTally& unreached = {});
// "1 Datei wurde gestempelt.", "Keine Datei wurde gestempelt."
std::string StampedCountText(std::uint64_t filesStamped);
// "Nicht erreichbar waren 2 Verzeichnisse und 1 Datei"
std::string UnreachedCountText(const UnreachedTally& unreached);
// The closing box of a run that could not reach everything: the counts and the first path.
std::string UnreachedRunText(std::uint64_t filesStamped, const UnreachedTally& unreached);
// "3 Dateien ohne Aufnahmedatum wurden übergangen.": what a run of the mode says at its end of
// the files its rule passed over.
std::string PassedOverText(TargetKind kind, std::uint64_t files);
// "412 Dateien wurden gestempelt: 380 nach den Metadaten und 32 nach dem Dateinamen." for a run
// whose rule found each file's moment in a source (the files it would stamp, for a preview); none
// where no file's moment came from a source.
std::optional<std::string> StampedBySourceText(const RunTally& tally, bool planned = false);

// What a failure that ended a command says, the same in every program: the file error's text
// and, on a line of its own, the file the run was at, as the caller shows a path; lack of memory;
// anything else as an internal failure for a command from a control and a failed command
// otherwise.
struct FailureText {
    std::string text;
    bool outOfMemory = false;
};
FailureText DescribeFailure(std::exception_ptr failure, bool fromControl,
                            const std::function<std::string(const std::string&)>& shownPath);

}  // namespace chronak
