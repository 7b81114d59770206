// Every platform operation of a folder run made to fail in turn, at its first, a middle and its
// last call: a failure to write ends the run with one message of the mapped cause and touches
// nothing after it; a failure to read passes over what it concerns and the run goes on. Either
// way every listing and every handle is closed again.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/api/win_errors.h"
#include "stamp/file_exception.h"
#include "stamp/file_status.h"
#include "stamp/folder_walk.h"
#include "tests/stamp/walk_fixture.h"

namespace chronak::test {
namespace {

using faults::FsOp;

const char* const kFiles[] = {"a", "b", "m", "f", "g", "sub/c", "sub/d", "sub/deep/e"};

bool EndsRun(FsOp op)
{
    switch (op) {
    case FsOp::GetAttributes:
    case FsOp::SetAttributes:
    case FsOp::OpenForTimes:
    case FsOp::SetTimes:
    case FsOp::CloseHandle:
    case FsOp::SystemTimeToFileTime:
        return true;
    default:
        return false;
    }
}

struct Call {
    FsOp op;
    std::string path;
};

// The names of a folder's listing in readdir order, "." and ".." included.
std::vector<std::string> RawListing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* ent = ::readdir(d)) {
            names.emplace_back(ent->d_name);
        }
        ::closedir(d);
    }
    return names;
}

class FaultInjectionTest : public WalkTest {
protected:
    std::vector<Call> calls;
    int messages = 0;
    int cause = -1;
    std::string message;
    std::string unreachedTold;

    // A fresh tree; m is made read-only between the halves of its stamping, so that its
    // attributes are written back and every operation is reached.
    void MakeFreshTree(const std::string& root)
    {
        for (const char* folder : {"sub", "sub/deep"}) {
            ASSERT_EQ(::mkdir((root + "/" + folder).c_str(), 0755), 0);
        }
        for (const char* name : kFiles) {
            test::MakeFile(root + "/" + name);
        }
    }

    void Run(const std::string& root)
    {
        calls.clear();
        messages = 0;
        bool flipped = false;
        fs.attributesLookAgain = true;
        fs.beforeCall = [&](FsOp op, const std::string& path) {
            calls.push_back({op, path});
            if (op == FsOp::GetAttributes && path == root + "/m" && !flipped) {
                flipped = true;
                ::chmod(path.c_str(), 0444);
            }
        };
        const auto outcome = RunCommandSayingYes(root);
        if (outcome.failure) {
            ++messages;
            cause = outcome.failure->m_cause;
            outcome.failure->GetErrorMessage(message);
        }
        unreachedTold = outcome.unreachedTold;
        fs.beforeCall = nullptr;
    }

    // Index in calls of the n-th call of op.
    std::size_t IndexOf(FsOp op, unsigned n) const
    {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].op == op && --n == 0) {
                return i;
            }
        }
        ADD_FAILURE() << "no such call";
        return calls.size();
    }

    std::string LastBefore(FsOp op, std::size_t index, bool patterns = false) const
    {
        for (std::size_t i = index; i-- > 0;) {
            if (calls[i].op == op && (calls[i].path.ends_with("/*.*") == patterns)) {
                return calls[i].path;
            }
        }
        return {};
    }

    // The folders whose listings are open at calls[index], innermost last, each with how often
    // it was advanced.
    std::vector<std::pair<std::string, std::size_t>> OpenListingsAt(std::size_t index) const
    {
        std::vector<std::pair<std::string, std::size_t>> open;
        for (std::size_t i = 0; i <= index; ++i) {
            if (calls[i].op == FsOp::FindFirst) {
                open.emplace_back(calls[i].path.substr(0, calls[i].path.size() - 4), 0);
            } else if (calls[i].op == FsOp::FindClose) {
                open.pop_back();
            } else if (calls[i].op == FsOp::FindNext) {
                ++open.back().second;
            }
        }
        return open;
    }

    // The files that a pass-over failure at calls[index] leaves out.
    std::set<std::string> PassedOver(FsOp op, std::size_t index, const std::string& root) const
    {
        std::string path = calls[index].path;
        if (op == FsOp::QueryVolume) {
            path = LastBefore(FsOp::FullPathName, index);
        }
        if (op == FsOp::FindNext) {
            // The listing that was advanced, and how often: its later entries are left out.
            const auto open = OpenListingsAt(index);
            std::set<std::string> left;
            const auto names = RawListing(open.back().first);
            for (std::size_t k = open.back().second; k < names.size(); ++k) {
                if (names[k] != "." && names[k] != "..") {
                    for (const auto& file : Below(open.back().first + "/" + names[k], root)) {
                        left.insert(file);
                    }
                }
            }
            return left;
        }
        // The journal's read: a run whose journal cannot be written goes on all the same.
        if (op == FsOp::FindClose || op == FsOp::ReadSavedTimes) {
            return {};
        }
        if (path.ends_with("/*.*")) {
            path.resize(path.size() - 4);
        }
        return Below(path, root);
    }

    // The folder or file the closing box names for a pass-over failure at calls[index].
    std::string UnreachedAt(FsOp op, std::size_t index) const
    {
        std::string path = op == FsOp::QueryVolume ? LastBefore(FsOp::FullPathName, index) : calls[index].path;
        if (op == FsOp::FindNext) {
            path = OpenListingsAt(index).back().first;
        }
        if (path.ends_with("/*.*")) {
            path.resize(path.size() - 4);
        }
        return path;
    }

    // The tree's files at or below path.
    static std::set<std::string> Below(const std::string& path, const std::string& root)
    {
        std::set<std::string> files;
        for (const char* name : kFiles) {
            const std::string file = root + "/" + name;
            if (file == path || file.starts_with(path + "/")) {
                files.insert(file);
            }
        }
        return files;
    }
};

