// SplitSelection over arbitrary buffers of any size, as the file command's selection is as long
// as what was chosen. The buffer is a heap block of exactly its size, so a read past its end is
// caught. The first input byte chooses what fills up to 127 bytes behind the input: zeros, as a
// dialog may leave them, or one other byte, so that buffers without a closing double zero (or
// without any zero) are common. What is split is filled into a selection again, which must split
// into the same paths.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/selection_buffer.h"
#include "fuzz/fuzz_support.h"

namespace {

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
    const std::size_t tail = data[0] >> 1;
    ++data;
    --size;
    const std::size_t bufferSize = size + tail;
    const auto buffer = std::make_unique<char[]>(bufferSize);
    std::memset(buffer.get(), fill, bufferSize);
    if (size != 0) {
        std::memcpy(buffer.get(), data, size);
    }

    const std::vector<std::string> expected = Expected(buffer.get(), bufferSize);
    const std::span<const char> selection(buffer.get(), bufferSize);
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

    std::vector<char> again;
    if (chronak::FillSelectionBuffer(expected, again)) {
        std::vector<std::string> split;
        position = 0;
        while (chronak::SplitSelection(again, position, path)) {
            split.push_back(path);
        }
        FUZZ_CHECK(split == expected);
    }
    return 0;
}
