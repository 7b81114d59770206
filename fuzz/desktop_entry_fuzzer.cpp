// A desktop entry's Exec key read from arbitrary file content, its string escapes resolved, and
// the result split by the quoting rules. The file lives in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/posix/xdg_association.h"

namespace {

std::string EntryFile(const std::string& content)
{
    static const int fd = memfd_create("desktop-entry", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()));
    return "/proc/self/fd/" + std::to_string(fd);
}

// \s \n \t \r \\ stand for their characters; any other backslash stays for the quoting rules.
std::string Unescaped(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char next = i + 1 < value.size() ? value[i + 1] : '\0';
        char replaced = '\0';
        switch (value[i] == '\\' ? next : '\0') {
        case 's': replaced = ' '; break;
        case 'n': replaced = '\n'; break;
        case 't': replaced = '\t'; break;
        case 'r': replaced = '\r'; break;
        case '\\': replaced = '\\'; break;
        default: break;
        }
        if (replaced != '\0') {
            out += replaced;
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Arbitrary content: whatever is read must not crash, and splits without surprises.
    std::string exec;
    if (chronak::xdg::ReadExecKey(EntryFile(input), exec)) {
        std::vector<std::string> arguments;
        chronak::xdg::SplitCommandLine(exec, arguments);
    }

    // One Exec line with an arbitrary value: it is read back with its escapes resolved.
    const auto lineEnd = input.find_first_of("\r\n");
    std::string value = input.substr(0, lineEnd);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    FUZZ_CHECK(chronak::xdg::ReadExecKey(EntryFile("[Desktop Entry]\nName=x\nExec= " + value + " \n"), exec));
    FUZZ_CHECK(exec == Unescaped(value));
    return 0;
}
