#include "ui/file_dialogs.h"

namespace chronak {

namespace {

class CancelledDialogs final : public IOpenFileDialog, public IFolderBrowser {
public:
    int DoModal(HWND, const std::string&, std::span<char>) override { return IDCANCEL; }
    std::optional<std::string> Browse(HWND, const std::string&) override { return std::nullopt; }
};

CancelledDialogs& Cancelled()
{
    static CancelledDialogs dialogs;
    return dialogs;
}

}  // namespace

IOpenFileDialog& NoOpenFileDialog()
{
    return Cancelled();
}

IFolderBrowser& NoFolderBrowser()
{
    return Cancelled();
}

}  // namespace chronak
