#include "frontend/win32/presenters.h"

#include <windows.h>

#include "platform/api/file_system.h"
#include "platform/api/shell.h"
#include "platform/win32/wide_text.h"
#include "res/resource.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

int CMessageBoxPresenter::Show(const MessageBoxRequest& request)
{
    // A box asked for while another popup of the program is up belongs to that popup.
    HWND owner = request.owner;
    if (owner != nullptr && ::IsWindow(owner)) {
        owner = ::GetLastActivePopup(owner);
    }
    return ::MessageBoxW(owner, WideText(request.text).c_str(), WideText(request.caption).c_str(), request.type);
}

void CMessageBoxPresenter::Beep(UINT type)
{
    ::MessageBeep(type);
}

std::optional<HelpFailure> CHelpViewer::ShowHelp(const std::string& helpFilePath, DWORD)
{
    const std::string page = HelpPagePath(helpFilePath);
    std::wstring widePage;
    if (!WidePath(page, widePage)) {
        return HelpFailure{0, page};
    }
    const DWORD attributes = ::GetFileAttributesW(widePage.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return HelpFailure{IDS_HELP_PAGE_MISSING, page};
    }
    // With the system's separators: the shell's open takes no '/'.
    const int opened = Shell().Execute(nullptr, "open", ShownPath(page).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (opened > 32) {
        return std::nullopt;
    }
    // A system without a browser, or whose association for pages was taken away.
    const bool noProgram = opened == SE_ERR_NOASSOC || opened == SE_ERR_ASSOCINCOMPLETE;
    return HelpFailure{noProgram ? unsigned{IDS_HELP_NO_PAGE_PROGRAM} : unsigned{IDS_HELP_PAGE_NOT_OPENED}, page};
}

}  // namespace chronak::win32
