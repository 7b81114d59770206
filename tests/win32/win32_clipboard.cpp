// Puts the text of a UTF-8 file on the clipboard, as a program a person copies a list from
// does, and prints "copied":
//   win32_clipboard PATH
// The text stays on the clipboard after the program ends.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/wide_text.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_clipboard PATH\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring wide;
    if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "the file cannot be read\n");
        return 1;
    }
    if (!chronak::win32::WideFromUtf8(text, wide)) {
        std::fprintf(stderr, "the file is not UTF-8\n");
        return 1;
    }
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return 1;
    }
    std::memcpy(::GlobalLock(memory), wide.c_str(), bytes);
    ::GlobalUnlock(memory);
    if (!::OpenClipboard(nullptr)) {
        std::fprintf(stderr, "the clipboard cannot be opened\n");
        return 1;
    }
    ::EmptyClipboard();
    const bool set = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    if (!set) {
        std::fprintf(stderr, "the text cannot be put on the clipboard\n");
        return 1;
    }
    std::printf("copied\n");
    return 0;
}
