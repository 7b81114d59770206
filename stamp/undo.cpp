#include "stamp/undo.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "platform/api/win_errors.h"
#include "ui/message_box.h"
#include "ui/progress.h"

namespace chronak {

namespace {

// "16.06.2003, 14:30:15 Uhr" in local time.
std::string LocalText(std::int64_t seconds)
{
    const auto fields = CTimeValue(static_cast<std::int32_t>(seconds)).LocalFields();
    if (!fields) {
        return "?";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d, %02d:%02d:%02d Uhr", fields->day, fields->month,
                  fields->year, fields->hour, fields->minute, fields->second);
    return text;
}

std::string Files(std::size_t count)
{
    return GermanNumber(count) + (count == 1 ? " Datei" : " Dateien");
}

struct IdentityHash {
    std::size_t operator()(const FileIdentity& identity) const
    {
        return std::hash<std::uint64_t>()(identity.volume * 0x9E3779B97F4A7C15ULL ^ identity.index);
    }
};

// The files the run changed: a file it reached twice (chosen twice) is one file.
std::size_t DistinctFiles(const JournaledRun& run)
{
    std::unordered_set<FileIdentity, IdentityHash> files;
    for (const FileRecord& entry : run.entries) {
        files.insert(entry.identity);
    }
    return files.size();
}

void CountFailure(UndoTally& tally, const FileRecord& record)
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: ++tally.gone; break;
    case ERROR_ACCESS_DENIED: ++tally.readOnly; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: ++tally.busy; break;
    default: ++tally.unreachable; break;
    }
    tally.toRetry.push_back(record);
}

}  // namespace

UndoTally RestoreRun(const JournaledRun& run)
{
    IFileSystem& fs = FileSystem();
    UndoTally tally;
    for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
        switch (fs.RestoreSavedTimes(*it)) {
        case RestoreOutcome::Restored: ++tally.restored; break;
        // A file the run reached twice, or whose stamp failed after its line was written: nothing
        // was taken back, so nothing is counted.
        case RestoreOutcome::AsBefore: break;
        case RestoreOutcome::ChangedSince: ++tally.changedSince; break;
        case RestoreOutcome::OtherFile: ++tally.otherFile; break;
        case RestoreOutcome::Failed: CountFailure(tally, *it); break;
        }
    }
    std::reverse(tally.toRetry.begin(), tally.toRetry.end());
    return tally;
}

std::string UndoQuestion(const JournaledRun& run)
{
    return "Soll der letzte Lauf rückgängig gemacht werden ?\n\n"
           "Lauf vom " + LocalText(run.header.started) + "\n"
           "Gesetzt auf " + LocalText(run.header.moment.GetTime()) + "\n" +
           Files(DistinctFiles(run)) + "\n\n"
           "Jede Datei, deren Zeiten seitdem nicht geändert wurden, erhält ihre früheren Zeiten zurück.";
}

std::string UndoReport(const UndoTally& tally)
{
    std::string text = Files(tally.restored) + (tally.restored == 1 ? " hat" : " haben") +
                       " ihre früheren Zeiten zurückerhalten.";
    if (tally.LeftAlone() == 0) {
        return text;
    }
    text += "\n\n" + Files(tally.LeftAlone()) + " unverändert gelassen:";
    const std::pair<std::size_t, const char*> reasons[] = {
        {tally.changedSince, "seit dem Lauf geändert"},
        {tally.otherFile, "nicht mehr dieselbe Datei"},
        {tally.gone, "nicht mehr vorhanden"},
        {tally.readOnly, "Zugriff verweigert"},
        {tally.busy, "von einem anderen Programm geöffnet"},
        {tally.unreachable, "nicht erreichbar"},
    };
    for (const auto& [count, reason] : reasons) {
        if (count > 0) {
            text += "\n" + GermanNumber(count) + " " + reason;
        }
    }
    if (!tally.toRetry.empty()) {
        text += "\n\n" + Files(tally.toRetry.size()) +
                (tally.toRetry.size() == 1 ? " bleibt" : " bleiben") +
                " vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal.";
    }
    return text;
}

void UndoLastRun()
{
    RunHistory& history = History();
    if (history.TakeUnrecordedRun()) {
        AppMessageBox(kRunNotRecorded, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const auto last = history.LastRun();
    if (!last) {
        AppMessageBox(kNothingToUndo, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!last->complete) {
        history.SetAside(*last);
        AppMessageBox(kRunNotRecorded, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (AppMessageBox(UndoQuestion(last->run), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const UndoTally tally = RestoreRun(last->run);
    history.Done(*last, tally.toRetry);
    AppMessageBox(UndoReport(tally), MB_OK | MB_ICONINFORMATION);
}

}  // namespace chronak
