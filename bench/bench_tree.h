// The trees the benchmark stamps, and the ways to stamp them that it compares.
#pragma once

#include <cstdint>
#include <string>

namespace chronak::bench {

// folders x files empty files, below a new folder that is made at path.
void BuildTree(const std::string& path, int folders, int filesPerFolder);
void RemoveTree(const std::string& path);

// The path of a file of such a tree, by the numbers of its folder and of the file in it.
std::string TreeFile(const std::string& path, int folder, int file);

// Whether the first and the last file of such a tree carry the moment as last-write time; with a
// stride, the last one the moment and a stride for each file before it in name order.
bool TreeStamped(const std::string& path, int folders, int filesPerFolder, std::int64_t moment,
                 std::int64_t stride = 0);

// A walk that only lists and calls utimensat once per file.
void FloorWalk(const std::string& path, std::int64_t moment);

// The floor of the stamp's meaning: a bare walk that makes the seven calls a stamp needs per file
// (status, creation record read, open, read lease, creation record write, times, close) and
// nothing else.
void SevenCallWalk(const std::string& path, std::int64_t moment);

}  // namespace chronak::bench
