#include "cli/stamp_cli.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "cli/arguments.h"
#include "cli/escaped_path.h"
#include "cli/help_text.h"
#include "cli/option_values.h"
#include "cli/progress_line.h"
#include "platform/api/file_system.h"
#include "platform/api/local_time.h"
#include "platform/api/win_types.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/modes.h"
#include "stamp/file_status.h"
#include "stamp/moment_text.h"
#include "stamp/run.h"
#include "stamp/run_texts.h"
#include "stamp/target_rule.h"
#include "stamp/undo.h"

namespace chronak::cli {

namespace {

// A line of a file, followed by the source its moment came from where it came from one.
std::string WithSource(const std::string& line, std::optional<MomentSource> source)
{
    return source ? ResText(IDS_CLI_FROM_SOURCE, {line, ResText(SourceRow(*source).nameId)}) : line;
}

// What a run shows without a window: its count is the progress line's; with -v every stamped file
// is written to standard output as it is done; every folder or file it cannot reach is named on
// standard error at once.
class TerminalRunObserver final : public IRunObserver {
public:
    TerminalRunObserver(const Options& options, const Streams& streams, ProgressLine& line)
        : m_options(options), m_streams(streams), m_line(line)
    {
    }
    void FolderUnreached(const std::string& path) override { TellUnreached(path); }
    void FileUnreached(const std::string& path) override { TellUnreached(path); }
    bool FileStamped(const std::string& path) override { return Tell(path, std::nullopt); }
    bool FileStampedFrom(const std::string& path, MomentSource source) override { return Tell(path, source); }
    // A dry run names a photo without a date where its plan line would stand; a run counts them.
    void FileWithoutPhotoDate(const std::string& path) override
    {
        if (m_options.dryRun) {
            m_line.Erase();
            m_streams.out << ResText(ModeOf(m_options.mode).passedOver.lineId, {EscapedPath(path)}) << '\n';
        }
    }

private:
    // The line of -v: the path, and the source of its moment where it came from one; with -0 the
    // path alone, as it is, for a program to read.
    bool Tell(const std::string& path, std::optional<MomentSource> source)
    {
        m_line.Count();
        // A dry run's plan names every file already.
        if (!m_options.verbose || m_options.dryRun || m_outputLost) {
            return true;
        }
        m_line.Erase();
        if (m_options.nullSeparated) {
            m_streams.out << path << '\0';
        } else {
            m_streams.out << WithSource(EscapedPath(path), source) << '\n';
        }
        // Written at once, so that a reader gone is known before the next file is touched.
        m_outputLost = !m_streams.out.flush();
        return !m_outputLost;
    }

    void TellUnreached(const std::string& path)
    {
        m_line.Erase();
        WriteLines(m_streams.err, ResText(IDS_CLI_UNREACHED, {EscapedPath(path)}));
    }