TEST_F(FaultInjectionTest, EachOperationFailingAtAnyCallEndsOrPassesOverAsItShould)
{
    std::array<unsigned, static_cast<std::size_t>(FsOp::Count)> total{};
    {
        TempDir clean;
        MakeFreshTree(clean.path());
        Run(clean.path());
        ASSERT_EQ(messages, 0);
        for (const char* name : kFiles) {
            EXPECT_TRUE(IsStamped(clean.path() + "/" + name)) << name;
        }
        for (std::size_t op = 0; op < total.size(); ++op) {
            total[op] = static_cast<unsigned>(
                std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.op == FsOp(op); }));
        }
    }
    const DWORD codes[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, 1234,
                           ERROR_WRITE_PROTECT, ERROR_FILE_NOT_FOUND};
    unsigned cases = 0;
    for (std::size_t o = 0; o < total.size(); ++o) {
        const FsOp op = FsOp(o);
        if (op == FsOp::RestoreSavedTimes) {
            continue;  // the undo's alone, and failed there in its own tests
        }
        ASSERT_GT(total[o], 0u) << FsOpName(op) << " is never reached by the walk";
        std::set<unsigned> nths = {1, (total[o] + 1) / 2, total[o]};
        for (const unsigned n : nths) {
            const DWORD code = codes[cases++ % std::size(codes)];
            SCOPED_TRACE(std::string(FsOpName(op)) + " fails at call " + std::to_string(n) + " with " +
                         std::to_string(code));
            TempDir tree;
            const std::string root = tree.path();
            MakeFreshTree(root);
            const int descriptors = OpenDescriptorCount();
            fs.Clear();
            fs.FailAt(op, n, code);
            Run(root);
            fs.Clear();
            EXPECT_EQ(OpenDescriptorCount(), descriptors);
            const std::size_t failed = IndexOf(op, n);
            ASSERT_LT(failed, calls.size());

            if (EndsRun(op)) {
                EXPECT_EQ(messages, 1);
                EXPECT_EQ(cause, CFileException::OsErrorToException(static_cast<LONG>(code)));
                EXPECT_NE(message.find("eine unbenannte Datei"), std::string::npos) << message;
                // Only closing follows: the handle whose times could not be set, then the listings;
                // at the very end the journal may look whether the run's one file changed at all.
                std::size_t next = failed + 1;
                if (op == FsOp::SetTimes) {
                    ASSERT_LT(next, calls.size());
                    EXPECT_EQ(calls[next++].op, FsOp::CloseHandle);
                }
                std::size_t end = calls.size();
                if (end > next && calls[end - 1].op == FsOp::ReadSavedTimes) {
                    --end;
                }
                for (std::size_t i = next; i < end; ++i) {
                    EXPECT_EQ(calls[i].op, FsOp::FindClose) << "after the failure: " << FsOpName(calls[i].op);
                }
                // Files reached before the failing one are stamped; it and all later ones are
                // not, except that a failed close comes after the times were set.
                const std::string failing = LastBefore(FsOp::FindEntry, failed);
                for (const char* name : kFiles) {
                    const std::string file = root + "/" + name;
                    const bool reached = std::any_of(calls.begin(), calls.begin() + static_cast<long>(failed),
                                                     [&](const Call& c) { return c.op == FsOp::FindEntry && c.path == file; });
                    const bool stamped = reached && (file != failing || op == FsOp::CloseHandle);
                    EXPECT_EQ(IsStamped(file), stamped) << name;
                    EXPECT_EQ(IsUntouched(file), !stamped) << name;
                }
            } else {
                EXPECT_EQ(messages, 0);
                const std::set<std::string> left = PassedOver(op, failed, root);
                // What was left out is named in the closing box, unless it was simply not there:
                // a listing whose absolute form cannot be made is unreached whatever the cause.
                const bool pattern = calls[failed].path.ends_with("/*.*");
                // A listing that broke off cannot know whether anything was left.
                const bool told = op == FsOp::FindNext
                                      ? !IsGoneError(code)
                                      : !left.empty() && (!IsGoneError(code) || (op == FsOp::FullPathName && pattern));
                EXPECT_EQ(!unreachedTold.empty(), told) << unreachedTold;
                if (told) {
                    EXPECT_NE(unreachedTold.find(":\n" + UnreachedAt(op, failed) + "\n"), std::string::npos)
                        << unreachedTold;
                }
                for (const char* name : kFiles) {
                    const std::string file = root + "/" + name;
                    EXPECT_EQ(IsStamped(file), !left.count(file)) << name;
                    EXPECT_EQ(IsUntouched(file), left.count(file) == 1) << name;
                }
            }
        }
    }
    EXPECT_GE(cases, 2 * (total.size() - 1));
}

}  // namespace
}  // namespace chronak::test
