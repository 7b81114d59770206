// The program's message boxes: what a box asks for, and the presenter that shows it. Every box
// goes through the application's routine (CStampApp::DoMessageBox, reached by AppMessageBox),
// which applies the caption, owner and icon rule and hands the box to the presenter in force.
#pragma once

#include <string>

#include "platform/api/seam.h"
#include "platform/api/win_types.h"
#include "ui/owner_window.h"

namespace chronak {

// A box as the routine hands it to the presenter: caption and icon rule applied.
struct MessageBoxRequest {
    OwnerWindow owner = nullptr;  // the main dialog; a presenter may pick a popup active above it
    std::string caption;
    std::string text;
    UINT type = 0;
};

class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    // Shows the box modally and answers the button pressed (IDOK, IDYES, ...).
    virtual int Show(const MessageBoxRequest& request) = 0;
    // The system sound for a box type (MessageBeep).
    virtual void Beep(UINT type) = 0;
};

// Shows nothing and answers as a box closed at once would: IDCANCEL where the box has a
// Cancel button, IDNO for Yes/No, IDABORT for Abort/Retry/Ignore, else IDOK.
IMessageBoxPresenter& NoWindowPresenter();

// Installs another presenter for the lifetime of this object.
using ScopedMessageBoxPresenter = ScopedReplacement<IMessageBoxPresenter, NoWindowPresenter>;

// The presenter in force; a front-end installs its own for the program's lifetime.
inline IMessageBoxPresenter& MessageBoxPresenter()
{
    return ScopedMessageBoxPresenter::Current();
}

// The application's message-box routine (CStampApp::DoMessageBox of the one application object).
int AppMessageBox(const std::string& text, UINT type);

}  // namespace chronak
