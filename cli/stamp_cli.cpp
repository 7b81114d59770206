#include "cli/stamp_cli.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "platform/api/file_system.h"
#include "platform/api/win_types.h"
#include "stamp/commands.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "stamp/run_journal.h"
#include "stamp/undo.h"
#include "ui/progress.h"
#include "ui/message_box.h"
#include "ui/stamp_app.h"

#ifndef CHRONAK_VERSION
#error "CHRONAK_VERSION is set by the build"
#endif

namespace chronak::cli {

namespace {

// Every line of a text, each with the program's name in front.
void WriteLines(std::ostream& stream, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        stream << kProgramName << ": " << text.substr(0, end) << '\n';
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// The message boxes of a run without a window: the walk's question is answered as -r says, every
// other box's text goes to standard error and is answered as a box closed at once would be.
// Asked for by --undo, the take-back is wanted: its question, which names the run, is written
// out and answered Yes.
class StreamPresenter final : public IMessageBoxPresenter {
public:
    StreamPresenter(std::ostream& err, bool includeSubfolders, ProgressLine& progress, bool undo = false)
        : m_err(err), m_includeSubfolders(includeSubfolders), m_progress(progress), m_undo(undo)
    {
    }

    int Show(const MessageBoxRequest& request) override
    {
        if (request.text == kSubfolderQuestion) {
            return m_includeSubfolders ? IDYES : IDNO;
        }
        if (m_undo && (request.type & MB_TYPEMASK) == MB_YESNO) {
            WriteLines(m_err, request.text);
            return IDYES;
        }
        m_progress.Erase();
        WriteLines(m_err, request.text);
        m_err.flush();
        return NoWindowPresenter().Show(request);
    }
    void Beep(UINT) override {}

private:
    std::ostream& m_err;
    bool m_includeSubfolders;
    ProgressLine& m_progress;
    bool m_undo;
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

// What a stamping run shows without a window: its count is the progress line's, drawn as files
// are closed; every folder or file it cannot reach is named on standard error at once.
class UnreachedOnStandardError final : public IProgressWindow {
public:
    UnreachedOnStandardError(std::ostream& err, ProgressLine& line) : m_err(err), m_line(line) {}
    void Open(ProgressKind) override {}
    void Update(std::uint64_t, const std::string&) override {}
    void Unreached(const std::string& path) override
    {
        m_line.Erase();
        m_err << kProgramName << ": nicht erreichbar: " << EscapedPath(path) << '\n';
    }
    bool CancelRequested() override { return false; }
    void Close() override {}

private:
    std::ostream& m_err;
    ProgressLine& m_line;
};

// The platform's file operations, passed through unchanged; learns which entry each call is
// about, and reports a file once its times were set and its handle closed.
class ObservedFileSystem final : public IFileSystem {
public:
    explicit ObservedFileSystem(std::function<void(const std::string&)> stamped)
        : m_inner(FileSystem()), m_stamped(std::move(stamped))
    {
    }

    // The entry the last call on a single entry was about.
    const std::string& LastEntry() const { return m_lastEntry; }

    DWORD FullPathName(const std::string& path, std::string& fullPath) override
    {
        return m_inner.FullPathName(path, fullPath);
    }
    BOOL QueryVolume(const std::string& rootPath) override { return m_inner.QueryVolume(rootPath); }
    BOOL FindEntry(HANDLE folder, const std::string& path, FindData& entry) override
    {
        m_lastEntry = path;
        return m_inner.FindEntry(folder, path, entry);
    }
    HANDLE FindFirst(HANDLE folder, const std::string& pattern, FindData& entry) override
    {
        return m_inner.FindFirst(folder, pattern, entry);
    }
    BOOL FindNext(HANDLE find, FindData& entry) override { return m_inner.FindNext(find, entry); }
    BOOL FindClose(HANDLE find) override { return m_inner.FindClose(find); }
    DWORD GetAttributes(HANDLE folder, const std::string& path, EntryMemo& memo) override
    {
        m_lastEntry = path;
        return m_inner.GetAttributes(folder, path, memo);
    }
    BOOL SetAttributes(HANDLE folder, const std::string& path, DWORD attributes, EntryMemo& memo) override
    {
        m_lastEntry = path;
        return m_inner.SetAttributes(folder, path, attributes, memo);
    }
    HANDLE OpenForTimes(HANDLE folder, const std::string& path, const EntryMemo& memo) override
    {
        m_lastEntry = path;
        const HANDLE file = m_inner.OpenForTimes(folder, path, memo);
        if (file != INVALID_HANDLE_VALUE) {
            m_open[file] = Open{path, false};
        }
        return file;
    }
    BOOL SetTimes(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite) override
    {
        const BOOL done = m_inner.SetTimes(file, creation, lastAccess, lastWrite);
        if (done) {
            const auto it = m_open.find(file);
            if (it != m_open.end()) {
                it->second.timesSet = true;
            }
        }
        return done;
    }
    BOOL CloseHandle(HANDLE handle) override
    {
        const BOOL done = m_inner.CloseHandle(handle);
        const auto it = m_open.find(handle);
        if (it != m_open.end()) {
            Open open = std::move(it->second);
            m_open.erase(it);
            if (done && open.timesSet) {
                m_stamped(open.path);
            }
        }
        return done;
    }
    BOOL SystemTimeToFileTime(const SYSTEMTIME& fields, FILETIME& fileTime) override
    {
        return m_inner.SystemTimeToFileTime(fields, fileTime);
    }
    BOOL ReadSavedTimes(HANDLE folder, const std::string& path, const EntryMemo& memo,
                        FileRecord& record) override
    {
        return m_inner.ReadSavedTimes(folder, path, memo, record);
    }
    RestoreOutcome RestoreSavedTimes(const FileRecord& record) override { return m_inner.RestoreSavedTimes(record); }

private:
    struct Open {
        std::string path;
        bool timesSet = false;
    };

    IFileSystem& m_inner;
    std::function<void(const std::string&)> m_stamped;
    std::unordered_map<HANDLE, Open> m_open;
    std::string m_lastEntry;
};

// Digits only, as an unsigned number; none when there is anything else or nothing.
std::optional<std::uint64_t> Digits(std::string_view text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        return UINT64_MAX;
    }
    if (error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A field of exactly width digits.
std::optional<int> Field(std::string_view text, std::size_t at, std::size_t width)
{
    if (at + width > text.size()) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(at, width);
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return static_cast<int>(*Digits(digits));
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> arguments)
{
    ParsedArguments result;
    Options& options = result.options;
    auto fail = [&result](std::string message) {
        if (result.error.empty()) {
            result.error = std::move(message);
        }
    };
    auto takeMoment = [&](std::string value) {
        if (options.moment) {
            fail("-m ist mehr als einmal angegeben");
        }
        options.moment = std::move(value);
    };
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);  // "-" alone is a path as well
            continue;
        }
        if (argument == "--") {
            onlyPaths = true;
            continue;
        }
        if (argument.starts_with("--")) {
            if (argument == "--help") {
                options.help = true;
            } else if (argument == "--version") {
                options.version = true;
            } else if (argument == "--undo") {
                options.undo = true;
            } else if (argument == "--moment" || argument.starts_with("--moment=")) {
                if (argument.size() > 8) {
                    takeMoment(argument.substr(9));
                } else if (i + 1 < arguments.size()) {
                    takeMoment(arguments[++i]);
                } else {
                    fail("--moment verlangt einen Zeitpunkt");
                }
            } else if (argument == "--recursive") {
                options.recursive = true;
            } else if (argument == "--yes") {
                options.yes = true;
            } else if (argument == "--verbose") {
                options.verbose = true;
            } else if (argument == "--null") {
                options.nullSeparated = true;
            } else {
                fail("unbekannte Option „" + argument + "“");
            }
            continue;
        }
        // One or more short options: -rvy, -m VALUE, -mVALUE.
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const char option = argument[k];
            if (option == 'r') {
                options.recursive = true;
            } else if (option == 'y') {
                options.yes = true;
            } else if (option == 'v') {
                options.verbose = true;
            } else if (option == '0') {
                options.nullSeparated = true;
            } else if (option == 'h') {
                options.help = true;
            } else if (option == 'm') {
                if (k + 1 < argument.size()) {
                    takeMoment(argument.substr(k + 1));
                } else if (i + 1 < arguments.size()) {
                    takeMoment(arguments[++i]);
                } else {
                    fail("-m verlangt einen Zeitpunkt");
                }
                break;
            } else {
                fail(std::string("unbekannte Option „-") + option + "“");
                break;
            }
        }
    }
    if (options.help || options.version) {
        return result;
    }
    if (options.undo) {
        if (options.moment || !options.paths.empty()) {
            fail("--undo nimmt weder Zeitpunkt noch Pfade");
        }
        return result;
    }
    if (result.error.empty() && !options.moment) {
        fail("der Zeitpunkt fehlt (-m)");
    }
    if (result.error.empty() && options.paths.empty()) {
        fail("keine Datei und kein Verzeichnis angegeben");
    }
    return result;
}

std::optional<CTimeValue> ParseMoment(std::string_view text)
{
    if (text.starts_with('@')) {
        const auto seconds = Digits(text.substr(1));
        if (!seconds) {
            return std::nullopt;
        }
        // A count beyond the range is refused like a picked moment beyond it.
        return *seconds > static_cast<std::uint64_t>(INT32_MAX) ? CTimeValue(CTimeValue::kInvalid)
                                                                 : CTimeValue(static_cast<std::int32_t>(*seconds));
    }
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = Field(text, 0, 4);
    const auto month = Field(text, 5, 2);
    const auto day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2);
    const auto minute = Field(text, 14, 2);
    const auto second = Field(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // The dialog's pickers offer no day before 1970; the rule that turns a picked year before
    // 1900 into 1970 must not reach a typed one.
    if (*year < 1970) {
        return CTimeValue(CTimeValue::kInvalid);
    }
    // Both pickers hold the typed day and time of day; the moment is composed from them as the
    // dialog composes it.
    SYSTEMTIME picked;
    picked.wYear = static_cast<WORD>(*year);
    picked.wMonth = static_cast<WORD>(*month);
    picked.wDay = static_cast<WORD>(*day);
    picked.wHour = static_cast<WORD>(*hour);
    picked.wMinute = static_cast<WORD>(*minute);
    picked.wSecond = static_cast<WORD>(*second);
    const CTimeValue date = CTimeValue::FromSystemTime(picked);
    const CTimeValue time = CTimeValue::FromSystemTime(picked);
    return MakeStampMoment(date, time);
}

std::string EscapedPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UsageText()
{
    return std::string("Aufruf: ") + kProgramName +
           " [-r] [-y] [-v [-0]] (-m \"JJJJ-MM-TT HH:MM:SS\" | -m @SEKUNDEN) PFAD...\n"
           "       " + kProgramName + " --undo\n"
           "Weitere Hinweise mit: " +
           kProgramName + " --help\n";
}

std::string HelpText()
{
    return std::string("Aufruf: ") + kProgramName +
           " [-r] [-y] [-v [-0]] (-m \"JJJJ-MM-TT HH:MM:SS\" | -m @SEKUNDEN) PFAD...\n"
           "       " + kProgramName + " --undo\n"
           "\n"
           "Setzt Erstellungs-, Änderungs- und Zugriffszeit jeder angegebenen Datei auf den\n"
           "Zeitpunkt, nach denselben Regeln wie der Dialog von Chronak. Ein Verzeichnis steht für\n"
           "alle Dateien darin; ohne -r bleiben seine Unterverzeichnisse außen vor.\n"
           "\n"
           "  -m \"JJJJ-MM-TT HH:MM:SS\"  Zeitpunkt als Tag und Uhrzeit in der lokalen Zeitzone (TZ)\n"
           "  -m @SEKUNDEN             Zeitpunkt als Sekunden seit 01.01.1970 00:00:00 UTC\n"
           "  -r, --recursive          Unterverzeichnisse mit einbeziehen\n"
           "  -y, --yes                wird angenommen und bewirkt nichts: es wird nie gefragt\n"
           "  -v, --verbose            jede gestempelte Datei in einer Zeile ausgeben; Steuerzeichen\n"
           "                           und \\ im Namen als \\n, \\t, \\xHH, \\\\ geschrieben\n"
           "  -0, --null               mit -v: jeden Pfad unverändert mit NUL statt Zeilenende\n"
           "      --undo               den letzten Lauf (auch des Dialogs) rückgängig machen\n"
           "  -h, --help               diese Hilfe anzeigen\n"
           "      --version            die Version anzeigen\n"
           "\n"
           "Speicherbar sind Zeitpunkte vom 01.01.1970 00:00:01 UTC bis zum 19.01.2038 03:14:07 UTC.\n"
           "Die erste Datei, die sich nicht stempeln lässt, beendet den Lauf; spätere bleiben\n"
           "unberührt. Eine Datei, die es nicht gibt, wird übergangen. Ein Verzeichnis oder eine\n"
           "Datei, die nicht erreichbar ist (kein Zugriff, Pfad zu lang), wird genannt und gezählt.\n"
           "\n"
           "Rückgabewerte: 0 Erfolg, 1 eine Datei ließ sich nicht stempeln, etwas war nicht\n"
           "erreichbar, die Ausgabe wurde nicht mehr gelesen oder --undo hatte nichts zurückzunehmen,\n"
           "2 falscher Aufruf oder ein Zeitpunkt, der sich nicht speichern lässt.\n"
           "\n"
           "Mehr dazu: man " +
           kProgramName + "\n";
}

std::string VersionText()
{
    return std::string(kProgramName) + " (Chronak) " + CHRONAK_VERSION + "\n";
}

ProgressLine::ProgressLine(std::ostream& err, bool terminal, std::function<Clock::time_point()> now)
    : m_err(err), m_terminal(terminal), m_now(std::move(now)), m_start(m_now())
{
}

void ProgressLine::Count()
{
    ++m_files;
    if (!m_terminal) {
        return;
    }
    const Clock::time_point now = m_now();
    if (now - m_start < kProgressDelay || (m_shown && now - m_lastDraw < kProgressInterval)) {
        return;
    }
    m_lastDraw = now;
    m_shown = true;
    m_err << '\r' << kProgramName << ": " << GermanNumber(m_files) << (m_files == 1 ? " Datei" : " Dateien")
          << " gestempelt ...\x1b[K" << std::flush;
}

void ProgressLine::Draw(const std::string& text)
{
    if (m_terminal) {
        m_shown = true;
        m_err << '\r' << kProgramName << ": " << text << " ...\x1b[K" << std::flush;
    }
}

void ProgressLine::Erase()
{
    if (m_shown) {
        m_err << "\r\x1b[K" << std::flush;
        m_shown = false;
    }
}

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
        // The dialog's command; its report goes where a result belongs, its progress where a
        // run's goes.
        ProgressLine progress(err, streams.errIsTerminal);
        StreamPresenter presenter(out, false, progress, true);
        const ScopedMessageBoxPresenter presenterScope(presenter);
        ProgressLineWindow window(progress);
        const ScopedProgressWindow windowScope(window);
        try {
            if (UndoLastRun() != UndoResult::TakenBack) {
                return kExitFileError;
            }
        } catch (...) {
            ReportCommandFailure(std::current_exception(), false);
            return kExitFileError;
        }
        return kExitSuccess;
    }
    const std::optional<CTimeValue> moment = ParseMoment(*options.moment);
    if (!moment) {
        err << kProgramName << ": ungültiger Zeitpunkt „" << *options.moment
            << "“: erwartet \"JJJJ-MM-TT HH:MM:SS\" oder @SEKUNDEN\n"
            << UsageText();
        return kExitUsage;
    }

    ProgressLine progress(err, streams.errIsTerminal);
    StreamPresenter presenter(err, options.recursive, progress);
    const ScopedMessageBoxPresenter presenterScope(presenter);
    // The dialog's own refusal, in its words.
    if (!CheckMoment(*moment)) {
        return kExitUsage;
    }

    // One run, as one command of the dialog: what it cannot reach is named as it happens and
    // counted at its end; a reader of -v that went away stops it after the file in hand.
    UnreachedOnStandardError unreachedWindow(err, progress);
    RunProgress run(unreachedWindow);
    bool outputLost = false;
    ObservedFileSystem fileSystem([&](const std::string& path) {
        if (options.verbose && !outputLost) {
            progress.Erase();
            if (options.nullSeparated) {
                out << path << '\0';
            } else {
                out << EscapedPath(path) << '\n';
            }
            // Written at once, so that a reader gone is known before the next file is touched.
            if (!out.flush()) {
                outputLost = true;
                run.StopAtNextReport();
            }
        }
        progress.Count();
    });
    const ScopedFileSystem fileSystemScope(fileSystem);
    // Journaled as the dialog's runs are, so either program can take it back.
    RecordedRun journal(*moment);
    const auto tellIfUnrecorded = [&] {
        if (!journal.End()) {
            progress.Erase();
            WriteLines(err, kRunNotRecordedNow);
        }
    };
    try {
        for (const std::string& path : options.paths) {
            FindData entry;
            const bool found = FileSystem().FindEntry(nullptr, path, entry) != FALSE;
            if (found && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                // The folder command's walk, with the answer to its question given in advance.
                int subfolderChoice = options.recursive ? 1 : -1;
                StampFolder(path, *moment, subfolderChoice, run);
            } else {
                // The file command's step for one chosen file, on the status just read; one not
                // found is looked for once more, so that its outcome says why.
                TellOutcome(run, path, StampFile(path, *moment, nullptr, found ? &entry : nullptr));
            }
        }
    } catch (const RunCancelled& stopped) {
        progress.Erase();
        WriteLines(err, "Die Ausgabe wird nicht mehr gelesen: " + StampedCountText(stopped.filesStamped) +
                            " Die übrigen blieben unverändert.");
        tellIfUnrecorded();
        return kExitFileError;
    } catch (...) {
        out.flush();
        progress.Erase();
        const std::string entry = fileSystem.LastEntry();
        ReportCommandFailure(std::current_exception(), false);
        if (!entry.empty()) {
            err << kProgramName << ": Datei: " << EscapedPath(entry) << '\n';
        }
        tellIfUnrecorded();
        return kExitFileError;
    }
    progress.Erase();
    tellIfUnrecorded();
    if (run.Unreached().Any()) {
        WriteLines(err, StampedCountText(run.FilesStamped()) + "\n" + UnreachedCountText(run.Unreached()) + ".");
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace chronak::cli
