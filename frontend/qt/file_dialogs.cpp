/*
 * Runs Qt's file dialog modally for picking one folder or several existing files, and returns the
 * choice as encoded file-name bytes. A folder comes back as an optional string, while files go
 * through FillSelectionBuffer into the caller's buffer, with IDOK as the answer.
 */
#include "frontend/qt/file_dialogs.h"

#include <QFile>
#include <QFileDialog>

#include <string>
#include <vector>

#include "ui/selection_buffer.h"

namespace chronak::qt {

std::optional<std::string> CFolderBrowser::Browse(OwnerWindow owner, const std::string& title)
{
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // encodeName gives the bytes the file system uses, and the explicit size copies them without
    // searching for a terminator.
    const QByteArray encoded = QFile::encodeName(dialog.selectedFiles().front());
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

OpenFileAnswer COpenFileDialog::DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection)
{
    QFileDialog dialog(owner, QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancelling and a selection that FillSelectionBuffer refuses end in the same default answer;
    // IDOK is returned only once the buffer is filled.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        const QByteArray encoded = QFile::encodeName(file);
        paths.emplace_back(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    }
    // Qt's dialog takes any number of files; the selection is as long as they need.
    if (!FillSelectionBuffer(paths, selection)) {
        return {};
    }
    return {IDOK};
}

}  // namespace chronak::qt
