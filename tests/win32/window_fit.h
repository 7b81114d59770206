// What a person sees of a window of the program: whether each control's text fits the control,
// measured with the control's own font as the control draws it, and a picture of the window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace chronak::test {

struct ControlFit {
    std::string control;  // "class|id|text"
    SIZE room{};          // where the control draws its text
    SIZE text{};          // what its text needs there
    bool widthCounts = true;  // false where the control shortens its text to fit (an ellipsis)

    bool Fits() const { return text.cy <= room.cy && (!widthCounts || text.cx <= room.cx); }
    std::string Describe() const;
};

// Every direct child of the window that shows a text.
std::vector<ControlFit> ControlFits(HWND window);

// The controls whose text is wider or taller than they are, described one per line.
std::string Overflowing(const std::vector<ControlFit>& fits);

// The window with its frame as it has drawn itself, as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::string& bmpPath);

}  // namespace chronak::test
