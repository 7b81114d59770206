// The system's open-file dialog and folder browser as the commands' dialogs.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <span>
#include <string>
#include <vector>

#include "platform/api/seam.h"
#include "ui/file_dialogs.h"

namespace chronak::win32 {

// GetOpenFileNameW with several files allowed, in a buffer that grows with the selection.
class COpenFileDialog final : public IOpenFileDialog {
public:
    OpenFileAnswer DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection) override;
};

// SHBrowseForFolderW, file-system folders only.
class CFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> Browse(OwnerWindow owner, const std::string& title) override;
};

// The system's open-file call behind COpenFileDialog, replaceable so that a test can have it
// answer as it answers only a selection beyond the buffer it was given.
class IOpenFileCall {
public:
    virtual ~IOpenFileCall() = default;
    // GetOpenFileNameW: true when the user chose; else failure is CommDlgExtendedError's code,
    // 0 when the user cancelled.
    virtual bool Choose(OPENFILENAMEW& dialog, DWORD& failure) = 0;
};

IOpenFileCall& SystemOpenFileCall();
using ScopedOpenFileCall = ScopedReplacement<IOpenFileCall, SystemOpenFileCall>;

inline IOpenFileCall& OpenFileCall()
{
    return ScopedOpenFileCall::Current();
}

// The dialog's answer (one path and two zeros, or the folder, the names and a final zero, all
// UTF-16) in the selection format the command splits: UTF-8 and the core's separators, exactly
// as long as that. False, with selection left empty, when it holds no path or a text that
// cannot be converted.
bool SelectionFromWide(std::span<const wchar_t> wide, std::vector<char>& selection);

}  // namespace chronak::win32
