/*
 * Holds the one application object and its services: title, help path, main dialog, message boxes,
 * failure reports and help. Failure and help messages go through DoMessageBox, which settles icon
 * and owner and calls m_presenter; that and m_helpViewer are replaceable functions, set to the Qt
 * versions at first. SetModulePath has to run before the first box or help request, because
 * caption and help path are empty until then.
 */
#include "frontend/qt/stamp_app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <new>
#include <vector>

#include "frontend/qt/stamp_dlg.h"
#include "ui/message_box.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_exception.h"

namespace chronak {

std::string AppTitleFromModulePath(const std::string& modulePath)
{
    // Both slashes and the colon count as separators on any platform: "C:\Tools\chronak.exe" gives
    // "chronak".
    const auto separator = modulePath.find_last_of("\\/:");
    std::string name = separator == std::string::npos ? modulePath : modulePath.substr(separator + 1);
    // Only the last extension goes, so "a.b.exe" gives "a.b"; a name whose only point is its first
    // character becomes empty.
    const auto point = name.rfind('.');
    if (point != std::string::npos) {
        name.erase(point);
    }
    return name;
}

std::string HelpPathFromModulePath(const std::string& modulePath)
{
    const auto separator = modulePath.find_last_of("\\/:");
    const auto nameStart = separator == std::string::npos ? 0 : separator + 1;
    // A point in a folder name must not count. In "/opt/v1.2/chronak" the last point lies before
    // nameStart, so ".HLP" is appended to the whole path.
    const auto point = modulePath.rfind('.');
    std::string path = point != std::string::npos && point >= nameStart ? modulePath.substr(0, point)
                                                                        : modulePath;
    return path + ".HLP";
}

CStampApp::CStampApp() : m_presenter(ShowQtMessageBox), m_helpViewer(OpenHelpPage)
{
    // Boxes asked for below the interface (the walk's question, a link's warning) come here too.
    SetMessageBoxHandler([this](const std::string& text, UINT type) { return DoMessageBox(text, type); });
}

CStampApp& AfxGetApp()
{
    // Built on the first call, which also registers the message-box handler. The handler keeps a
    // pointer to this object, which the static storage keeps alive until the program ends.
    static CStampApp app;
    return app;
}

void CStampApp::SetModulePath(const std::string& modulePath)
{
    m_pszAppName = AppTitleFromModulePath(modulePath);
    m_pszHelpFilePath = HelpPathFromModulePath(modulePath);
}

BOOL CStampApp::InitInstance()
{
    CStampDlg dlg;
    // Set before DoModal so that boxes raised while the dialog is being built have an owner, and
    // cleared before the local dialog is destroyed.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CStampApp::DoMessageBox(const std::string& text, UINT type)
{
    // A box without an icon gets the exclamation mark, except for the Abort/Retry/Ignore and
    // Retry/Cancel sets, which stay without. A type of 0 is MB_OK with no icon, so it gets the
    // mark.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
        case MB_YESNO:
        case MB_YESNOCANCEL: type |= MB_ICONEXCLAMATION; break;
        default: break;
        }
    }
    // The owner is the main dialog, or the window last active above it.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = m_pMainWnd;
    }
    return m_presenter(MessageBoxRequest{owner, m_pszAppName, text, type});
}

void CStampApp::ReportCommandFailure(std::exception_ptr failure, bool fromControl)
{
    try {
        // Rethrowing lets the exception's type choose the message. The pointer must hold an
        // exception, as rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        DoMessageBox(std::string(LoadResString(AFX_IDP_FAILED_MEMORY_ALLOC)),
                     MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        return;
    } catch (const CException& error) {
        std::string message;
        // An exception without a text of its own leaves the try block and gets the general message
        // below, as do all other types.
        if (error.GetErrorMessage(message, 511)) {
            DoMessageBox(message, MB_OK | MB_ICONSTOP);
            return;
        }
    } catch (...) {
    }
    const unsigned id = fromControl ? AFX_IDP_INTERNAL_FAILURE : AFX_IDP_COMMAND_FAILURE;
    DoMessageBox(std::string(LoadResString(id)), MB_OK | MB_ICONSTOP);
}

void CStampApp::WinHelp(DWORD context)
{
    // An empty viewer and one that returns false end in the same box. It names no icon, so
    // DoMessageBox adds the exclamation mark.
    if (!m_helpViewer || !m_helpViewer(m_pszHelpFilePath, context)) {
        DoMessageBox(std::string(LoadResString(AFX_IDP_FAILED_TO_LAUNCH_HELP)), MB_OK);
    }
}

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    // A null owner is allowed and makes the box a top-level window.
    QMessageBox box(request.owner);
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    box.setTextFormat(Qt::PlainText);
    switch (request.type & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Qt arranges the buttons by the platform's custom, so this order does not set the layout. It
    // decides the default button and the answer when none was clicked.
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
    switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const auto& [button, id] : buttons) {
        box.addButton(button);
    }
    box.setDefaultButton(buttons.front().first);  // the first button is the default
    if (request.type & MB_SYSTEMMODAL) {
        // Qt has no system-wide modality; blocking the application and staying on top comes
        // nearest.
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.exec();
    // With no clicked button this is NoButton, which matches none of the pairs.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& [button, id] : buttons) {
        if (button == clicked) {
            return id;
        }
    }
    // Closed without a button: the answer of its cancel-like button, else the last one.
    return buttons.size() > 1 ? buttons.back().second : buttons.front().second;
}

bool OpenHelpPage(const std::string& helpFilePath, DWORD /*context*/)
{
    // There is no viewer for the old help format; the page beside the help path is HTML.
    const QFileInfo help(QString::fromStdString(helpFilePath));
    // completeBaseName drops only the last extension: "chronak.old.HLP" leads to
    // "chronak.old.html".
    const QString page = help.completeBaseName() + ".html";
    const QStringList candidates = {
        help.dir().filePath(page),
        help.dir().filePath("../share/chronak/" + page),
    };
    // The page beside the help path wins over the shared one. isFile also turns down a folder of
    // that name.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath()));
        }
    }
    // WinHelp answers false with its failure box.
    return false;
}

}  // namespace chronak
