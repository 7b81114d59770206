// The folder command without its browser: the confirmation, the walk and its one question.
// The dialog shows the folder browser and hands the chosen path (or none) to RunFolderCommand.
#pragma once

#include <optional>
#include <string>

#include "stamp/time_value.h"

namespace chronak {

inline constexpr char kFolderBrowserTitle[] = "Bitte wählen Sie das Verzeichnis ...";
inline constexpr char kFolderConfirmQuestion[] =
    "Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?";
inline constexpr char kSubfolderQuestion[] =
    "In dem Verzeichnis gibt es Unterverzeichnisse !\n"
    "Sollen die Unterverzeichnisse mit einbezogen werdden ?";

// Stamps every file of the folder and, once the question at its first subfolder was answered
// Yes, of every folder below it, depth-first in listing order. subfolderChoice is the run's
// decision: 0 not asked yet, -1 subfolders left out, 1 included. A folder that cannot be
// listed is passed over; the file error of StampFile leaves through every level.
void StampFolder(const std::string& path, CTimeValue moment, int& subfolderChoice);

// What the command does once the browser has closed: nothing without a folder (cancelled, or
// an item without a path that fits the command's buffer); else the confirmation, and on Yes a
// new run of StampFolder with the choice set back to 0.
void RunFolderCommand(const std::optional<std::string>& browsedPath, CTimeValue moment,
                      int& subfolderChoice);

}  // namespace chronak
