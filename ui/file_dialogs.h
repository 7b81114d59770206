// The open-file dialog and the folder browser as the commands see them. A front-end installs
// its own for the program's lifetime; tests install scripted ones for a scope.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"
#include "ui/owner_window.h"

namespace chronak {

// How the open-file dialog ended.
struct OpenFileAnswer {
    int result = IDCANCEL;  // IDOK: the selection holds the chosen files
    // Without a choice: 0 when the user cancelled, else why the dialog failed, as the system's
    // common dialogs say it (FNERR_BUFFERTOOSMALL: more was chosen than it could hand over).
    DWORD failure = 0;
};

class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // Lets the user choose several files and makes selection hold them in the selection format,
    // as long as they need.
    virtual OpenFileAnswer DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection) = 0;
};

class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    // Lets the user choose a folder; its path, or none when cancelled or when the chosen item
    // has no file-system path.
    virtual std::optional<std::string> Browse(OwnerWindow owner, const std::string& title) = 0;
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
