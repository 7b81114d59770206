// The seam through which the logic reaches a platform interface: the platform's own
// implementation unless a test has put another in for the lifetime of a scope.
#pragma once

namespace chronak {

template <typename Interface, Interface& (*Default)()>
class ScopedReplacement {
public:
    // The implementation in force.
    static Interface& Current() { return *Slot(); }

    explicit ScopedReplacement(Interface& replacement) : m_previous(Slot()) { Slot() = &replacement; }
    ~ScopedReplacement() { Slot() = m_previous; }
    ScopedReplacement(const ScopedReplacement&) = delete;
    ScopedReplacement& operator=(const ScopedReplacement&) = delete;

private:
    static Interface*& Slot()
    {
        static Interface* current = &Default();
        return current;
    }

    Interface* m_previous;
};

}  // namespace chronak
