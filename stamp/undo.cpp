#include "stamp/undo.h"

#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "platform/api/win_errors.h"
#include "ui/message_box.h"

namespace chronak {

namespace {

bool IsGone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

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
    return std::to_string(count) + (count == 1 ? " Datei" : " Dateien");
}

// The files the run changed: a path it reached twice (one file chosen twice) is one file.
std::size_t DistinctFiles(const JournaledRun& run)
{
    std::unordered_set<std::string_view> paths;
    for (const JournalEntry& entry : run.entries) {
        paths.insert(entry.path);
    }
    return paths.size();
}

}  // namespace

UndoTally RestoreRun(const JournaledRun& run)
{
    IFileSystem& fs = FileSystem();
    const PreciseTime moment{run.moment.GetTime(), 0};
    UndoTally tally;
    for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
        SavedTimes now;
        if (!fs.ReadSavedTimes(nullptr, it->path, EntryMemo{}, now)) {
            ++(IsGone(GetLastError()) ? tally.gone : tally.refused);
            continue;
        }
        // Already as it was: a path the run reached twice, or a file whose stamp failed after
        // its line was written. Nothing was taken back, so nothing is counted.
        if (now == it->previous) {
            continue;
        }
        if (now.lastWrite != moment || now.lastAccess != moment) {
            ++tally.changedSince;
            continue;
        }
        if (!fs.RestoreSavedTimes(it->path, it->previous)) {
            ++(IsGone(GetLastError()) ? tally.gone : tally.refused);
            continue;
        }
        ++tally.restored;
    }
    return tally;
}

std::string UndoQuestion(const JournaledRun& run)
{
    return "Soll der letzte Lauf rückgängig gemacht werden ?\n\n"
           "Lauf vom " + LocalText(run.started) + "\n"
           "Gesetzt auf " + LocalText(run.moment.GetTime()) + "\n" +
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
        {tally.gone, "nicht mehr vorhanden"},
        {tally.refused, "Zugriff verweigert"},
    };
    for (const auto& [count, reason] : reasons) {
        if (count > 0) {
            text += "\n" + std::to_string(count) + " " + reason;
        }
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
    history.SetAside(*last);
    AppMessageBox(UndoReport(tally), MB_OK | MB_ICONINFORMATION);
}

}  // namespace chronak
