// The lexical absolute form of arbitrary paths, and the volume root taken from it.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"
#include "stamp/file_status.h"

namespace {

using namespace chronak;

// The absolute form written the plain way: the components of cwd/path with "." dropped and
// ".." taking the one before it (none above the root).
std::string Expected(const std::string& cwd, const std::string& path)
{
    const std::string joined = path[0] == '/' ? path : cwd + '/' + path;
    std::vector<std::string> parts;
    std::string part;
    for (const char c : joined + '/') {
        if (c != '/') {
            part += c;
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string result;
    for (const auto& p : parts) {
        result += '/' + p;
    }
    if (result.empty() || path.back() == '/') {
        result += '/';
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    char cwd[PATH_MAX];
    FUZZ_CHECK(getcwd(cwd, sizeof cwd) != nullptr);

    std::string full = "untouched";
    SetLastError(0);
    const DWORD length = DefaultFileSystem().FullPathName(path, full);
    if (path.empty() || path.find('\0') != std::string::npos) {
        FUZZ_CHECK(length == 0 && full == "untouched");
        FUZZ_CHECK(GetLastError() == (path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME));
        return 0;
    }
    const std::string expected = Expected(cwd, path);
    if (expected.size() >= PathLimit()) {
        FUZZ_CHECK(length == 0 && full == "untouched" && GetLastError() == ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    FUZZ_CHECK(length == full.size());
    FUZZ_CHECK(full == expected);
    FUZZ_CHECK(full[0] == '/' && full.find("//") == std::string::npos);
    FUZZ_CHECK(full.find("/./") == std::string::npos && full.find("/../") == std::string::npos);

    // The absolute form is its own absolute form.
    std::string again;
    FUZZ_CHECK(DefaultFileSystem().FullPathName(full, again) == length && again == full);

    const std::string root = VolumeRoot(full);
    FUZZ_CHECK(root == "/");
    return 0;
}
