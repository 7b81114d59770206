#include "frontend/win32/presenters.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide_text.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

int CMessageBoxPresenter::Show(const MessageBoxRequest& request)
{
    std::wstring caption, text;
    WideFromUtf8(request.caption, caption);
    WideFromUtf8(request.text, text);
    // A box asked for while another popup of the program is up belongs to that popup.
    HWND owner = request.owner;
    if (owner != nullptr && ::IsWindow(owner)) {
        owner = ::GetLastActivePopup(owner);
    }
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), request.type);
}

void CMessageBoxPresenter::Beep(UINT type)
{
    ::MessageBeep(type);
}

bool CHelpViewer::ShowHelp(const std::string& helpFilePath, DWORD)
{
    std::wstring page;
    if (!WidePath(HelpPagePath(helpFilePath), page)) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(page.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace chronak::win32
