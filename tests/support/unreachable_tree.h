// A tree with every kind of place a run cannot reach: a folder its user may not list, a file
// whose path is one byte past the path limit, and a chain of 10,000 nested folders that goes far
// beyond it. Each holds a file that must stay as it was; beside them lie files that can be
// reached. Built and removed through descriptors, since its deep paths cannot be used whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chronak::test {

class UnreachableTree {
public:
    static constexpr int kChainDepth = 10000;

    // Builds it below root with every file at oldTime.
    UnreachableTree(const std::string& root, std::int64_t oldTime);
    ~UnreachableTree();
    UnreachableTree(const UnreachableTree&) = delete;
    UnreachableTree& operator=(const UnreachableTree&) = delete;

    // Takes every permission from the folder that may not be listed (it has them until then,
    // so that the tree can be given to another user first).
    void CloseFolder() const;

    // Gives every entry to the user, for a run as that user.
    void GiveTo(unsigned uid, unsigned gid) const;

    const std::string& closedFolder() const { return m_closed; }
    // The file one byte past the path limit, in a folder whose pattern still fits.
    const std::string& tooLongFile() const { return m_tooLong; }
    // The first folder of the chain whose listing's absolute pattern does not fit.
    const std::string& firstChainFolderBeyondLimit() const { return m_chainBeyond; }
    // Files a run reaches: the shallow ones, and those of the chain above the limit.
    const std::vector<std::string>& reachable() const { return m_reachable; }
    std::size_t chainFilesReachable() const { return m_chainFilesReachable; }

    // The last-write time of the files that cannot be reached, read through descriptors.
    std::vector<std::int64_t> UnreachableWriteTimes() const;

private:
    std::string m_root;
    std::string m_closed;
    std::string m_tooLong;
    std::string m_chainBeyond;
    std::vector<std::string> m_reachable;
    std::size_t m_chainFilesReachable = 0;
};

}  // namespace chronak::test
