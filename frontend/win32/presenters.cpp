#include "frontend/win32/presenters.h"

#include <windows.h>

#include <algorithm>

#include "platform/api/shell.h"
#include "platform/win32/wide_text.h"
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

bool CHelpViewer::ShowHelp(const std::string& helpFilePath, DWORD)
{
    // With the system's separators: the shell's open takes no '/'.
    std::string page = HelpPagePath(helpFilePath);
    std::replace(page.begin(), page.end(), '/', '\\');
    std::wstring widePage;
    if (!WidePath(page, widePage)) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(widePage.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    return Shell().Execute(nullptr, "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
}

}  // namespace chronak::win32
