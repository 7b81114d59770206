#include "ui/selection_buffer.h"

#include <algorithm>
#include <utility>

namespace chronak {

namespace {

// Serves both as "no zero found" and as the position of a finished selection; no index into a
// buffer reaches it.
constexpr std::size_t kDone = static_cast<std::size_t>(-1);

// Index of the zero character that ends the string at begin, or kDone when there is none.
std::size_t EndOfString(std::span<const char> buffer, std::size_t begin)
{
    // Keeps the iterator below from being formed past the end of the buffer.
    if (begin >= buffer.size()) {
        return kDone;
    }
    const auto it = std::find(buffer.begin() + static_cast<std::ptrdiff_t>(begin), buffer.end(), '\0');
    return it == buffer.end() ? kDone : static_cast<std::size_t>(it - buffer.begin());
}

bool ZeroAt(std::span<const char> buffer, std::size_t index)
{
    // The end of the buffer counts as a zero, so a selection lacking its last zero still ends
    // properly.
    return index >= buffer.size() || buffer[index] == '\0';
}

}  // namespace

bool FillSelectionBuffer(const std::vector<std::string>& paths, std::vector<char>& buffer)
{
    // Cleared before any check and filled only at the very end, so each false return leaves it
    // empty.
    buffer.clear();
    // A path holding a zero character would split wrongly; the dialog never gives one.
    if (paths.empty() || std::any_of(paths.begin(), paths.end(), [](const std::string& p) {
            return p.find('\0') != std::string::npos;
        })) {
        return false;
    }
    std::string content;
    if (paths.size() == 1) {
        content = paths.front();
        content.append(2, '\0');
    } else {
        const auto slash = paths.front().rfind('/');
        if (slash == std::string::npos) {
            return false;
        }
        // The prefix keeps its slash: "/data/a" gives "/data/", while "/a" gives "/", whose folder
        // without the slash would be empty.
        const std::string prefix = paths.front().substr(0, slash + 1);
        // The split puts a separator back only after a folder that does not end in one.
        std::string folder = prefix.substr(0, slash);
        if (folder.empty() || folder.back() == '/') {
            folder = prefix;
        }
        content = folder;
        content += '\0';
        for (const auto& path : paths) {
            // The min keeps substr from throwing on a path shorter than the prefix; the comparison
            // below then refuses that path.
            const std::string name = path.substr(std::min(prefix.size(), path.size()));
            // An empty name would put two zeros together and end the list early.
            if (path.compare(0, prefix.size(), prefix) != 0 || name.empty() ||
                name.find('/') != std::string::npos) {
                return false;
            }
            content += name;
            content += '\0';
        }
        content += '\0';
    }
    buffer.assign(content.begin(), content.end());
    return true;
}

bool SplitSelection(std::span<const char> buffer, std::size_t& position, std::string& path)
{
    if (position == kDone) {
        return false;
    }
    // The folder's end is searched anew on each call, because position remembers only the next
    // name.
    const std::size_t firstEnd = EndOfString(buffer, 0);
    if (firstEnd == kDone || firstEnd == 0) {
        position = kDone;
        return false;
    }
    if (position == 0) {
        if (ZeroAt(buffer, firstEnd + 1)) {
            // One file: its path stands whole.
            path.assign(buffer.data(), firstEnd);
            position = kDone;
            return true;
        }
        position = firstEnd + 1;
    }
    const std::size_t nameEnd = EndOfString(buffer, position);
    if (nameEnd == kDone || nameEnd == position) {
        position = kDone;
        return false;
    }
    path.assign(buffer.data(), firstEnd);
    if (path.back() != '/') {
        path += '/';
    }
    path.append(buffer.data() + position, nameEnd - position);
    // In "/d", "a", "b" with their zeros, the first call takes the name at 3 and leaves 5; the
    // second finds the closing zero at 7 and finishes.
    position = ZeroAt(buffer, nameEnd + 1) ? kDone : nameEnd + 1;
    return true;
}

std::vector<std::string> SelectedPaths(std::span<const char> buffer)
{
    std::vector<std::string> paths;
    std::size_t position = 0;
    for (std::string path; SplitSelection(buffer, position, path);) {
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace chronak
