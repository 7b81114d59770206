#include "frontend/qt/file_dialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>

#include <string>
#include <vector>

#include "ui/selection_buffer.h"

namespace chronak::qt {

namespace {

// Tells a file's kind and icon by its name alone. The toolkit's own provider reads a file to
// guess its kind, and the first read since a write moves its last-access time: a look into a
// folder would change the times of files nobody chose.
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir()) {
            return icon(Folder);
        }
        const QIcon themed = QIcon::fromTheme(KindOf(info).iconName());
        return themed.isNull() ? icon(File) : themed;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile()) {
            return QAbstractFileIconProvider::type(info);  // a folder, a drive: no look inside
        }
        const QMimeType kind = KindOf(info);
        return kind.comment().isEmpty() ? kind.name() : kind.comment();
    }

private:
    QMimeType KindOf(const QFileInfo& info) const
    {
        return m_kinds.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_kinds;
};

// The dialog's listing asks the provider from a thread of its own until the dialog is gone: a
// base made before the dialog outlives it.
struct NameOnlyIcons {
    NameOnlyIconProvider provider;
};

// Qt's own dialog, looking at names and status only, that takes exactly what was typed or
// clicked. While a path is typed, Qt selects every entry whose name the text so far spells (b on
// the way to big) and, when the dialog is accepted, prefers the selected entries to the text. A
// click writes its selection into the name field, so that field holds the choice: where the
// selection is no longer what the field says, the field counts.
class Chooser : private NameOnlyIcons, public QFileDialog {
public:
    Chooser(QWidget* owner, const QString& title, FileMode mode) : QFileDialog(owner, title)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(&provider);
        setFileMode(mode);
        if (mode == QFileDialog::Directory) {
            setOption(QFileDialog::ShowDirsOnly);
        }
        m_name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        m_list = findChild<QListView*>(QStringLiteral("listView"));
    }

    void accept() override
    {
        if (m_name != nullptr && m_list != nullptr && m_list->selectionModel() != nullptr &&
            !m_name->text().isEmpty() && m_name->text() != NameFieldOf(m_list->selectionModel()->selectedRows())) {
            m_list->selectionModel()->clearSelection();
        }
        // Several names typed in quotes name several folders; the folder command stamps one.
        if (fileMode() == QFileDialog::Directory && selectedFiles().size() != 1) {
            QApplication::beep();
            return;
        }
        QFileDialog::accept();
    }

private:
    // The name field as Qt writes it for the selected rows: one name as it is, several each in
    // quotes, a blank between; folders count only where folders are chosen.
    QString NameFieldOf(const QModelIndexList& rows) const
    {
        QStringList names;
        for (const QModelIndex& row : rows) {
            if (fileMode() == QFileDialog::Directory ||
                !QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir()) {
                names.append(row.data().toString());
            }
        }
        if (names.size() > 1) {
            for (QString& name : names) {
                name = u'"' + name + u'"';
            }
        }
        return names.join(u' ');
    }

    QLineEdit* m_name = nullptr;
    QListView* m_list = nullptr;
};

std::string LocalPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

}  // namespace

std::optional<std::string> CFolderBrowser::Browse(OwnerWindow owner, const std::string& title)
{
    Chooser dialog(owner, QString::fromStdString(title), QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1) {
        return std::nullopt;
    }
    return LocalPath(dialog.selectedFiles().front());
}

OpenFileAnswer COpenFileDialog::DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection)
{
    Chooser dialog(owner, QString::fromStdString(title), QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(LocalPath(file));
    }
    // Qt's dialog takes any number of files; the selection is as long as they need.
    if (!FillSelectionBuffer(paths, selection)) {
        return {};
    }
    return {IDOK};
}

}  // namespace chronak::qt
