// A whole run over a mixed tree changes times and nothing else: every entry's content, size,
// type, permissions, owner and links are the same afterwards, also when the run ends early.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "stamp/file_exception.h"
#include "stamp/folder_walk.h"
#include "tests/stamp/walk_fixture.h"

namespace chronak::test {
namespace {

// Records the state of each entry in a tree, runs the folder command, records the tree again and
// compares the two maps. EntryState holds no timestamps, so a run that changes only times leaves
// the maps equal. Snapshot fills a map keyed by path, and Hash reduces content to one number. The
// test runs once to the end and once with a read-only file that ends it early. The stamps have to
// be checked between the run and the second snapshot.
struct EntryState {
    mode_t mode = 0;  // type and permissions
    off_t size = 0;
    std::uint64_t hash = 0;  // of the content, or of a link's target
    uid_t uid = 0;
    gid_t gid = 0;
    // Catches a file replaced by a copy: "text" has two names, and a new file renamed over one of
    // them would have a count of 1 instead of 2.
    nlink_t links = 0;

    bool operator==(const EntryState& o) const
    {
        return std::tie(mode, size, hash, uid, gid, links) ==
               std::tie(o.mode, o.size, o.hash, o.uid, o.gid, o.links);
    }
};

// Used by the test library to print both maps when they differ. The number base sticks to the
// stream, so it is set back to decimal after the mode and the hash.
std::ostream& operator<<(std::ostream& out, const EntryState& s)
{
    return out << std::oct << "mode " << s.mode << std::dec << " size " << s.size << " hash " << std::hex
               << s.hash << std::dec << " owner " << s.uid << ':' << s.gid << " links " << s.links;
}

// FNV-1a, 64 bits.
std::uint64_t Hash(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    // The bytes must be unsigned: a negative char would be widened with ones and disturb the upper
    // bits of the hash.
    for (const unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// Every entry below root, links not followed, FIFOs never opened.
void Snapshot(const std::string& root, std::map<std::string, EntryState>& states)
{
    DIR* d = ::opendir(root.c_str());
    ASSERT_NE(d, nullptr) << root;
    while (const dirent* ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = root + "/" + name;
        const struct stat st = LStat(path);
        EntryState state{st.st_mode, st.st_size, 0, st.st_uid, st.st_gid, st.st_nlink};
        if (S_ISREG(st.st_mode)) {
            state.hash = Hash(ReadFile(path));
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            ASSERT_GE(n, 0) << path;
            // readlink adds no terminator, so the string is built from the returned length.
            state.hash = Hash(std::string(target, static_cast<std::size_t>(n)));
        } else if (S_ISDIR(st.st_mode)) {
            // The recursion adds to the same map under full paths; the root itself gets no entry.
            Snapshot(path, states);
        }
        states[path] = state;
    }
    ::closedir(d);
}

std::string Noise(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    for (auto& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period. The same seed gives the same bytes.
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

class NothingLostTest : public WalkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NothingLostTest, AWholeRunChangesTimesAndNothingElse)
{
    const bool withReadOnly = GetParam();
    MakeTree({"sub/", "sub/deeper/", ".hidden-dir/", "private/"});
    WriteFile(dir / "empty", "");
    WriteFile(dir / "text", "Sehr geehrte Damen und Herren,\n");
    WriteFile(dir / "binary", Noise(256, 7));
    WriteFile(dir / "sub/large", Noise(1 << 20, 11));
    WriteFile(dir / "sub/deeper/tool", "#!/bin/sh\n", 0755);
    WriteFile(dir / "sub/deeper/secret", "geheim", 0600);
    WriteFile(dir / ".hidden-dir/.hidden", "h", 0640);
    WriteFile(dir / "private/setid", "s", 0644);
    // Set after the content is written, since Linux clears these bits when an unprivileged process
    // writes to a file.
    ASSERT_EQ(::chmod((dir / "private/setid").c_str(), 06755), 0);
    ASSERT_EQ(::chmod((dir / "private").c_str(), 0700), 0);
    ASSERT_EQ(::link((dir / "text").c_str(), (dir / "sub/hard-link").c_str()), 0);
    ASSERT_EQ(::symlink("../text", (dir / "sub/soft-link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0620), 0);
    if (withReadOnly) {
        WriteFile(dir / "sub/read-only", "bleibt", 0444);
    }

    std::map<std::string, EntryState> before;
    Snapshot(dir.path(), before);
    // A fatal assertion leaves only the Snapshot call it is in, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());

    const auto [failure, questions, unrecordedTold, unreachedTold] = RunCommandSayingYes(dir.path());
    EXPECT_FALSE(unrecordedTold);
    EXPECT_EQ(unreachedTold, "");
    EXPECT_EQ(questions, 2u);
    EXPECT_EQ(failure.has_value(), withReadOnly);
    if (failure) {
        EXPECT_EQ(failure->m_cause, CFileException::accessDenied);
    }

    // Times first: reading the content for the hashes sets the access times.
    for (const auto& [path, state] : before) {
        // After an early end, which files were already stamped depends on the listing order, so
        // they are checked only for the whole run. Links and the FIFO count too.
        if (!S_ISDIR(state.mode) && !withReadOnly) {
            EXPECT_TRUE(IsStamped(path)) << path;
        }
    }
    if (withReadOnly) {
        EXPECT_FALSE(IsStamped(dir / "sub/read-only"));
    }
    std::map<std::string, EntryState> after;
    Snapshot(dir.path(), after);
    // The keys are compared as well, so an entry that was added, removed or renamed also fails,
    // even after an early end.
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Trees, NothingLostTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EndedByAReadOnlyFile" : "Whole"; });

}  // namespace
}  // namespace chronak::test
