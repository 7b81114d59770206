// The directory enumerator's root and full paths for arbitrary patterns and entry names. The
// listing is played from the input; the absolute form is the platform's own.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/api/file_system.h"
#include "platform/api/win_errors.h"
#include "stamp/file_find.h"

namespace {

using namespace chronak;

struct Entry {
    DWORD attributes;
    std::string name;
};

// A listing of the given entries for any pattern; the absolute form comes from the real call.
class PlayedListing final : public IFileSystem {
public:
    std::vector<Entry> entries;
    std::size_t next = 0;
    int open = 0;

    DWORD FullPathName(const std::string& path, std::string& fullPath) override
    {
        return DefaultFileSystem().FullPathName(path, fullPath);
    }
    BOOL QueryVolume(const std::string&) override { return FALSE; }
    BOOL FindEntry(HANDLE, const std::string&, FindData&) override { return FALSE; }
    HANDLE FindFirst(HANDLE, const std::string&, FindData& entry) override
    {
        next = 0;
        if (!Fill(entry)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        ++open;
        return this;
    }
    BOOL FindNext(HANDLE find, FindData& entry) override
    {
        FUZZ_CHECK(find == this && open == 1);
        return Fill(entry) ? TRUE : FALSE;
    }
    BOOL FindClose(HANDLE find) override
    {
        FUZZ_CHECK(find == this && open == 1);
        --open;
        return TRUE;
    }
    DWORD GetAttributes(HANDLE, const std::string&, EntryMemo&) override { return INVALID_FILE_ATTRIBUTES; }
    BOOL SetAttributes(HANDLE, const std::string&, DWORD, EntryMemo&) override { return FALSE; }
    HANDLE OpenForTimes(HANDLE, const std::string&, const EntryMemo&) override { return INVALID_HANDLE_VALUE; }
    BOOL SetTimes(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*) override { return FALSE; }
    BOOL CloseHandle(HANDLE) override { return FALSE; }
    BOOL SystemTimeToFileTime(const SYSTEMTIME&, FILETIME&) override { return FALSE; }
    BOOL ReadSavedTimes(HANDLE, const std::string&, const EntryMemo&, FileRecord&) override { return FALSE; }
    RestoreOutcome RestoreSavedTimes(const FileRecord&, EntryMemo&) override { return RestoreOutcome::Failed; }
    using IFileSystem::ReachRecorded;
    std::unique_ptr<IRecordedEntry> ReachRecorded(const FileRecord&, RecordReach& reach) override
    {
        reach = RecordReach::Failed;
        return nullptr;
    }

private:
    bool Fill(FindData& entry)
    {
        if (next >= entries.size()) {
            SetLastError(ERROR_NO_MORE_FILES);
            return false;
        }
        entry = FindData{};
        entry.dwFileAttributes = entries[next].attributes;
        entry.fileName = entries[next].name;
        ++next;
        return true;
    }
};

void Walk(PlayedListing& listing, const std::string& pattern)
{
    CFileFind finder(listing);
    std::string full;
    const bool absolute = DefaultFileSystem().FullPathName(pattern, full) != 0;
    const BOOL started = finder.FindFile(pattern);
    FUZZ_CHECK((started != FALSE) == (absolute && !listing.entries.empty()));
    FUZZ_CHECK(listing.open == (started ? 1 : 0));
    if (!started) {
        FUZZ_CHECK(GetLastError() == (listing.entries.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME));
        return;
    }
    // The root is the folder part of the absolute pattern: all of it up to its last separator.
    const std::string& root = finder.GetRoot();
    const auto separator = full.rfind('/');
    FUZZ_CHECK(separator != std::string::npos);
    FUZZ_CHECK(root == (separator == 0 ? std::string("/") : full.substr(0, separator)));
    FUZZ_CHECK(root == "/" || (root.back() != '/' && root.find("//") == std::string::npos));

    std::size_t index = 0;
    bool more = true;
    while (more) {
        more = finder.FindNextFile() != FALSE;
        FUZZ_CHECK(index < listing.entries.size());
        FUZZ_CHECK(more == (index + 1 < listing.entries.size()));
        const Entry& entry = listing.entries[index++];
        const std::string name = entry.name.substr(0, entry.name.find('\0'));
        FUZZ_CHECK(finder.GetFileName() == name);
        const bool directory = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        FUZZ_CHECK((finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) != FALSE) == directory);
        FUZZ_CHECK((finder.IsDots() != FALSE) == (directory && (name == "." || name == "..")));
        const std::string path = finder.GetFilePath();
        FUZZ_CHECK(path == (root == "/" ? root : root + '/') + name);
        // An entry's path names that entry inside the folder being listed, and nothing else.
        if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos) {
            std::string again;
            if (DefaultFileSystem().FullPathName(path, again) != 0) {
                FUZZ_CHECK(again == path);
            }
        }
    }
    FUZZ_CHECK(index == listing.entries.size());
    FUZZ_CHECK(finder.FindNextFile() == FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The pattern up to the first zero byte; then entries, each an attribute byte and a name
    // (at most 255 bytes) ended by a zero byte.
    const char* text = reinterpret_cast<const char*>(data);
    const std::string input(text, size);
    const auto patternEnd = input.find('\0');
    const std::string pattern = input.substr(0, patternEnd);
    PlayedListing listing;
    for (auto at = patternEnd; at != std::string::npos && at + 1 < input.size();) {
        const auto end = input.find('\0', at + 2);
        const auto stop = end == std::string::npos ? input.size() : end;
        const DWORD attributes = static_cast<unsigned char>(input[at + 1]);
        std::string name = at + 2 <= stop ? input.substr(at + 2, stop - at - 2) : std::string();
        listing.entries.push_back({attributes, std::move(name)});
        at = end;
    }
    Walk(listing, pattern);
    // A second listing on a fresh enumerator after the first was released.
    Walk(listing, pattern + "/sub/*.*");
    FUZZ_CHECK(listing.open == 0);
    return 0;
}
