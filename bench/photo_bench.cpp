// Stamps photos from their recorded date two ways side by side, in rounds, each on fresh copies of
// the same photos: chronak-stamp --from-photo on their folder (with its journal, as a user runs it)
// and exiv2 -T rename on the files. Three sets: small JPEGs, large JPEGs, and small ones whose
// Exif block stands behind 5 MiB of other segments. Each run is a child process of its own; the
// program prints per set the median wall and CPU time of each way and chronak-stamp's over
// exiv2's, and checks that every run gave the first and the last photo its date.
//
//   photo_bench [--rounds N] [--dir FOLDER] [--small N] [--large N] [--behind N]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_child.h"

namespace {

using namespace chronak::bench;
namespace fs = std::filesystem;

// The date every photo records, and that instant read in UTC, as both ways read it here.
const char kDate[] = "2019:07:14 09:30:05";
constexpr std::int64_t kInstant = 1563096605;

struct PhotoSet {
    const char* label;
    std::string photo;  // the one photo the set holds copies of
    int count;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Made(const std::vector<std::string>& argv)
{
    return RunChild(argv, "/dev/null").ok;
}

// A JPEG of the size, its pixels ImageMagick's plasma, with the date in its Exif block.
bool MakePhoto(const std::string& path, const std::string& size)
{
    return Made({"convert", "-size", size, "plasma:", "-quality", "90", path}) &&
           Made({"exiv2", "-M", std::string("set Exif.Photo.DateTimeOriginal ") + kDate, path});
}

// The photo with 5 MiB of APP11 segments (no marker in their bytes) between its start and the rest.
void PutSegmentsInFront(const std::string& from, const std::string& to)
{
    const std::string photo = ReadAll(from);
    std::string segments;
    while (segments.size() < (std::size_t{5} << 20)) {
        segments += std::string("\xFF\xEB\xFF\xFF", 4) + std::string(0xFFFF - 2, 'x');
    }
    WriteAll(to, photo.substr(0, 2) + segments + photo.substr(2));
}

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "img%05d.jpg", i);
    return name;
}

// Fresh copies of the set's photo in an empty folder, their times a day before the date.
std::vector<std::string> FreshCopies(const PhotoSet& set, const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string bytes = ReadAll(set.photo);
    std::vector<std::string> paths;
    for (int i = 0; i < set.count; ++i) {
        paths.push_back(folder + "/" + FileName(i));
        WriteAll(paths.back(), bytes);
        const timespec old[2] = {{kInstant - 86400, 0}, {kInstant - 86400, 0}};
        utimensat(AT_FDCWD, paths.back().c_str(), old, 0);
    }
    ::sync();
    return paths;
}

bool Stamped(const std::vector<std::string>& paths)
{
    struct stat first {};
    struct stat last {};
    return !paths.empty() && ::stat(paths.front().c_str(), &first) == 0 && ::stat(paths.back().c_str(), &last) == 0 &&
           first.st_mtime == kInstant && last.st_mtime == kInstant;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    std::string base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    std::map<std::string, int> counts = {{"small", 2000}, {"large", 200}, {"behind", 20}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--dir") {
            base = argv[i + 1];
        } else if (option == "--small" || option == "--large" || option == "--behind") {
            counts[option.substr(2)] = std::max(1, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: photo_bench [--rounds N] [--dir FOLDER] [--small N] [--large N] [--behind N]\n");
            return 2;
        }
    }
    for (const char* program : {"convert", "exiv2"}) {
        if (!Made({"sh", "-c", std::string("command -v ") + program})) {
            std::fprintf(stderr, "photo_bench: %s is missing (ImageMagick, exiv2)\n", program);
            return 2;
        }
    }
    std::string pattern = base + "/photo_bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string work = pattern;
    // Both ways read the date as local time: one zone for both, and chronak-stamp's journal in a
    // state folder of the benchmark's own.
    ::setenv("TZ", "UTC0", 1);
    ::setenv("XDG_STATE_HOME", (work + "/state").c_str(), 1);

    const std::string small = work + "/small.jpg";
    const std::string large = work + "/large.jpg";
    const std::string behind = work + "/behind.jpg";
    if (!MakePhoto(small, "320x240") || !MakePhoto(large, "4000x3000")) {
        std::fprintf(stderr, "photo_bench: ImageMagick or exiv2 could not make the photos\n");
        fs::remove_all(work);
        return 2;
    }
    PutSegmentsInFront(small, behind);
    const PhotoSet sets[] = {{"small JPEGs", small, counts["small"]},
                             {"large JPEGs", large, counts["large"]},
                             {"Exif behind 5 MiB", behind, counts["behind"]}};

    std::printf("photo_bench: %d rounds in %s\n", rounds, work.c_str());
    bool allStamped = true;
    for (const PhotoSet& set : sets) {
        std::map<std::string, std::vector<double>> wall;
        std::map<std::string, std::vector<double>> cpu;
        for (int round = 0; round < rounds; ++round) {
            // Each way goes first in every other round.
            const std::vector<std::string> ways =
                round % 2 == 0 ? std::vector<std::string>{"chronak", "exiv2"} : std::vector<std::string>{"exiv2", "chronak"};
            for (const std::string& way : ways) {
                const std::string folder = work + "/" + way;
                const std::vector<std::string> paths = FreshCopies(set, folder);
                std::vector<std::string> command;
                if (way == "chronak") {
                    command = {CHRONAK_STAMP, "--from-photo", folder};
                } else {
                    command = {"exiv2", "-T", "rename"};
                    command.insert(command.end(), paths.begin(), paths.end());
                }
                const Sample sample = RunChild(command, "/dev/null");
                if (!sample.ok || !Stamped(paths)) {
                    std::fprintf(stderr, "photo_bench: %s did not stamp the %s\n", way.c_str(), set.label);
                    allStamped = false;
                }
                wall[way].push_back(sample.seconds);
                cpu[way].push_back(sample.cpuSeconds);
            }
        }
        const double chronakWall = Median(wall["chronak"]);
        const double exiv2Wall = Median(wall["exiv2"]);
        const double chronakCpu = Median(cpu["chronak"]);
        const double exiv2Cpu = Median(cpu["exiv2"]);
        std::printf("%-18s %5d files | wall: chronak-stamp %.3f s, exiv2 %.3f s, ratio %.2f | "
                    "cpu: chronak-stamp %.3f s, exiv2 %.3f s, ratio %.2f\n",
                    set.label, set.count, chronakWall, exiv2Wall, exiv2Wall > 0 ? chronakWall / exiv2Wall : 0,
                    chronakCpu, exiv2Cpu, exiv2Cpu > 0 ? chronakCpu / exiv2Cpu : 0);
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return allStamped ? 0 : 1;
}
