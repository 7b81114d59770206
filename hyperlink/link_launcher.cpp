#include "hyperlink/link_launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "res/string_table.h"
#include "ui/message_box.h"
#include "platform/api/win_errors.h"

namespace chronak {

namespace {

static_assert(kKeyValueSize - 1 + sizeof kOpenCommandKeySuffix <= kLinkCommandSize,
              "a class name and the key suffix fit in the command buffer");


constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// A desktop entry's Exec line names the document by one of these field codes.
bool IsDocumentCode(char c)
{
    return c == 'u' || c == 'U' || c == 'f' || c == 'F';
}

// Where the link goes: at the first quoted field code ("%u"), else at the first bare one (%u).
// A byte search is a character search here: in UTF-8 no byte of a multi-byte character is
// ASCII, so no match can begin inside a character.
std::size_t FindPlaceholder(const char* command, std::size_t length)
{
    for (std::size_t i = 0; i + 3 < length; ++i) {
        if (command[i] == '"' && command[i + 1] == '%' && IsDocumentCode(command[i + 2]) &&
            command[i + 3] == '"') {
            return i;
        }
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (command[i] != '%') {
            continue;
        }
        if (command[i + 1] == '%') {
            ++i;  // "%%" is a literal percent sign, never the start of a field code
        } else if (IsDocumentCode(command[i + 1])) {
            return i;
        }
    }
    return kNoMatch;
}

// The system's own words for ShellExecute's errors; 0 for a code it has none for.
unsigned LinkErrorTextId(int code)
{
    switch (code) {
    case 0: return IDS_SHELL_OUT_OF_RESOURCES;
    case SE_ERR_FNF: return IDS_SHELL_FILE_NOT_FOUND;
    case SE_ERR_PNF: return IDS_SHELL_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return IDS_SHELL_ACCESS_DENIED;
    case SE_ERR_OOM: return IDS_SHELL_OUT_OF_MEMORY;
    case static_cast<int>(ERROR_BAD_FORMAT): return IDS_SHELL_BAD_FORMAT;
    case SE_ERR_SHARE: return IDS_SHELL_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE: return IDS_SHELL_ASSOCIATION_INCOMPLETE;
    case SE_ERR_DDETIMEOUT: return IDS_SHELL_DDE_TIMEOUT;
    case SE_ERR_DDEFAIL: return IDS_SHELL_DDE_FAILED;
    case SE_ERR_DDEBUSY: return IDS_SHELL_DDE_BUSY;
    case SE_ERR_NOASSOC: return IDS_SHELL_NO_ASSOCIATION;
    case SE_ERR_DLLNOTFOUND: return IDS_SHELL_DLL_NOT_FOUND;
    default: return 0;
    }
}

}  // namespace

int OpenLink(const char* url, int showCommand)
{
    if (url == nullptr) {
        url = "";
    }
    const int shellResult = Shell().Execute(nullptr, "open", url, nullptr, nullptr, showCommand);
    if (shellResult > 32) {
        return shellResult;
    }

    char command[kLinkCommandSize];
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, ".htm", command) != RegistryStatus(ERROR_SUCCESS)) {
        return shellResult;
    }
    std::memcpy(command + std::strlen(command), kOpenCommandKeySuffix, sizeof kOpenCommandKeySuffix);
    if (ReadKeyDefaultValue(HKEY_CLASSES_ROOT, command, command) != RegistryStatus(ERROR_SUCCESS)) {
        return shellResult;
    }

    if (!ComposeLinkCommand(command, url)) {
        return shellResult;
    }
    return static_cast<int>(Shell().WinExec(command, showCommand));
}

bool ComposeLinkCommand(char* command, const char* url)
{
    std::size_t length = std::strlen(command);
    const std::size_t placeholder = FindPlaceholder(command, length);
    if (placeholder != kNoMatch) {
        length = placeholder;
    }
    // A line that would not fit is not run at all: a cut link could open the wrong page.
    const std::size_t urlLength = std::strlen(url);
    if (length + 1 + urlLength >= kLinkCommandSize) {
        return false;
    }
    command[length] = ' ';
    std::memcpy(command + length + 1, url, urlLength + 1);
    return true;
}

LONG ReadKeyDefaultValue(HKEY rootKey, const char* subKey, char* value)
{
    HKEY key = nullptr;
    const LONG opened = Shell().OpenKey(rootKey, subKey, 0, KEY_QUERY_VALUE, &key);
    if (opened != RegistryStatus(ERROR_SUCCESS)) {
        return opened;
    }
    char buffer[kKeyValueSize] = {};
    LONG size = static_cast<LONG>(sizeof buffer);
    LONG status = Shell().QueryValue(key, nullptr, buffer, &size);
    if (status == RegistryStatus(ERROR_SUCCESS)) {
        // Only the bytes the read reports count, and the value must end among them.
        const std::size_t read = size <= 0 ? 0 : std::min(static_cast<std::size_t>(size), sizeof buffer);
        const void* end = std::memchr(buffer, '\0', read);
        if (read == 0) {
            value[0] = '\0';
        } else if (end != nullptr) {
            std::memcpy(value, buffer, static_cast<std::size_t>(static_cast<const char*>(end) - buffer) + 1);
        } else {
            status = RegistryStatus(ERROR_MORE_DATA);
        }
    }
    Shell().CloseKey(key);
    return status;
}

void ReportLinkError(int code)
{
    const unsigned known = LinkErrorTextId(code);
    const std::string text =
        ResText(IDS_LINK_FAILED, {known != 0 ? ResText(known) : ResText(IDS_LINK_UNKNOWN_ERROR, {std::to_string(code)})});
    AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

ILinkOpener& DefaultLinkOpener()
{
    class ThroughTheShell final : public ILinkOpener {
    public:
        int OpenLink(const char* url, int showCommand) override { return chronak::OpenLink(url, showCommand); }
    };
    static ThroughTheShell opener;
    return opener;
}

}  // namespace chronak
