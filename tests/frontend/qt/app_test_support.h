// Scripted stand-ins for the dialog's modal windows.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "frontend/qt/file_dialogs.h"
#include "ui/selection_buffer.h"
#include "frontend/qt/stamp_app.h"
#include "ui/message_box.h"

namespace chronak::test {

// Answers message boxes from a queue (IDOK when empty) and records each request.
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes()
    {
        m_previous = AfxGetApp().m_presenter;
        AfxGetApp().m_presenter = [this](const MessageBoxRequest& request) {
            requests.push_back(request);
            if (answers.empty()) {
                return IDOK;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    ~ScriptedMessageBoxes() { AfxGetApp().m_presenter = m_previous; }

    std::deque<int> answers;
    std::vector<MessageBoxRequest> requests;

private:
    MessageBoxPresenter m_previous;
};

// An open-file dialog that "selects" the given paths, through the real buffer format.
class ScriptedOpenFileDialog final : public IOpenFileDialog {
public:
    std::vector<std::string> paths;
    bool cancel = false;
    std::function<void()> whileOpen;  // what the user does meanwhile
    int calls = 0;
    QString title;

    int DoModal(QWidget*, const QString& dialogTitle, std::span<char> buffer) override
    {
        ++calls;
        title = dialogTitle;
        if (whileOpen) {
            whileOpen();
        }
        if (cancel) {
            return IDCANCEL;
        }
        return FillSelectionBuffer(paths, buffer) ? IDOK : IDCANCEL;
    }
};

// A folder browser that "chooses" the given folder, or none.
class ScriptedFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> folder;
    std::function<void()> whileOpen;
    int calls = 0;
    QString title;

    std::optional<std::string> Browse(QWidget*, const QString& browserTitle) override
    {
        ++calls;
        title = browserTitle;
        if (whileOpen) {
            whileOpen();
        }
        return folder;
    }
};

}  // namespace chronak::test
