#include "ui/stamp_app.h"

#include "platform/api/file_system.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/message_box.h"

namespace chronak {

namespace {

class NoViewer final : public IHelpViewer {
public:
    std::optional<HelpFailure> ShowHelp(const std::string&, DWORD) override { return HelpFailure{}; }
};

}  // namespace

IHelpViewer& NoHelpViewer()
{
    static NoViewer viewer;
    return viewer;
}

// Only the last extension goes: "C:\Tools\a.b.exe" becomes "a.b". The colon counts as a separator,
// so "C:app.exe" gives "app".
std::string AppTitleFromModulePath(const std::string& modulePath)
{
    const auto separator = modulePath.find_last_of("\\/:");
    std::string name = separator == std::string::npos ? modulePath : modulePath.substr(separator + 1);
    const auto point = name.rfind('.');
    if (point != std::string::npos) {
        name.erase(point);
    }
    return name;
}

namespace {

// The path with its extension replaced (appended if there is none).
std::string WithExtension(const std::string& path, const char* extension)
{
    const auto separator = path.find_last_of("\\/:");
    const auto nameStart = separator == std::string::npos ? 0 : separator + 1;
    const auto point = path.rfind('.');
    // A point before the name belongs to a folder: "/v1.2/app" becomes "/v1.2/app.HLP", not
    // "/v1.HLP".
    return (point != std::string::npos && point >= nameStart ? path.substr(0, point) : path) + extension;
}

}  // namespace

std::string HelpPathFromModulePath(const std::string& modulePath)
{
    return WithExtension(modulePath, ".HLP");
}

std::string HelpPagePath(const std::string& helpFilePath)
{
    return WithExtension(helpFilePath, ".html");
}

CStampApp& AfxGetApp()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static CStampApp app;
    return app;
}

int AppMessageBox(const std::string& text, UINT type)
{
    return AfxGetApp().DoMessageBox(text, type);
}

void CStampApp::SetModulePath(const std::string& modulePath)
{
    m_appName = AppTitleFromModulePath(modulePath);
    m_helpFilePath = HelpPathFromModulePath(modulePath);
}

int CStampApp::DoMessageBox(const std::string& text, UINT type)
{
    // An icon the caller chose is kept. Otherwise these four button sets get the exclamation mark,
    // and other sets stay without an icon.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
        case MB_YESNO:
        case MB_YESNOCANCEL: type |= MB_ICONEXCLAMATION; break;
        default: break;
        }
    }
    // Owner and title are read for each box, so a ScopedOwnerWindow affects just the boxes shown
    // during its lifetime.
    return MessageBoxPresenter().Show(MessageBoxRequest{m_ownerWindow, m_appName, text, type});
}

void CStampApp::WinHelp(DWORD context)
{
    const std::optional<HelpFailure> failure = HelpViewer().ShowHelp(m_helpFilePath, context);
    if (!failure) {
        return;
    }
    DoMessageBox(failure->reason == 0
                     ? ResText(AFX_IDP_FAILED_TO_LAUNCH_HELP)
                     : ResText(IDS_HELP_NOT_SHOWN, {ResText(failure->reason), ShownPath(failure->page)}),
                 MB_OK);
}

}  // namespace chronak
