// Counts the calls the test program makes to a few functions of the system, for the object's
// lifetime: their entries in the program's import table lead to counters that pass each call on.
#pragma once

#include <map>
#include <string>

namespace chronak::test {

// The volume's own calls, the lookup of one entry and the whole look at an open file.
class SystemCallCounter {
public:
    SystemCallCounter();
    ~SystemCallCounter();
    SystemCallCounter(const SystemCallCounter&) = delete;
    SystemCallCounter& operator=(const SystemCallCounter&) = delete;

    // Whether every function was found in the import table and counts.
    bool Counting() const { return m_counting; }
    // The calls since the object was made, by the function's name.
    std::map<std::string, unsigned> Calls() const;

private:
    bool m_counting = false;
};

}  // namespace chronak::test
