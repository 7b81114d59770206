#include "frontend/qt/file_dialogs.h"

#include <QFile>
#include <QFileDialog>

#include <string>
#include <vector>

#include "ui/selection_buffer.h"

namespace chronak {

std::optional<std::string> QtFolderBrowser::Browse(HWND owner, const std::string& title)
{
    QFileDialog dialog(static_cast<QWidget*>(owner), QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(dialog.selectedFiles().front());
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

int QtOpenFileDialog::DoModal(HWND owner, const std::string& title, std::span<char> buffer)
{
    QFileDialog dialog(static_cast<QWidget*>(owner), QString::fromStdString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) {
        return IDCANCEL;
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        const QByteArray encoded = QFile::encodeName(file);
        paths.emplace_back(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    }
    return FillSelectionBuffer(paths, buffer) ? IDOK : IDCANCEL;
}

}  // namespace chronak
