// SplitSelection over arbitrary buffers of the file command's size. The buffer is a heap block
// of exactly that size, so a read past its end is caught. The first input byte chooses what
// fills the buffer behind the input: zeros, as the dialog leaves them, or one other byte, so
// that buffers without a closing double zero (or without any zero) are common.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/selection_buffer.h"
#include "fuzz/fuzz_support.h"

namespace {

using chronak::kSelectionBufferSize;

// The splitting written the plain way: every path the selection holds, in order.
std::vector<std::string> Expected(const char* buffer, std::size_t size)
{
    std::vector<std::string> paths;
    const auto end = [&](std::size_t from) -> std::size_t {
        const void* zero = from < size ? std::memchr(buffer + from, 0, size - from) : nullptr;
        return zero == nullptr ? SIZE_MAX : static_cast<std::size_t>(static_cast<const char*>(zero) - buffer);
    };
    const auto zeroAt = [&](std::size_t i) { return i >= size || buffer[i] == 0; };
    const std::size_t first = end(0);
    if (first == SIZE_MAX || first == 0) {
        return paths;
    }
    const std::string folder(buffer, first);
    if (zeroAt(first + 1)) {
        paths.push_back(folder);
        return paths;
    }
    std::size_t at = first + 1;
    for (;;) {
        const std::size_t nameEnd = end(at);
        if (nameEnd == SIZE_MAX || nameEnd == at) {
            return paths;
        }
        std::string path = folder;
        if (path.back() != '/') {
            path += '/';
        }
        path.append(buffer + at, nameEnd - at);
        paths.push_back(std::move(path));
        if (zeroAt(nameEnd + 1)) {
            return paths;
        }
        at = nameEnd + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char fill = (data[0] & 1) != 0 ? static_cast<char>(data[0] | 1) : '\0';
    ++data;
    --size;
    const std::size_t used = size < kSelectionBufferSize ? size : kSelectionBufferSize;
    const auto buffer = std::make_unique<char[]>(kSelectionBufferSize);
    std::memset(buffer.get(), fill, kSelectionBufferSize);
    std::memcpy(buffer.get(), data, used);

    const std::vector<std::string> expected = Expected(buffer.get(), kSelectionBufferSize);
    const std::span<const char> selection(buffer.get(), kSelectionBufferSize);
    std::size_t position = 0;
    std::string path;
    std::size_t count = 0;
    while (chronak::SplitSelection(selection, position, path)) {
        FUZZ_CHECK(count < expected.size());
        FUZZ_CHECK(path == expected[count]);
        ++count;
    }
    FUZZ_CHECK(count == expected.size());
    // Once done, it stays done.
    FUZZ_CHECK(!chronak::SplitSelection(selection, position, path));
    return 0;
}
