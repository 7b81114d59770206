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
#include "platform/api/win_types.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/advanced_commands.h"
#include "stamp/commands.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run_journal.h"
#include "stamp/target_rule.h"
#include "stamp/undo.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/stamp_app.h"

namespace chronak::cli {

namespace {

// The message boxes of a run without a window: every box's text goes to the stream and is
// answered as a box closed at once would be. Nothing is asked of a run from a shell: the subfolder
// choice and the take-back are given with the command.
class StreamPresenter final : public IMessageBoxPresenter {
public:
    StreamPresenter(std::ostream& stream, ProgressLine& progress) : m_stream(stream), m_progress(progress) {}

    int Show(const MessageBoxRequest& request) override
    {
        m_progress.Erase();
        WriteLines(m_stream, request.text);
        m_stream.flush();
        return NoWindowPresenter().Show(request);
    }
    void Beep(UINT) override {}

private:
    std::ostream& m_stream;
    ProgressLine& m_progress;
};

// The progress window of a long undo, drawn as the progress line.
class ProgressLineWindow final : public IProgressWindow {
public:
    explicit ProgressLineWindow(ProgressLine& line) : m_line(line) {}
    void Open(ProgressKind kind) override { m_kind = kind; }
    void Update(std::uint64_t files, const std::string&) override { m_line.Draw(ProgressCountText(m_kind, files)); }
    bool CancelRequested() override { return false; }
    void Close() override { m_line.Erase(); }

private:
    ProgressLine& m_line;
    ProgressKind m_kind = ProgressKind::Stamping;
};

// What a stamping run shows without a window: its count is the progress line's; with -v every
// stamped file is written to standard output as it is done; every folder or file it cannot reach
// is named on standard error at once.
class TerminalRunWindow final : public IProgressWindow {
public:
    TerminalRunWindow(const Options& options, const Streams& streams, ProgressLine& line)
        : m_options(options), m_streams(streams), m_line(line)
    {
    }
    void Open(ProgressKind) override {}
    void Update(std::uint64_t, const std::string&) override {}
    void Unreached(const std::string& path) override
    {
        m_line.Erase();
        WriteLines(m_streams.err, ResText(IDS_CLI_UNREACHED, {EscapedPath(path)}));
    }
    bool Stamped(const std::string& path) override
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
            m_streams.out << EscapedPath(path) << '\n';
        }
        // Written at once, so that a reader gone is known before the next file is touched.
        m_outputLost = !m_streams.out.flush();
        return !m_outputLost;
    }
    // A dry run names a photo without a date where its plan line would stand; a run counts them.
    void WithoutPhotoDate(const std::string& path) override
    {
        if (m_options.dryRun) {
            m_line.Erase();
            m_streams.out << ResText(IDS_CLI_NO_PHOTO_DATE, {EscapedPath(path)}) << '\n';
        }
    }
    bool CancelRequested() override { return false; }
    void Close() override {}

private:
    const Options& m_options;
    const Streams& m_streams;
    ProgressLine& m_line;
    bool m_outputLost = false;
};

// "2003-06-16 14:30:15" in local time as -m takes it, with ".123456700" where the time has a
// fraction of a second.
std::string PlannedTimeText(const PreciseTime& time)
{
    const auto fields = CTimeValue(static_cast<std::int32_t>(time.seconds)).LocalFields();
    if (!fields) {
        return "?";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields->year, fields->month, fields->day,
                  fields->hour, fields->minute, fields->second);
    std::string result(text);
    if (time.nanos != 0) {
        std::snprintf(text, sizeof text, ".%09d", static_cast<int>(time.nanos));
        result += text;
    }
    return result;
}

// One line of a dry run: the path, then each time the run would set.
std::string PlanLine(const std::string& path, const FileTimes& target, const TimeChoice& chosen)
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
    return line + "\n";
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

int TakeBackLastRun(const Streams& streams)
{
    // The dialog's command; its report goes where a result belongs, its progress where a run's goes.
    ProgressLine progress(streams.err, streams.errIsTerminal);
    StreamPresenter presenter(streams.out, progress);
    const ScopedMessageBoxPresenter presenterScope(presenter);
    ProgressLineWindow window(progress);
    const ScopedProgressWindow windowScope(window);
    try {
        return UndoLastRun(UndoConfirmation::Given) == UndoResult::TakenBack ? kExitSuccess : kExitFileError;
    } catch (...) {
        ReportCommandFailure(std::current_exception(), false);
        return kExitFileError;
    }
}

}  // namespace

