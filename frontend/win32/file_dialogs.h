// The system's open-file dialog and folder browser as the commands' dialogs.
#pragma once

#include <span>
#include <string>

#include "ui/file_dialogs.h"

namespace chronak::win32 {

// GetOpenFileNameW with several files allowed, in a buffer as large as the command's.
class COpenFileDialog final : public IOpenFileDialog {
public:
    int DoModal(HWND owner, const std::string& title, std::span<char> buffer) override;
};

// SHBrowseForFolderW, file-system folders only.
class CFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> Browse(HWND owner, const std::string& title) override;
};

// The dialog's answer (one path and two zeros, or the folder, the names and a final zero, all
// UTF-16) in the selection format the command splits: UTF-8 and the core's separators. False,
// with buffer zeroed, when it does not fit or cannot be converted.
bool SelectionFromWide(std::span<const wchar_t> wide, std::span<char> buffer);

}  // namespace chronak::win32
