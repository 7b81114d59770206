// The open-file dialog behind a small interface, so that tests can answer it.
#pragma once

#include <QString>
#include <QWidget>

#include <span>

namespace chronak {

class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    // Lets the user choose several files and fills buffer in the selection format; IDOK, or
    // IDCANCEL when cancelled or when the selection does not fit.
    virtual int DoModal(QWidget* owner, const QString& title, std::span<char> buffer) = 0;
};

class QtOpenFileDialog final : public IOpenFileDialog {
public:
    int DoModal(QWidget* owner, const QString& title, std::span<char> buffer) override;
};

}  // namespace chronak
