// The walk benchmark of the Windows program: a tree of empty files stamped side by side in rounds
// by Chronak's folder command (with its journal, and without one) and by the bare walk, the
// fewest calls that give every file a time: the listing, and per file an open for its
// attributes, the times set and the handle closed. Each stamping runs in a process of its own,
// the ways in turn, each round beginning with the next. Prints median wall times and their ratio
// to the bare walk. Under Wine compare these with each other only: every call there costs what it
// costs under Wine, and it costs another amount again when the program and Wine's server run on
// different cores, so pin both to one.
//
//   walk_bench [--rounds N] [--dir FOLDER] [--folders N] [--files N]
//   walk_bench --run bare|walk|journal FOLDER SECONDS        (one stamping, used by the parent;
//                                                             bench/win32_call_count.sh counts its calls)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/folder_command_walk.h"
#include "platform/api/state_storage.h"
#include "platform/api/file_time.h"
#include "platform/win32/wide_text.h"
#include "commands/commands.h"
#include "stamp/file_exception.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"

namespace {

using namespace chronak;
using chronak::bench::ChronakWalk;

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    return folder + L"\\" + name;
}

std::wstring FolderName(int index)
{
    return L"folder_" + std::to_wstring(1000 + index).substr(1);
}

std::wstring FileName(int index)
{
    return L"file_" + std::to_wstring(100000 + index).substr(1) + L".txt";
}

bool BuildTree(const std::wstring& root, int folders, int files)
{
    if (!::CreateDirectoryW(root.c_str(), nullptr)) {
        return false;
    }
    for (int f = 0; f < folders; ++f) {
        const std::wstring folder = Join(root, FolderName(f));
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            return false;
        }
        for (int n = 0; n < files; ++n) {
            const HANDLE file = ::CreateFileW(Join(folder, FileName(n)).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                return false;
            }
            ::CloseHandle(file);
        }
    }
    return true;
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileExW(Join(folder, L"*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(Join(folder, name));
            } else {
                ::DeleteFileW(Join(folder, name).c_str());
            }
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

// Whether the first and the last file of the tree carry the moment as last-write time.
bool TreeStamped(const std::wstring& root, int folders, int files, std::int64_t moment)
{
    for (const std::wstring& path : {Join(Join(root, FolderName(0)), FileName(0)),
                                     Join(Join(root, FolderName(folders - 1)), FileName(files - 1))}) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
            UnixSecondsFromFileTime(data.ftLastWriteTime) != moment) {
            return false;
        }
    }
    return true;
}

// The floor of any stamp.
void BareWalk(const std::wstring& folder, const FILETIME& moment)
{
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW(Join(folder, L"*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = Join(folder, name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            BareWalk(path, moment);
            continue;
        }
        const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            continue;
        }
        ::SetFileTime(file, &moment, &moment, &moment);
        ::CloseHandle(file);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

int RunOnce(const std::wstring& way, const std::wstring& tree, std::int64_t moment)
{
    if (way == L"bare") {
        BareWalk(tree, FileTimeFromUnix(moment, 0));
        return 0;
    }
    // The journal beside the tree; without one, where no folder can be made: below a file.
    const std::wstring state = way == L"journal" ? tree + L"-state" : tree + L"-no-state\\below-a-file";
    ::CreateDirectoryW(state.c_str(), nullptr);
    std::string path;
    std::string statePath;
    if (!win32::CorePath(tree.c_str(), path) || !win32::Utf8FromWide(state.c_str(), statePath)) {
        return 2;
    }
    const auto storage = StateStorageIn(statePath);
    const ScopedStateStorage scope(*storage);
    return ChronakWalk(path, moment) ? 0 : 1;
}

// Wall seconds of one stamping in a process of its own; negative when it failed.
double RunChild(const std::wstring& self, const std::wstring& way, const std::wstring& tree, std::int64_t moment)
{
    std::wstring command = L"\"" + self + L"\" --run " + way + L" \"" + tree + L"\" " + std::to_wstring(moment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::QueryPerformanceCounter(&end);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status == 0 ? double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"--run") {
        return RunOnce(argv[2], argv[3], std::wcstoll(argv[4], nullptr, 10));
    }
    int rounds = 5, folders = 200, files = 100;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring base = temp;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring option = argv[i];
        if (option == L"--rounds") {
            rounds = std::max(1, _wtoi(argv[i + 1]));
        } else if (option == L"--dir") {
            base = argv[i + 1];
        } else if (option == L"--folders") {
            folders = std::max(1, _wtoi(argv[i + 1]));
        } else if (option == L"--files") {
            files = std::max(1, _wtoi(argv[i + 1]));
        }
    }
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) {
        base.pop_back();
    }
    const std::wstring work = Join(base, L"chronak-bench-" + std::to_wstring(::GetCurrentProcessId()));
    const std::wstring tree = Join(work, L"tree");
    if (!::CreateDirectoryW(work.c_str(), nullptr) || !BuildTree(tree, folders, files)) {
        std::fprintf(stderr, "the tree could not be built below %ls\n", work.c_str());
        return 1;
    }
    // Where the walk without a journal looks for its state folder: below a file, where none can be.
    const HANDLE blocker = ::CreateFileW((tree + L"-no-state").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ::CloseHandle(blocker);
    std::printf("built: %d files in %d folders\n", folders * files, folders);
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && (process & (process - 1)) != 0) {
        std::printf("not pinned to one core: the ratios hold for this machine's scheduling only\n");
    }

    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::vector<std::wstring> ways = {L"bare", L"walk", L"journal"};
    std::map<std::wstring, std::vector<double>> times;
    std::int64_t moment = 1055766615;
    bool allStamped = true;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < ways.size(); ++k) {
            const std::wstring& way = ways[(k + static_cast<std::size_t>(round)) % ways.size()];
            moment += 60;
            const double seconds = RunChild(self, way, tree, moment);
            if (seconds < 0 || !TreeStamped(tree, folders, files, moment)) {
                std::printf("!! %ls did not stamp the tree\n", way.c_str());
                allStamped = false;
            }
            times[way].push_back(seconds);
        }
    }
    const double bare = Median(times[L"bare"]);
    std::printf("\n%d files in %d folders, %d rounds\n", folders * files, folders, rounds);
    std::printf("  %-34s %10s %9s\n", "way", "median s", "x bare");
    const std::map<std::wstring, const char*> titles = {
        {L"bare", "bare Win32 walk (list, open, set)"},
        {L"walk", "Chronak walk, no journal"},
        {L"journal", "Chronak walk + journal"}};
    for (const std::wstring& way : ways) {
        const double median = Median(times[way]);
        std::printf("  %-34s %10.3f %9.2f\n", titles.at(way), median, bare > 0 ? median / bare : 0);
    }
    RemoveTree(tree + L"-state");
    ::DeleteFileW((tree + L"-no-state").c_str());
    RemoveTree(work);
    return allStamped ? 0 : 1;
}
