#include "bench/bench_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>


namespace chronak::bench {

namespace {

std::string FolderName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "folder%04d", i);
    return name;
}

std::string FileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "file%03d.dat", i);
    return name;
}

}  // namespace

void BuildTree(const std::string& path, int folders, int filesPerFolder)
{
    if (mkdir(path.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make " + path);
    }
    for (int f = 0; f < folders; ++f) {
        const std::string folder = path + "/" + FolderName(f);
        if (mkdir(folder.c_str(), 0755) != 0) {
            throw std::runtime_error("cannot make " + folder);
        }
        for (int i = 0; i < filesPerFolder; ++i) {
            const std::string file = folder + "/" + FileName(i);
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                throw std::runtime_error("cannot make " + file);
            }
            close(fd);
        }
    }
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool TreeStamped(const std::string& path, int folders, int filesPerFolder, std::int64_t moment)
{
    for (const std::string& file :
         {path + "/" + FolderName(0) + "/" + FileName(0),
          path + "/" + FolderName(folders - 1) + "/" + FileName(filesPerFolder - 1)}) {
        struct stat st {};
        if (lstat(file.c_str(), &st) != 0 || st.st_mtim.tv_sec != moment) {
            return false;
        }
    }
    return true;
}

void FloorWalk(const std::string& path, std::int64_t moment)
{
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return;
    }
    const timespec times[2] = {{static_cast<time_t>(moment), 0}, {static_cast<time_t>(moment), 0}};
    while (const dirent* ent = readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string full = path + "/" + name;
        if (ent->d_type == DT_DIR) {
            FloorWalk(full, moment);
        } else {
            utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }
    closedir(dir);
}


}  // namespace chronak::bench
