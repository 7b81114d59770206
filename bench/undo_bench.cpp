// The undo of a long journal: its memory and time, as a program run by hand (the README's
// "Benchmark" section). A journal of --lines lines over --files real files is written into a
// fresh state folder below TMPDIR (or /tmp), the files are given the run's moment, and the undo
// takes it back with every question answered Yes. Prints the journal's size, the peak RSS of the
// process before and after the undo, and the undo's wall time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/state_storage.h"
#include "stamp/journal_line.h"
#include "stamp/run_history.h"
#include "commands/undo_command.h"
#include "ui/message_box.h"

using namespace chronak;

namespace {

constexpr std::int32_t kMoment = 1055766615;
constexpr std::int64_t kOld = 1000000000;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class AnswerYes final : public IMessageBoxPresenter {
public:
    int Show(const MessageBoxRequest& request) override
    {
        last = request.text;
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void Beep(UINT) override {}
    std::string last;
};

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t lines = 1'000'000;
    int files = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0) {
            lines = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--files") == 0) {
            files = std::atoi(argv[i + 1]);
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp ? tmp : "/tmp") + std::string("/chronak-undo-bench-XXXXXX");
    if (mkdtemp(base.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string tree = base + "/tree";
    std::filesystem::create_directories(tree);
    const auto storage = StateStorageIn(base + "/state");
    const ScopedStateStorage stateScope(*storage);
    const std::string folder = StateStorage().Folder();

    std::vector<FileRecord> records(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i) {
        const std::string path = tree + "/file" + std::to_string(i);
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fclose(file);
        struct stat status {};
        stat(path.c_str(), &status);
        const timespec stamped[2] = {{kMoment, 0}, {kMoment, 0}};
        utimensat(AT_FDCWD, path.c_str(), stamped, 0);
        records[i] = {path, {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
                      {{kOld + i, 0}, {kOld + i, 0}, std::nullopt, std::nullopt},
                      {{kMoment, 0}, {kMoment, 0}}, TimeChoice{}, std::nullopt};
    }
    {
        auto journal = StateStorage().Create(folder + "/run-20261214T000000.000000000Z.journal");
        JournalHeader header;
        header.started = 1765670400;
        header.moment = CTimeValue(kMoment);
        journal->Append(JournalHeaderLine(header));
        JournalLineWriter writer(header.Extended());
        // The first visit of each file holds its old times; every later one the run's own.
        for (std::uint64_t n = 0; n < lines; ++n) {
            FileRecord record = records[n % static_cast<std::uint64_t>(files)];
            if (n >= static_cast<std::uint64_t>(files)) {
                record.previous.lastAccess = record.previous.lastWrite = {kMoment, 0};
            }
            journal->Append(writer.Line(record));
        }
    }
    const auto journalBytes = std::filesystem::file_size(folder + "/run-20261214T000000.000000000Z.journal");
    const long before = PeakKilobytes();
    AnswerYes presenter;
    const ScopedMessageBoxPresenter scope(presenter);
    const auto start = std::chrono::steady_clock::now();
    UndoLastRun();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("journal: %llu lines, %.1f MB\n", static_cast<unsigned long long>(lines), journalBytes / 1e6);
    std::printf("peak RSS: %.1f MB before the undo, %.1f MB after\n", before / 1024.0, PeakKilobytes() / 1024.0);
    std::printf("undo: %.2f s\nreport: %s\n", seconds, presenter.last.c_str());
    std::filesystem::remove_all(base);
    return 0;
}
