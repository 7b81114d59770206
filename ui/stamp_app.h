// The application object: the title, the message-box routine and help. The front-end creates
// the main dialog and makes it the main window; everything else here is free of any toolkit.
#pragma once

#include <optional>
#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"
#include "ui/owner_window.h"

namespace chronak {

// Why help was not shown, for the box that says so: the sentence that gives the reason (a string
// table entry; 0 where the viewer cannot tell) and the page it meant to open.
struct HelpFailure {
    unsigned reason = 0;
    std::string page;
};

class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    // Opens a context of a help file; the failure when no viewer could show it.
    virtual std::optional<HelpFailure> ShowHelp(const std::string& helpFilePath, DWORD context) = 0;
};

// Without a front-end there is no viewer: every request fails.
IHelpViewer& NoHelpViewer();
using ScopedHelpViewer = ScopedReplacement<IHelpViewer, NoHelpViewer>;
inline IHelpViewer& HelpViewer()
{
    return ScopedHelpViewer::Current();
}

// The executable's file name without folder and extension.
std::string AppTitleFromModulePath(const std::string& modulePath);
// The executable's path with its extension replaced by ".HLP" (appended if there is none).
std::string HelpPathFromModulePath(const std::string& modulePath);
// The German help page a help file stands for: beside it, named like it, HTML.
std::string HelpPagePath(const std::string& helpFilePath);

class CStampApp {
public:
    // Forms the title and help path from the executable's own path.
    void SetModulePath(const std::string& modulePath);
    const std::string& GetTitle() const { return m_appName; }

    // The program's message box: caption = title, owner = main window, and the icon rule.
    int DoMessageBox(const std::string& text, UINT type);

    // Asks the help viewer for a context of the help file; says so in a box when it cannot, with
    // the reason and the page where the viewer gives them.
    void WinHelp(DWORD context);

    // The window that owns every box and dialog: the main dialog while it runs; set by the
    // front-end.
    OwnerWindow m_ownerWindow = nullptr;

private:
    std::string m_appName;
    std::string m_helpFilePath;
};

// The one application object.
CStampApp& AfxGetApp();

// Puts a window in as the owner of the program's boxes for the lifetime of this object.
class ScopedOwnerWindow {
public:
    explicit ScopedOwnerWindow(OwnerWindow window) : m_previous(AfxGetApp().m_ownerWindow)
    {
        AfxGetApp().m_ownerWindow = window;
    }
    ~ScopedOwnerWindow() { AfxGetApp().m_ownerWindow = m_previous; }
    ScopedOwnerWindow(const ScopedOwnerWindow&) = delete;
    ScopedOwnerWindow& operator=(const ScopedOwnerWindow&) = delete;

private:
    OwnerWindow m_previous;
};

}  // namespace chronak
