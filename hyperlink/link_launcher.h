// The link launcher: opens a link text with the program the system associates with it, and
// turns a failure into a warning for the user. Stateless.
#pragma once

#include <cstddef>

#include "platform/api/seam.h"
#include "platform/api/shell.h"

namespace chronak {

// OpenLink's command buffer: class name, key path, registered command and finished command
// line in turn, at most 519 characters and the terminator.
inline constexpr std::size_t kLinkCommandSize = 520;

// The value buffer of ReadKeyDefaultValue: a value holds at most 259 characters.
inline constexpr std::size_t kKeyValueSize = 260;

// Opens a link through the shell's "open" action and, when the shell fails, through the
// program registered for ".htm" files. Answers a value above 32 on success, else the failure
// code of the shell or of the program start.
int OpenLink(const char* url, int showCommand);

// Cuts the registered command in command (a buffer of kLinkCommandSize bytes holding at most
// 519 characters and the terminator) at its document placeholder and appends a blank and the
// link. False, with the buffer unchanged, when the finished line would not fit.
bool ComposeLinkCommand(char* command, const char* url);

// Reads the default value of a key below rootKey into value, which must hold kKeyValueSize
// bytes; subKey and value may be the same buffer. Answers ERROR_SUCCESS, or the error of
// opening the key (value untouched), or of reading a value that is missing or longer than
// 259 characters (value untouched as well).
LONG ReadKeyDefaultValue(HKEY rootKey, const char* subKey, char* value);

// Shows the warning for a result code of OpenLink and returns when it has been closed.
void ReportLinkError(int code);

// How a link control opens its link: OpenLink, unless a test put another opener in.
class ILinkOpener {
public:
    virtual ~ILinkOpener() = default;
    virtual int OpenLink(const char* url, int showCommand) = 0;
};

ILinkOpener& DefaultLinkOpener();
using ScopedLinkOpener = ScopedReplacement<ILinkOpener, DefaultLinkOpener>;
inline ILinkOpener& LinkOpener()
{
    return ScopedLinkOpener::Current();
}

}  // namespace chronak
