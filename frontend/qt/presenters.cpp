#include "frontend/qt/presenters.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <vector>

namespace chronak::qt {

int CMessageBoxPresenter::Show(const MessageBoxRequest& request)
{
    // A modal window already on screen must own the box, or the box could open behind it.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) {
        owner = request.owner;
    }
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    // Keeps text such as a file name with "<" from being read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (request.type & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // The order counts: the first pair is the default button, and the last one answers when no
    // listed button was clicked.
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
        box.setWindowModality(Qt::ApplicationModal);
        // Set before exec, since changing the flags of a visible window hides it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& [button, id] : buttons) {
        if (button == clicked) {
            return id;
        }
    }
    // Closed without a button: the answer of its cancel-like button, else the last one.
    return buttons.size() > 1 ? buttons.back().second : buttons.front().second;
}

void CMessageBoxPresenter::Beep(UINT)
{
    QApplication::beep();
}

std::optional<HelpFailure> CHelpViewer::ShowHelp(const std::string& helpFilePath, DWORD /*context*/)
{
    // There is no viewer for the old help format; the page beside the help path is HTML, or,
    // installed, in the shared data folder.
    const QFileInfo page(QString::fromStdString(HelpPagePath(helpFilePath)));
    const QStringList candidates = {
        page.filePath(),
        page.dir().filePath("../share/chronak/" + page.fileName()),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(candidate).absoluteFilePath()))) {
                return std::nullopt;
            }
            return HelpFailure{};
        }
    }
    return HelpFailure{};
}

}  // namespace chronak::qt
