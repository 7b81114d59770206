// The program's state kept in a folder of the test's, through the platform's own storage.
#pragma once

#include <memory>
#include <string>

#include "platform/api/state_storage.h"

namespace chronak::test {

// The platform's state storage with home as its state home, in force for the object's lifetime:
// the journals go to the folder the platform names below home.
class ScopedStateHome {
public:
    explicit ScopedStateHome(const std::string& home) : m_storage(StateStorageIn(home)), m_scope(*m_storage) {}

private:
    std::unique_ptr<IStateStorage> m_storage;
    ScopedStateStorage m_scope;
};

}  // namespace chronak::test
