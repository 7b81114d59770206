// The program's message boxes as MessageBoxW, and help as the German page beside the program.
#pragma once

#include <string>

#include "ui/message_box.h"
#include "ui/stamp_app.h"

namespace chronak::win32 {

class CMessageBoxPresenter final : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override;
    void Beep(UINT type) override;
};

// There is no viewer for the old help format; the HTML page named like the program opens in
// the browser through the shell. Where it cannot, the failure says whether the page is missing or
// no program opens such pages, so that the user can open it by hand.
class CHelpViewer final : public IHelpViewer {
public:
    std::optional<HelpFailure> ShowHelp(const std::string& helpFilePath, DWORD context) override;
};

}  // namespace chronak::win32
