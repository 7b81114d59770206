/*
 * Supplies the dialogs in force until a front-end installs its own: one stateless object plays
 * both roles.
 */
#include "ui/file_dialogs.h"

namespace chronak {

namespace {

class CancelledDialogs final : public IOpenFileDialog, public IFolderBrowser {
public:
    // The default answer is IDCANCEL with failure 0, and the selection is left untouched.
    OpenFileAnswer DoModal(OwnerWindow, const std::string&, std::vector<char>&) override { return {}; }
    std::optional<std::string> Browse(OwnerWindow, const std::string&) override { return std::nullopt; }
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
