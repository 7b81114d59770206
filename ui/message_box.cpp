/*
 * Supplies the presenter in force until a front-end installs its own; it keeps no state.
 */
#include "ui/message_box.h"

namespace chronak {

namespace {

class NoWindow final : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override
    {
        // The mask drops the icon and default-button bits: MB_YESNO | MB_ICONQUESTION, 0x24,
        // becomes 4 and answers IDNO.
        switch (request.type & MB_TYPEMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }
    void Beep(UINT) override {}
};

}  // namespace

IMessageBoxPresenter& NoWindowPresenter()
{
    static NoWindow presenter;
    return presenter;
}

}  // namespace chronak
