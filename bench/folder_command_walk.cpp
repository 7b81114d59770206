#include "bench/folder_command_walk.h"

#include <cstdio>
#include <optional>

#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"

namespace chronak::bench {

bool ChronakWalk(const std::string& path, std::int64_t moment)
{
    // The person at the dialog chooses the tree and answers Yes to both questions.
    struct SayingYes final : IMessageBoxPresenter, IFolderBrowser {
        std::string folder;
        int Show(const MessageBoxRequest&) override { return IDYES; }
        void Beep(UINT) override {}
        std::optional<std::string> Browse(OwnerWindow, const std::string&) override { return folder; }
    } person;
    person.folder = path;
    // Declared after person, so both scopes end before the object they refer to is destroyed.
    const ScopedMessageBoxPresenter presenterScope(person);
    const ScopedFolderBrowser browserScope(person);
    // The moment is narrowed to 32 bits, so it must fit.
    const CTimeValue value(static_cast<std::int32_t>(moment));
    int choice = 0;
    try {
        RunFolderCommand(value, value, choice);
    } catch (const CFileException& e) {
        std::string message;
        e.GetErrorMessage(message);
        std::fprintf(stderr, "file error: %s\n", message.c_str());
        return false;
    }
    // Starting from 0, choice counts as success only at 1.
    return choice == 1;
}

}  // namespace chronak::bench
