// The launcher's fallback line: a registered command (an Exec value) cut at its document
// placeholder with the link appended, and the splitting of such a line into arguments. The
// command buffer is a heap block of exactly its size, so a write or read past it is caught.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hyperlink/link_launcher.h"
#include "platform/posix/xdg_association.h"

namespace {

using chronak::kLinkCommandSize;

bool IsDocumentCode(char c)
{
    return c == 'u' || c == 'U' || c == 'f' || c == 'F';
}

// Where the command is cut: the first quoted field code, else the first bare one that does not
// follow a literal "%%"; the whole command without either.
std::size_t ExpectedCut(const std::string& command)
{
    for (std::size_t i = 0; i + 4 <= command.size(); ++i) {
        if (command[i] == '"' && command[i + 1] == '%' && IsDocumentCode(command[i + 2]) && command[i + 3] == '"') {
            return i;
        }
    }
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] == '%' && command[i + 1] == '%') {
            ++i;
        } else if (command[i] == '%' && IsDocumentCode(command[i + 1])) {
            return i;
        }
    }
    return command.size();
}

void CheckSplit(const std::string& line)
{
    std::vector<std::string> arguments;
    const bool closed = chronak::xdg::SplitCommandLine(line, arguments);
    if (line.find('"') == std::string::npos) {
        // Without quotes the line is its words, blank-separated, every byte kept.
        FUZZ_CHECK(closed);
        std::vector<std::string> words;
        std::string word;
        for (const char c : line + ' ') {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        FUZZ_CHECK(arguments == words);
        return;
    }
    if (closed) {
        std::size_t bytes = 0;
        for (const auto& argument : arguments) {
            bytes += argument.size();
        }
        FUZZ_CHECK(bytes <= line.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The command, a zero byte, the link; neither may hold a zero of its own.
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(text, 0, size);
    const std::size_t commandLength = zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    std::string command(text, commandLength);
    std::string url = zero == nullptr ? std::string() : std::string(text + commandLength + 1, size - commandLength - 1);
    url = url.substr(0, url.find('\0'));
    if (command.size() >= kLinkCommandSize) {
        command.resize(kLinkCommandSize - 1);
    }

    const auto buffer = std::make_unique<char[]>(kLinkCommandSize);
    std::memset(buffer.get(), 'X', kLinkCommandSize);
    std::memcpy(buffer.get(), command.data(), command.size() + 1);
    const bool composed = chronak::ComposeLinkCommand(buffer.get(), url.c_str());
    const std::size_t cut = ExpectedCut(command);
    const bool fits = cut + 1 + url.size() < kLinkCommandSize;
    FUZZ_CHECK(composed == fits);
    if (composed) {
        const std::string line(buffer.get());
        FUZZ_CHECK(line == command.substr(0, cut) + ' ' + url);
    } else {
        FUZZ_CHECK(std::string(buffer.get()) == command);
    }

    CheckSplit(command);
    CheckSplit(std::string(buffer.get()));
    return 0;
}