    const Options& m_options;
    const Streams& m_streams;
    ProgressLine& m_line;
    bool m_outputLost = false;
};

// What a long undo shows: the progress line counts the files given back.
class RestoreLineObserver final : public IRunObserver {
public:
    explicit RestoreLineObserver(ProgressLine& line) : m_line(line) {}
    bool FileStamped(const std::string&) override
    {
        m_line.Count();
        return true;
    }

private:
    ProgressLine& m_line;
};

// "2003-06-16 14:30:15" in local time as -m takes it, with ".123456700" where the time has a
// fraction of a second.
std::string PlannedTimeText(const PreciseTime& time)
{
    LocalReading fields;
    if (!LocalFieldsFromInstant(time.seconds, fields)) {
        return "?";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.year, fields.month, fields.day,
                  fields.hour, fields.minute, fields.second);
    std::string result(text);
    if (time.nanos != 0) {
        std::snprintf(text, sizeof text, ".%09d", static_cast<int>(time.nanos));
        result += text;
    }
    return result;
}

// One line of a dry run: the path, then each time the run would set, then where it came from.
std::string PlanLine(const std::string& path, const FileTimes& target, const TimeChoice& chosen,
                     std::optional<MomentSource> source)
{
    std::string line = EscapedPath(path) + ":";
    const std::tuple<bool, unsigned, const PreciseTime*> times[] = {
        {chosen.creation, IDS_TIME_CREATED, &target.creation},
        {chosen.lastWrite, IDS_TIME_MODIFIED, &target.lastWrite},
        {chosen.lastAccess, IDS_TIME_ACCESSED, &target.lastAccess}};
    bool first = true;
    for (const auto& [set, nameId, time] : times) {
        if (set) {
            line += std::string(std::exchange(first, false) ? " " : ", ") + ResText(nameId) + " " +
                    PlannedTimeText(*time);
        }
    }
    return WithSource(line, source) + "\n";
}

// "5 Dateien würden gestempelt.": what a dry run counts.
std::string PlannedCountText(std::uint64_t files)
{
    if (files == 0) {
        return ResText(IDS_PLANNED_NONE);
    }
    return ResText(ByCount(files, IDS_PLANNED_ONE, IDS_PLANNED_MANY), {FilesText(files)});
}

// The file --reference names, as touch -r takes it: a link is followed to the file it leads to
// (chronak-stamp stamps a link given as a path as itself, but a reference only lends times). It
// must be a regular file: a folder, FIFO, socket or device has no times a file should take.
struct ReferenceLookup {
    std::optional<std::string> file;  // the path with every link resolved; none when it leads nowhere
    bool notAFile = false;
};

ReferenceLookup LookUpReference(const std::string& path)
{
    ReferenceLookup lookup;
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
    if (!resolved) {
        return lookup;
    }
    struct stat status {};
    if (::lstat(resolved.get(), &status) != 0) {
        return lookup;
    }
    lookup.notAFile = !S_ISREG(status.st_mode);
    lookup.file = resolved.get();
    return lookup;
}

// The undo of either program's last run, given in advance: its outcome goes where a result
// belongs, its progress where a run's goes.
int TakeBackLastRun(const Streams& streams, IFileSystem& fs, IRunClock& clock)
{
    ProgressLine progress(streams.err, streams.errIsTerminal, clock, IDS_RESTORED_SO_FAR);
    RestoreLineObserver observer(progress);
    std::string told;
    int code = kExitFileError;
    try {
        const UndoOutcome outcome = TakeBack(fs, observer, [](const RunHistory::Journal&) { return true; });
        told = UndoOutcomeText(outcome, true);
        code = outcome.result == UndoResult::TakenBack ? kExitSuccess : kExitFileError;
    } catch (...) {
        told = DescribeFailure(std::current_exception(), false, EscapedPath).text;
    }
    progress.Erase();
    WriteLines(streams.out, told);
    streams.out.flush();
    return code;
}

}  // namespace

int Run(std::span<const std::string> arguments, const Streams& streams, IFileSystem& fs, IRunClock& clock)
{
    std::ostream& out = streams.out;
    std::ostream& err = streams.err;
    const ParsedArguments parsed = ParseArguments(arguments);
    const Options& options = parsed.options;
    if (options.help) {
        out << HelpText();
        return kExitSuccess;
    }
    if (options.version) {
        out << VersionText();
        return kExitSuccess;
    }
    if (!parsed.error.empty()) {
        err << kProgramName << ": " << parsed.error << '\n' << UsageText();
        return kExitUsage;
    }
    if (options.undo) {
        return TakeBackLastRun(streams, fs, clock);
    }
    std::optional<CTimeValue> moment;
    if (options.moment) {
        moment = ParseMoment(*options.moment);
        if (!moment) {
            err << kProgramName << ": " << ResText(IDS_CLI_BAD_MOMENT, {*options.moment}) << '\n' << UsageText();
            return kExitUsage;
        }
    }

    // The dialog's own refusal, in its words.
    if (const auto refusal = moment ? MomentRefusal(*moment) : std::nullopt) {
        WriteLines(err, *refusal);
        return kExitUsage;
    }
    ModeRequest wanted{options.mode, moment.value_or(CTimeValue()), options.seconds, {}, options.times, options.sources};
    const std::string shown = EscapedPath(options.referencePath);
    if (ModeOf(options.mode).input == ModeInput::ReferenceFile) {
        const ReferenceLookup lookup = LookUpReference(options.referencePath);
        if (lookup.notAFile || !lookup.file) {
            WriteLines(err, ResText(lookup.notAFile ? IDS_REFERENCE_NOT_A_FILE : IDS_REFERENCE_UNREADABLE, {shown}));
            return kExitUsage;
        }
        wanted.referencePath = *lookup.file;
    }
    MadeRule made = MakeTargetRule(fs, wanted, shown);
    if (!made.rule) {
        WriteLines(err, made.refusal);
        return kExitUsage;
    }
    const std::unique_ptr<ITargetRule> rule = std::move(made.rule);
    StampPlan::Preview preview;
    if (options.dryRun) {
        preview = [&out, &options](const std::string& path, const FileTimes& target,
                                   std::optional<MomentSource> source) {
            out << PlanLine(path, target, options.times, source);
        };
    }
    StampPlan plan(*rule, options.times, std::move(preview));

    // One run, as one command of the dialog: what it cannot reach is named as it happens and
    // counted at its end; a reader of -v that went away stops it after the file in hand. Each path
    // is a file as the file command stamps it, or a folder walked with the answer to its question
    // given in advance.
    ProgressLine progress(err, streams.errIsTerminal, clock);
    TerminalRunObserver observer(options, streams, progress);
    RunRequest request{plan, {}};
    for (const std::string& path : options.paths) {
        request.paths.push_back({path, RunPath::Kind::AsFound});
    }
    SubfolderDecision subfolders = SubfolderDecision::Given(options.recursive);
    const RunResult run = StampRun(fs, observer, request, subfolders);
    const RunTally& tally = run.tally;
    if (run.failure) {
        out.flush();
    }
    progress.Erase();
    if (run.cancelled) {
        WriteLines(err, ResText(IDS_CLI_OUTPUT_GONE, {StampedCountText(tally.stamped)}));
    } else if (run.failure) {
        WriteLines(err, DescribeFailure(run.failure, false, EscapedPath).text);
    }
    // A run that took each file's moment from its sources counts them by source at its end; however
    // it ends, what it passed over for want of a date is counted, and a journal that could not be
    // kept is told of.
    const auto bySource = StampedBySourceText(tally, options.dryRun);
    if (bySource && !run.cancelled && !run.failure && !tally.unreached.Any()) {
        WriteLines(err, *bySource);
    }
    if (tally.withoutPhotoDate != 0) {
        WriteLines(err, PassedOverText(options.mode, tally.withoutPhotoDate));
    }
    if (!run.recorded) {
        WriteLines(err, RunNotRecordedNowText());
    }
    if (run.cancelled || run.failure) {
        return kExitFileError;
    }
    if (tally.unreached.Any()) {
        const std::string counted = bySource         ? *bySource
                                    : options.dryRun ? PlannedCountText(tally.stamped)
                                                     : StampedCountText(tally.stamped);
        WriteLines(err, counted + "\n" + UnreachedCountText(tally.unreached) + ".");
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace chronak::cli
