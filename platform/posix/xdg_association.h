// The desktop's associations as the freedesktop.org specifications define them: the default
// application of a MIME type (mimeapps.list along the XDG search path), desktop entries and
// the quoting rules of their Exec key.
#pragma once

#include <string>
#include <vector>

namespace chronak::xdg {

// Folders that may hold a mimeapps.list, most important first: $XDG_CONFIG_HOME (~/.config),
// each of $XDG_CONFIG_DIRS (/etc/xdg), then the applications folders.
std::vector<std::string> MimeAppsListDirs();

// Folders that hold desktop entries, most important first: $XDG_DATA_HOME/applications
// (~/.local/share/applications), then each of $XDG_DATA_DIRS (/usr/local/share:/usr/share)
// followed by /applications.
std::vector<std::string> ApplicationDirs();

// The file of a desktop-entry id ("vendor-app.desktop" may live in vendor/app.desktop), taken
// from the first applications folder that has it; "" when none has it or the id is malformed.
std::string FindDesktopEntry(const std::string& id);

// The id of the default application for a MIME type: the first id listed under
// [Default Applications] whose desktop entry exists, in the first mimeapps.list that names one;
// "" when there is none.
std::string DefaultApplication(const std::string& mimeType);

// The Exec key of a desktop entry's [Desktop Entry] group with the string escapes (\s \n \t \r
// \\) resolved, field codes and quoting left as they stand. False when there is none.
bool ReadExecKey(const std::string& path, std::string& exec);

// Splits a command line into arguments by the Exec quoting rules: blanks separate arguments; an
// argument that begins with a double quote runs to the closing one, and inside it a backslash
// takes the next '"', '`', '$' or '\\' literally. Every other byte is taken as it stands, so a
// link appended to the line arrives unchanged. False when a quote is left open.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& arguments);

}  // namespace chronak::xdg
