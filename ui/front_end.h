// What a front-end puts in place of the interfaces the commands use, for as long as its dialog
// runs: its own message boxes, help viewer, file dialogs and progress window.
#pragma once

#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/stamp_app.h"

namespace chronak {

class ScopedFrontEnd {
public:
    ScopedFrontEnd(IMessageBoxPresenter& presenter, IHelpViewer& helpViewer, IOpenFileDialog& openFileDialog,
                   IFolderBrowser& folderBrowser, IProgressWindow& progressWindow)
        : m_presenter(presenter),
          m_helpViewer(helpViewer),
          m_openFileDialog(openFileDialog),
          m_folderBrowser(folderBrowser),
          m_progressWindow(progressWindow)
    {
    }

private:
    ScopedMessageBoxPresenter m_presenter;
    ScopedHelpViewer m_helpViewer;
    ScopedOpenFileDialog m_openFileDialog;
    ScopedFolderBrowser m_folderBrowser;
    ScopedProgressWindow m_progressWindow;
};

}  // namespace chronak
