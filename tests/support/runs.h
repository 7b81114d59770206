// Runs of the engine as the commands make them, for the tests of the walk and the rules on
// either system.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run.h"
#include "stamp/target_rule.h"
#include "tests/support/moments.h"

namespace chronak::test {

// The walk of the June moment over a folder on fs as the folder command walks it, without a
// journal: its subfolder question is the command's box while choice is 0, else the answer choice
// holds. What the run counted.
inline RunTally WalkFolder(const std::string& path, int& choice, IFileSystem& fs = DefaultFileSystem(),
                           IRunObserver& observer = NoRunObserver())
{
    const MomentRule rule{CTimeValue(kJune)};
    StampPlan plan(rule, TimeChoice{});
    RunTracker run(StampContext{fs}, observer);
    SubfolderDecision decision = choice == 0 ? AskSubfolders(choice) : SubfolderDecision::Given(choice > 0);
    StampFolder(run, path, plan, decision);
    return run.Tally();
}

// One journaled run of the plan over the paths on fs, as the commands and chronak-stamp run it,
// each folder with its subfolders where includeSubfolders says so.
inline RunResult RunPlan(StampPlan& plan, std::vector<RunPath> paths, bool includeSubfolders = false,
                         IFileSystem& fs = DefaultFileSystem())
{
    SubfolderDecision subfolders = SubfolderDecision::Given(includeSubfolders);
    return StampRun(fs, NoRunObserver(), RunRequest{plan, std::move(paths)}, subfolders);
}

// A rule that gives every file the same three times.
class FixedTimesRule final : public ITargetRule {
public:
    explicit FixedTimesRule(const FileTimes& times) : m_times(times) {}
    std::optional<RuleTarget> TargetFor(const RuleFile&) const override { return m_times; }
    void Describe(JournalHeader& header) const override { header.kind = TargetKind::Reference; }

private:
    FileTimes m_times;
};

// Gives a file a creation time of its own, as the stamp writes one, without a journal; its other
// times are left as they are.
inline void GiveCreationTime(const std::string& path, const PreciseTime& creation)
{
    const FixedTimesRule rule({creation, creation, creation});
    StampPlan plan(rule, TimeChoice{true, false, false});
    ASSERT_EQ(StampFile({}, path, plan), StampOutcome::Stamped) << path;
}

// The file error that ended a run, if one did.
inline std::optional<CFileException> FileErrorOf(const RunResult& result)
{
    if (!result.failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(result.failure);
    } catch (const CFileException& error) {
        return error;
    } catch (...) {
        ADD_FAILURE() << "the run ended with another failure than the file error";
    }
    return std::nullopt;
}

}  // namespace chronak::test
