// The open-file dialog's answer for several files, in the form the file command splits:
// one path and two zero characters; or the folder, a zero, each name with a zero, one more zero.
// The buffer is as long as the selection it holds: no selection is too large for it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace chronak {

// Makes buffer the selection of paths, exactly as long as that; false (buffer left empty) when
// there is no path, or when the paths do not share one folder.
bool FillSelectionBuffer(const std::vector<std::string>& paths, std::vector<char>& buffer);

// Takes the next full path from the selection. position starts at 0 and is moved past the
// path taken; false when no path is left. Never reads outside the buffer: a string without its
// zero character ends the selection.
bool SplitSelection(std::span<const char> buffer, std::size_t& position, std::string& path);
// Every full path of the selection, in its order.
std::vector<std::string> SelectedPaths(std::span<const char> buffer);

}  // namespace chronak
