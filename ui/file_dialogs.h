// The open-file dialog and the folder browser as the commands see them. A front-end installs
// its own for the program's lifetime; tests install scripted ones for a scope.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"

namespace chronak {

class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // Lets the user choose several files and fills buffer in the selection format; IDOK, or
    // IDCANCEL when cancelled or when the selection does not fit.
    virtual int DoModal(HWND owner, const std::string& title, std::span<char> buffer) = 0;
};

class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    // Lets the user choose a folder; its path, or none when cancelled or when the chosen item
    // has no file-system path.
    virtual std::optional<std::string> Browse(HWND owner, const std::string& title) = 0;
};

// Without a front-end nothing can be chosen: both answer as cancelled.
IOpenFileDialog& NoOpenFileDialog();
IFolderBrowser& NoFolderBrowser();

using ScopedOpenFileDialog = ScopedReplacement<IOpenFileDialog, NoOpenFileDialog>;
using ScopedFolderBrowser = ScopedReplacement<IFolderBrowser, NoFolderBrowser>;

inline IOpenFileDialog& OpenFileDialog()
{
    return ScopedOpenFileDialog::Current();
}

inline IFolderBrowser& FolderBrowser()
{
    return ScopedFolderBrowser::Current();
}

}  // namespace chronak
