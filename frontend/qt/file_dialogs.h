// The open-file dialog and the folder browser behind small interfaces, so that tests can
// answer them.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <span>
#include <string>

namespace chronak {

class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // Lets the user choose several files and fills buffer in the selection format; IDOK, or
    // IDCANCEL when cancelled or when the selection does not fit.
    virtual int DoModal(QWidget* owner, const QString& title, std::span<char> buffer) = 0;
};

class IFolderBrowser {
public:
    virtual ~IFolderBrowser() = default;
    // Lets the user choose a folder; its path, or none when cancelled.
    virtual std::optional<std::string> Browse(QWidget* owner, const QString& title) = 0;
};

class QtFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> Browse(QWidget* owner, const QString& title) override;
};

class QtOpenFileDialog final : public IOpenFileDialog {
public:
    int DoModal(QWidget* owner, const QString& title, std::span<char> buffer) override;
};

}  // namespace chronak
