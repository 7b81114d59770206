// The one set of stand-ins for everything a person answers or a desktop does: message boxes,
// the open-file dialog, the folder browser, the help viewer, the link opener and the progress
// window, each installed for its own lifetime through the same seam the program uses; and the
// clock a run reads, handed to what reads it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stamp/run.h"
#include "hyperlink/link_launcher.h"
#include "ui/date_time_picker.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/selection_buffer.h"
#include "ui/stamp_app.h"

namespace chronak::test {

// Answers the program's message boxes in the order of answers and keeps every box shown.
// Beyond the script a box is answered as one closed at once would be (IDOK for an OK box,
// IDNO for Yes/No); with strict set such a box also fails the test.
class ScriptedMessageBoxes final : public IMessageBoxPresenter {
public:
    explicit ScriptedMessageBoxes(const std::vector<int>& script = {}, bool strict = false)
        : answers(script.begin(), script.end()), m_strict(strict)
    {
    }

    void SetNextAnswer(int answer) { answers.push_back(answer); }

    int Show(const MessageBoxRequest& request) override
    {
        requests.push_back(request);
        if (whileShown) {
            whileShown(request);
        }
        if (answers.empty()) {
            if (m_strict) {
                ADD_FAILURE() << "unexpected box: " << request.text;
            }
            return NoWindowPresenter().Show(request);
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep(UINT) override { ++beeps; }

    std::deque<int> answers;
    std::vector<MessageBoxRequest> requests;
    int beeps = 0;
    std::function<void(const MessageBoxRequest&)> whileShown;  // what happens while it is up

private:
    bool m_strict;
    ScopedMessageBoxPresenter m_scope{*this};
};

// An open-file dialog that "selects" the given paths, through the real buffer format; or one
// that is cancelled, or that fails with the common dialogs' error code failure.
class ScriptedOpenFileDialog final : public IOpenFileDialog {
public:
    OpenFileAnswer DoModal(OwnerWindow dialogOwner, const std::string& dialogTitle, std::vector<char>& selection) override
    {
        ++calls;
        owner = dialogOwner;
        title = dialogTitle;
        if (whileOpen) {
            whileOpen();
        }
        if (cancel || failure != 0) {
            return {IDCANCEL, failure};
        }
        if (!FillSelectionBuffer(paths, selection)) {
            return {};
        }
        return {IDOK};
    }

    std::vector<std::string> paths;
    bool cancel = false;
    DWORD failure = 0;
    std::function<void()> whileOpen;  // what the user does meanwhile
    int calls = 0;
    OwnerWindow owner = nullptr;
    std::string title;

private:
    ScopedOpenFileDialog m_scope{*this};
};

// A folder browser that "chooses" the given folder, or none.
class ScriptedFolderBrowser final : public IFolderBrowser {
public:
    std::optional<std::string> Browse(OwnerWindow browserOwner, const std::string& browserTitle) override
    {
        ++calls;
        owner = browserOwner;
        title = browserTitle;
        if (whileOpen) {
            whileOpen();
        }
        return folder;
    }

    std::optional<std::string> folder;
    std::function<void()> whileOpen;
    int calls = 0;
    OwnerWindow owner = nullptr;
    std::string title;

private:
    ScopedFolderBrowser m_scope{*this};
};

// A help viewer that records every request and answers as told.
// A picker that hands over what it is told to and keeps what it was last given.
class ScriptedPicker final : public IDateTimePicker {
public:
    DWORD GetSystemTime(SYSTEMTIME& st) override
    {
        st = fields;
        return answer;
    }
    void SetSystemTime(DWORD flag, const SYSTEMTIME* st) override
    {
        shownFlag = flag;
        if (st != nullptr) {
            shown = *st;
        }
    }

    DWORD answer = GDT_VALID;
    SYSTEMTIME fields{};
    DWORD shownFlag = GDT_ERROR;
    SYSTEMTIME shown{};
};

class ScriptedHelpViewer final : public IHelpViewer {
public:
    std::optional<HelpFailure> ShowHelp(const std::string& helpFilePath, DWORD context) override
    {
        calls.emplace_back(helpFilePath, context);
        return answer ? std::nullopt : std::optional<HelpFailure>(failure);
    }

    std::vector<std::pair<std::string, DWORD>> calls;
    bool answer = true;
    // What a request that fails says.
    HelpFailure failure;

private:
    ScopedHelpViewer m_scope{*this};
};

// A link opener that records every link and answers with result (above 32: opened).
class ScriptedLinkOpener final : public ILinkOpener {
public:
    int OpenLink(const char* url, int showCommand) override
    {
        opened.emplace_back(url, showCommand);
        return result;
    }

    std::vector<std::pair<std::string, int>> opened;
    int result = 33;

private:
    ScopedLinkOpener m_scope{*this};
};

// A progress window that records what a run shows and presses "Abbrechen" once the run reports
// cancelAfterFiles stamped files. Given a real window, it has that one draw everything and asks
// it too, so a click on the real button stops the run as well.
class ScriptedProgressWindow final : public IProgressWindow {
public:
    explicit ScriptedProgressWindow(IProgressWindow* shownBy = nullptr) : m_shownBy(shownBy) {}

    void Open(ProgressKind openedFor) override
    {
        ++opens;
        kind = openedFor;
        if (m_shownBy) {
            m_shownBy->Open(openedFor);
        }
    }
    void Update(std::uint64_t filesStamped, const std::string& folder) override
    {
        updates.emplace_back(filesStamped, folder);
        if (m_shownBy) {
            m_shownBy->Update(filesStamped, folder);
        }
        if (whileShown) {
            whileShown(filesStamped);
        }
    }
    bool CancelRequested() override
    {
        const bool pressed = m_shownBy != nullptr && m_shownBy->CancelRequested();
        return pressed || (cancelAfterFiles && !updates.empty() && updates.back().first >= *cancelAfterFiles);
    }
    void Unreached(const std::string& path) override { unreached.push_back(path); }
    void Close() override
    {
        ++closes;
        if (m_shownBy) {
            m_shownBy->Close();
        }
    }

    std::optional<std::uint64_t> cancelAfterFiles;
    std::function<void(std::uint64_t filesStamped)> whileShown;  // what the user does meanwhile
    int opens = 0;
    int closes = 0;
    ProgressKind kind = ProgressKind::Stamping;
    std::vector<std::pair<std::uint64_t, std::string>> updates;
    std::vector<std::string> unreached;

private:
    IProgressWindow* m_shownBy;
    ScopedProgressWindow m_scope{*this};
};

// A clock that moves on by step each time a run reads it, however fast the machine is.
class SteppingClock final : public IRunClock {
public:
    explicit SteppingClock(std::chrono::milliseconds clockStep) : step(clockStep) {}

    std::chrono::steady_clock::time_point Now() override
    {
        ++reads;
        now += step;
        return now;
    }

    std::chrono::milliseconds step;
    std::chrono::steady_clock::time_point now{};
    int reads = 0;
};

}  // namespace chronak::test