int Run(std::span<const std::string> arguments, const Streams& streams)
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
        return TakeBackLastRun(streams);
    }
    std::optional<CTimeValue> moment;
    if (options.moment) {
        moment = ParseMoment(*options.moment);
        if (!moment) {
            err << kProgramName << ": " << ResText(IDS_CLI_BAD_MOMENT, {*options.moment}) << '\n' << UsageText();
            return kExitUsage;
        }
    }

    ProgressLine progress(err, streams.errIsTerminal);
    StreamPresenter presenter(err, progress);
    const ScopedMessageBoxPresenter presenterScope(presenter);
    // The dialog's own refusal, in its words.
    if (moment && !CheckMoment(*moment)) {
        return kExitUsage;
    }
    ModeRequest request{options.mode, moment.value_or(CTimeValue()), options.seconds, {}, options.times};
    const std::string shown = EscapedPath(options.referencePath);
    if (ModeOf(options.mode).input == ModeInput::ReferenceFile) {
        const ReferenceLookup lookup = LookUpReference(options.referencePath);
        if (lookup.notAFile || !lookup.file) {
            WriteLines(err, ResText(lookup.notAFile ? IDS_REFERENCE_NOT_A_FILE : IDS_REFERENCE_UNREADABLE, {shown}));
            return kExitUsage;
        }
        request.referencePath = *lookup.file;
    }
    MadeRule made = MakeTargetRule(request, shown);
    if (!made.rule) {
        WriteLines(err, made.refusal);
        return kExitUsage;
    }
    const std::unique_ptr<ITargetRule> rule = std::move(made.rule);
    StampPlan::Preview preview;
    if (options.dryRun) {
        preview = [&out, &options](const std::string& path, const FileTimes& target) {
            out << PlanLine(path, target, options.times);
        };
    }
    StampPlan plan(*rule, options.times, std::move(preview));

    // One run, as one command of the dialog: what it cannot reach is named as it happens and
    // counted at its end; a reader of -v that went away stops it after the file in hand.
    TerminalRunWindow window(options, streams, progress);
    RunProgress run(window);
    // Journaled as the dialog's runs are, so either program can take it back; a dry run changes
    // nothing and keeps no journal.
    std::optional<RecordedRun> journal;
    if (!options.dryRun) {
        journal.emplace(plan.Header());
    }
    const auto tellIfUnrecorded = [&] {
        if (journal && !journal->End()) {
            progress.Erase();
            WriteLines(err, RunNotRecordedNowText());
        }
    };
    // However the run ends, what it passed over for want of a photo date is counted.
    const auto tellWithoutPhotoDate = [&] {
        if (run.FilesWithoutPhotoDate() != 0) {
            progress.Erase();
            WriteLines(err, WithoutPhotoDateText(run.FilesWithoutPhotoDate()));
        }
    };
    try {
        for (const std::string& path : options.paths) {
            FindData entry;
            const bool found = FileSystem().FindEntry(nullptr, path, entry) != FALSE;
            if (found && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                // The folder command's walk, with the answer to its question given in advance.
                int subfolderChoice = options.recursive ? 1 : -1;
                StampFolder(path, plan, subfolderChoice, run);
            } else {
                // The file command's step for one chosen file, on the status just read; one not
                // found is looked for once more, so that its outcome says why.
                StampAndTell(run, path, plan, nullptr, found ? &entry : nullptr);
            }
        }
    } catch (const RunCancelled& stopped) {
        progress.Erase();
        WriteLines(err, ResText(IDS_CLI_OUTPUT_GONE, {StampedCountText(stopped.filesStamped)}));
        tellWithoutPhotoDate();
        tellIfUnrecorded();
        return kExitFileError;
    } catch (...) {
        out.flush();
        progress.Erase();
        ReportCommandFailure(std::current_exception(), false);
        if (!run.FailedFile().empty()) {
            WriteLines(err, ResText(IDS_CLI_FAILED_FILE, {EscapedPath(run.FailedFile())}));
        }
        tellWithoutPhotoDate();
        tellIfUnrecorded();
        return kExitFileError;
    }
    progress.Erase();
    tellWithoutPhotoDate();
    tellIfUnrecorded();
    if (run.Unreached().Any()) {
        const std::string counted =
            options.dryRun ? PlannedCountText(run.FilesStamped()) : StampedCountText(run.FilesStamped());
        WriteLines(err, counted + "\n" + UnreachedCountText(run.Unreached()) + ".");
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace chronak::cli
