// Qt's own file dialog as the open-file dialog and the folder browser, so that both speak
// German with Qt's translations whatever the desktop. The owner is a QWidget.
#pragma once

#include "ui/file_dialogs.h"

namespace chronak::qt {

class COpenFileDialog final : public IOpenFileDialog {
public:
    OpenFileAnswer DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection) override;
};

class CFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> Browse(OwnerWindow owner, const std::string& title) override;
};

}  // namespace chronak::qt
