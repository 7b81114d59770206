// The Qt forms of the message-box presenter and the help viewer.
#pragma once

#include <string>

#include "ui/message_box.h"
#include "ui/stamp_app.h"

namespace chronak::qt {

// QMessageBox with the German button texts of Qt's translations. The owner is the modal window
// active above the main dialog, else the request's owner (a QWidget).
class CMessageBoxPresenter final : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override;
    void Beep(UINT type) override;
};

// Opens the German help page that stands beside the help file path (or in the installed
// share folder) with the desktop's viewer.
class CHelpViewer final : public IHelpViewer {
public:
    std::optional<HelpFailure> ShowHelp(const std::string& helpFilePath, DWORD context) override;
};

}  // namespace chronak::qt
