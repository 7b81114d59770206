// The application object: title, message boxes, failure reports, help and the start-up hook.
#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <string>

#include "platform/api/win_types.h"

namespace chronak {

// A box as the message-box routine hands it to the presenter: icon rule applied.
struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string caption;
    std::string text;
    UINT type = 0;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
using HelpViewer = std::function<bool(const std::string& helpFilePath, DWORD context)>;

// The executable's file name without folder and extension.
std::string AppTitleFromModulePath(const std::string& modulePath);
// The executable's path with its extension replaced by ".HLP" (appended if there is none).
std::string HelpPathFromModulePath(const std::string& modulePath);

class CStampApp {
public:
    CStampApp();

    // Forms the title and help path from the executable's own path.
    void SetModulePath(const std::string& modulePath);
    const std::string& GetTitle() const { return m_pszAppName; }
    const std::string& GetHelpFilePath() const { return m_pszHelpFilePath; }

    // Runs the main dialog modally; always FALSE: no message loop of its own follows.
    BOOL InitInstance();

    // The program's message box: caption, owner and the icon rule.
    int DoMessageBox(const std::string& text, UINT type);

    // Reports a failure that escaped a command, in one box.
    void ReportCommandFailure(std::exception_ptr failure, bool fromControl);

    // Asks the help viewer for a context of the help file.
    void WinHelp(DWORD context);

    QPointer<QWidget> m_pMainWnd;
    MessageBoxPresenter m_presenter;
    HelpViewer m_helpViewer;

private:
    std::string m_pszAppName;
    std::string m_pszHelpFilePath;
};

CStampApp& AfxGetApp();

// Shows a box with Qt; the German button texts come from Qt's translations.
int ShowQtMessageBox(const MessageBoxRequest& request);
// Opens the German help page that stands beside the help file path.
bool OpenHelpPage(const std::string& helpFilePath, DWORD context);

}  // namespace chronak
