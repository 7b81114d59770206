/*
 * Finds the default application of a MIME type and its command line by reading the desktop's key
 * files anew at each call. A type leads through the mimeapps.list files to a desktop-entry id, the
 * id to a file below an applications folder, and that file to its Exec value, which the splitter
 * then turns into arguments. Folders are searched in order of precedence, the user's before the
 * system's, and the first usable answer wins. Nothing is cached, and a missing or unreadable file
 * counts as one without entries.
 */
#include "platform/posix/xdg_association.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace chronak::xdg {

namespace {

// The value of an XDG variable; a relative or empty path counts as not set.
std::string BaseDir(const char* variable, const char* homeDefault)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    // The default is appended to HOME as it stands, so it must begin with a slash. Without an
    // absolute HOME the result is empty, and callers leave that folder out.
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + homeDefault;
}

std::vector<std::string> DirList(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // The fallback replaces only an unset or empty variable; a list of nothing but relative paths
    // yields no folders at all.
    const std::string list = value != nullptr && value[0] != '\0' ? value : fallback;
    std::vector<std::string> dirs;
    std::string::size_type begin = 0;
    // After the last part begin becomes size + 1, which ends the loop; an empty part, as in
    // "/a::/b", is dropped below.
    while (begin <= list.size()) {
        std::string::size_type end = list.find(':', begin);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string dir = list.substr(begin, end - begin);
        if (!dir.empty() && dir[0] == '/') {
            dirs.push_back(dir);
        }
        begin = end + 1;
    }
    return dirs;
}

std::string Trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

// Calls visit(key, value) for every entry of one group of a key file until it answers true.
template <typename Visit>
bool VisitGroup(const std::string& path, const std::string& group, Visit visit)
{
    // A file that cannot be opened fails the first getline, so the answer is false, as for a group
    // without a match.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The header must match to the last byte, and a group that appears twice is visited both
        // times.
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        // Only the first '=' divides the line, so a value may hold more of them.
        const auto equals = line.find('=');
        if (!inGroup || line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        if (visit(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)))) {
            return true;
        }
    }
    return false;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A '-' in an id may stand for a folder separator below the applications folder.
std::string FindIn(const std::string& dir, const std::string& id)
{
    if (IsRegularFile(dir + "/" + id)) {
        return dir + "/" + id;
    }
    // Dashes are tried from the left, and the rest of the id is searched the same way:
    // "a-b-c.desktop" is looked for as itself, then a/b-c.desktop, a/b/c.desktop and
    // a-b/c.desktop. A leading dash names no folder and is skipped.
    for (auto dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        const std::string sub = dir + "/" + id.substr(0, dash);
        if (dash > 0 && IsDirectory(sub)) {
            std::string found = FindIn(sub, id.substr(dash + 1));
            if (!found.empty()) {
                return found;
            }
        }
    }
    return {};
}

std::string Unescape(const std::string& value)
{
    std::string out;
    for (std::string::size_type i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // Both bytes stay, since SplitCommandLine has escapes of its own: \\$ in the file becomes
        // \$ here and $ inside a quoted argument.
        default: out += '\\'; out += value[i]; break;  // left for the quoting rules
        }
    }
    return out;
}

}  // namespace

// Order is precedence: configuration folders come before the applications folders, which may hold
// a mimeapps.list too.
std::vector<std::string> MimeAppsListDirs()
{
    std::vector<std::string> dirs;
    const std::string configHome = BaseDir("XDG_CONFIG_HOME", "/.config");
    if (!configHome.empty()) {
        dirs.push_back(configHome);
    }
    for (const auto& dir : DirList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        dirs.push_back(dir);
    }
    for (const auto& dir : ApplicationDirs()) {
        dirs.push_back(dir);
    }
    return dirs;
}

std::vector<std::string> ApplicationDirs()
{
    std::vector<std::string> dirs;
    const std::string dataHome = BaseDir("XDG_DATA_HOME", "/.local/share");
    if (!dataHome.empty()) {
        dirs.push_back(dataHome + "/applications");
    }
    for (const auto& dir : DirList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        dirs.push_back(dir + "/applications");
    }
    return dirs;
}

std::string FindDesktopEntry(const std::string& id)
{
    // An id is a file name; one that could climb out of the folder names nothing.
    if (id.empty() || id.find('/') != std::string::npos || id.find('\0') != std::string::npos ||
        id == "." || id == "..") {
        return {};
    }
    for (const auto& dir : ApplicationDirs()) {
        std::string found = FindIn(dir, id);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

std::string DefaultApplication(const std::string& mimeType)
{
    std::string result;
    for (const auto& dir : MimeAppsListDirs()) {
        const bool found = VisitGroup(dir + "/mimeapps.list", "Default Applications",
                                      [&](const std::string& key, const std::string& value) {
            if (key != mimeType) {
                return false;
            }
            std::string::size_type begin = 0;
            while (begin < value.size()) {
                auto end = value.find(';', begin);
                if (end == std::string::npos) {
                    end = value.size();
                }
                const std::string id = Trim(value.substr(begin, end - begin));
                // An id without an installed entry is passed over: of "a.desktop;b.desktop" with
                // only b installed, b is the answer. When none is installed, the search goes on to
                // later lines and folders.
                if (!FindDesktopEntry(id).empty()) {
                    result = id;
                    return true;
                }
                begin = end + 1;
            }
            return false;
        });
        if (found) {
            return result;
        }
    }
    return {};
}

// The first Exec key wins, even with an empty value; without one the answer is false and exec
// keeps what it held.
bool ReadExecKey(const std::string& path, std::string& exec)
{
    return VisitGroup(path, "Desktop Entry", [&](const std::string& key, const std::string& value) {
        if (key != "Exec") {
            return false;
        }
        exec = Unescape(value);
        return true;
    });
}

// Answers false only for a quote left open; arguments then holds those completed before it. Only
// spaces separate, so a tab belongs to its argument.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& arguments)
{
    arguments.clear();
    std::string::size_type i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        // Only a whole argument is quoted; a quote inside a word (a link's, say) is a byte of it.
        std::string argument;
        if (line[i] == '"') {
            ++i;
            for (;;) {
                if (i == line.size()) {
                    return false;
                }
                const char c = line[i++];
                if (c == '"') {
                    break;
                }
                // Inside quotes a backslash escapes just these four characters; before any other
                // it is kept, so "a\b" stays a\b.
                if (c == '\\' && i < line.size() &&
                    (line[i] == '"' || line[i] == '`' || line[i] == '$' || line[i] == '\\')) {
                    argument += line[i++];
                } else {
                    argument += c;
                }
            }
        }
        // Text right after a closing quote joins the same argument: "a b"c d gives a bc and d. A
        // bare "" reaches the push below as an empty argument.
        while (i < line.size() && line[i] != ' ') {
            argument += line[i++];
        }
        arguments.push_back(std::move(argument));
    }
    return true;
}

}  // namespace chronak::xdg
