// What a long run shows while it lasts: the files stamped so far, the folder at hand and a
// button to stop. The commands' observer of a run decides when a window is worth showing and how
// often it is redrawn; a front-end's window only draws.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/seam.h"
#include "res/string_table.h"

namespace chronak {

// What a run does to the files it counts: the window's count line says it.
enum class ProgressKind { Stamping, Restoring };

class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    // Shows the window above the main dialog, which takes no input until Close.
    virtual void Open(ProgressKind kind) = 0;
    virtual void Update(std::uint64_t filesStamped, const std::string& folder) = 0;
    // Told at once of every folder or file the run could not reach; a window that only counts
    // leaves it to the run's closing box.
    virtual void Unreached(const std::string&) {}
    // Told of every file the run stamped; false asks the run to stop after it (the one who reads
    // what is told went away). A window that only counts leaves it.
    virtual bool Stamped(const std::string&) { return true; }
    // Told of every file passed over for want of a recorded photo date.
    virtual void WithoutPhotoDate(const std::string&) {}
    // Lets every window of the program repaint and answers whether "Abbrechen" was pressed.
    virtual bool CancelRequested() = 0;
    virtual void Close() = 0;
};

// Without a front-end a run shows nothing and is never cancelled.
IProgressWindow& NoProgressWindow();
using ScopedProgressWindow = ScopedReplacement<IProgressWindow, NoProgressWindow>;
inline IProgressWindow& ProgressWindow()
{
    return ScopedProgressWindow::Current();
}

// The progress window's count line: of a stamping run, and of a run of the kind.
std::string StampedSoFarText(std::uint64_t filesStamped);
std::string ProgressCountText(ProgressKind kind, std::uint64_t files);

}  // namespace chronak
