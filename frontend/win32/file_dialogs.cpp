#include "frontend/win32/file_dialogs.h"

#include <commctrl.h>
#include <dlgs.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/win32/wide_text.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/selection_buffer.h"

namespace chronak::win32 {

namespace {

class SystemCall final : public IOpenFileCall {
public:
    bool Choose(OPENFILENAMEW& dialog, DWORD& failure) override
    {
        if (::GetOpenFileNameW(&dialog)) {
            failure = 0;
            return true;
        }
        failure = ::CommDlgExtendedError();
        return false;
    }
};

// Room for the dialog's answer. It starts with the 100,000 characters the command always had,
// and before the dialog hands its answer over it is made as long as the folder and the names as
// the dialog's name box spells them (each in quotes, a blank between), which is never shorter
// than the answer (the folder, each name, a zero after each, one more zero). A larger selection
// costs two bytes per character of that text: 400 KB for 4,000 names of 48 characters.
class SelectionRoom {
public:
    void Lend(OPENFILENAMEW& dialog)
    {
        dialog.lpstrFile = m_characters.data();
        dialog.nMaxFile = static_cast<DWORD>(m_characters.size());
        dialog.lCustData = reinterpret_cast<LPARAM>(this);
    }

    void FitSelectionOf(HWND dialogWindow, OPENFILENAMEW& dialog)
    {
        const LRESULT nameBox = ::SendMessageW(dialogWindow, CDM_GETSPEC, 0, 0);
        const LRESULT folder = ::SendMessageW(dialogWindow, CDM_GETFOLDERPATH, 0, 0);
        const std::size_t needed = static_cast<std::size_t>(std::max<LRESULT>(nameBox, 0)) +
                                   static_cast<std::size_t>(std::max<LRESULT>(folder, 0)) + 1;
        if (needed > m_characters.size()) {
            m_characters.assign(needed, L'\0');
            Lend(dialog);
        }
    }

    static SelectionRoom& Of(const OPENFILENAMEW& dialog)
    {
        return *reinterpret_cast<SelectionRoom*>(dialog.lCustData);
    }

private:
    std::vector<wchar_t> m_characters = std::vector<wchar_t>(100000, L'\0');
};

// Names typed or pasted into the name box reach no selection notice: the room is fitted when the
// dialog is told to open them.
LRESULT CALLBACK BeforeOpen(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data)
{
    auto& dialog = *reinterpret_cast<OPENFILENAMEW*>(data);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        SelectionRoom::Of(dialog).FitSelectionOf(window, dialog);
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, &BeforeOpen, id);
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

// A list of names pasted into the name box is taken whole: the box's own limit (30,000
// characters under Wine) would cut it, and the dialog would open the names before the cut and
// pass over the cut one.
void LiftNameLimit(HWND dialogWindow)
{
    const HWND box = ::GetDlgItem(dialogWindow, cmb13);
    wchar_t boxClass[32] = {};
    if (box != nullptr && ::GetClassNameW(box, boxClass, 32) > 0 && std::wcscmp(boxClass, WC_COMBOBOXEXW) == 0) {
        const auto edit = reinterpret_cast<HWND>(::SendMessageW(box, CBEM_GETEDITCONTROL, 0, 0));
        if (edit != nullptr) {
            ::SendMessageW(edit, EM_LIMITTEXT, 0, 0);
        }
    } else if (box != nullptr) {
        ::SendMessageW(box, CB_LIMITTEXT, 0, 0);
    } else if (const HWND edit = ::GetDlgItem(dialogWindow, edt1); edit != nullptr) {
        ::SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    }
}

// The hook keeps the room fitted to the selection. Having one gives the explorer-style dialog of
// before Windows Vista, as the class library's dialog, which always has one, did.
UINT_PTR CALLBACK SelectionHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY) {
        return 0;
    }
    const auto& notice = *reinterpret_cast<const OFNOTIFYW*>(lParam);
    const HWND dialogWindow = ::GetParent(hook);
    if (notice.hdr.code == CDN_INITDONE) {
        LiftNameLimit(dialogWindow);
        ::SetWindowSubclass(dialogWindow, &BeforeOpen, 0, reinterpret_cast<DWORD_PTR>(notice.lpOFN));
    } else if (notice.hdr.code == CDN_SELCHANGE) {
        SelectionRoom::Of(*notice.lpOFN).FitSelectionOf(dialogWindow, *notice.lpOFN);
    }
    return 0;
}

}  // namespace

IOpenFileCall& SystemOpenFileCall()
{
    static SystemCall call;
    return call;
}

bool SelectionFromWide(std::span<const wchar_t> wide, std::vector<char>& selection)
{
    selection.clear();
    std::size_t in = 0;
    bool first = true;
    while (in < wide.size() && wide[in] != L'\0') {
        const wchar_t* begin = wide.data() + in;
        const std::size_t length = std::wcslen(begin);  // the dialog ends every string with a zero
        if (in + length >= wide.size()) {
            break;
        }
        std::string text;
        // The first string is a path (the folder, or the only file); the others are names.
        const bool converted = first ? CorePath(begin, text) : Utf8FromWide(begin, text);
        if (!converted) {
            selection.clear();
            return false;
        }
        selection.insert(selection.end(), text.begin(), text.end());
        selection.push_back('\0');
        in += length + 1;
        first = false;
    }
    if (first) {
        return false;
    }
    selection.push_back('\0');
    return true;
}

OpenFileAnswer COpenFileDialog::DoModal(OwnerWindow owner, const std::string& title, std::vector<char>& selection)
{
    const std::wstring wideTitle = WideText(title);
    SelectionRoom room;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    room.Lend(dialog);
    dialog.lpstrTitle = wideTitle.c_str();
    // One filter, as Windows names it: "*.*" matches every file, a name without a dot too.
    std::wstring filter = WideText(ResText(IDS_ALL_FILES_FILTER));
    filter += L'\0';
    filter += L"*.*";
    filter += L'\0';
    dialog.lpstrFilter = filter.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    dialog.lpfnHook = &SelectionHook;
    DWORD failure = 0;
    if (!OpenFileCall().Choose(dialog, failure)) {
        return {IDCANCEL, failure};
    }
    if (!SelectionFromWide(std::span<const wchar_t>(dialog.lpstrFile, dialog.nMaxFile), selection)) {
        // An answer the core cannot take (a name with a lone half of a UTF-16 pair) is named in a
        // box, not passed over in silence.
        return {IDCANCEL, FNERR_INVALIDFILENAME};
    }
    return {IDOK};
}

std::optional<std::string> CFolderBrowser::Browse(OwnerWindow owner, const std::string& title)
{
    const std::wstring wideTitle = WideText(title);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = wideTitle.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    const PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&info);
    if (item == nullptr) {
        return std::nullopt;
    }
    wchar_t path[MAX_PATH] = {};
    const BOOL found = ::SHGetPathFromIDListW(item, path);
    ::CoTaskMemFree(item);
    std::string folder;
    if (!found || !CorePath(path, folder)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace chronak::win32
