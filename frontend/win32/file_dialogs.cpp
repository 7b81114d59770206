#include "frontend/win32/file_dialogs.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/wide_text.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "ui/selection_buffer.h"

namespace chronak::win32 {

bool SelectionFromWide(std::span<const wchar_t> wide, std::span<char> buffer)
{
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::size_t in = 0;
    std::size_t out = 0;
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
        if (!converted || out + text.size() + 1 >= buffer.size()) {
            std::fill(buffer.begin(), buffer.end(), '\0');
            return false;
        }
        std::memcpy(buffer.data() + out, text.data(), text.size());
        out += text.size() + 1;
        in += length + 1;
        first = false;
    }
    return !first;
}

int COpenFileDialog::DoModal(HWND owner, const std::string& title, std::span<char> buffer)
{
    const std::wstring wideTitle = WideText(title);
    std::vector<wchar_t> selection(kSelectionBufferSize, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = selection.data();
    dialog.nMaxFile = static_cast<DWORD>(selection.size());
    dialog.lpstrTitle = wideTitle.c_str();
    // One filter, as Windows names it: "*.*" matches every file, a name without a dot too.
    std::wstring filter = WideText(std::string(LoadResString(IDS_ALL_FILES_FILTER)));
    filter += L'\0';
    filter += L"*.*";
    filter += L'\0';
    dialog.lpstrFilter = filter.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // Cancelled, failed, or more than the buffer holds (FNERR_BUFFERTOOSMALL): all the same here.
    if (!::GetOpenFileNameW(&dialog)) {
        return IDCANCEL;
    }
    return SelectionFromWide(selection, buffer) ? IDOK : IDCANCEL;
}

std::optional<std::string> CFolderBrowser::Browse(HWND owner, const std::string& title)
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
