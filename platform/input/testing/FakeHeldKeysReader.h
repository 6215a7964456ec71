#pragma once

#include "HeldKeysReader.h"

namespace qova {

// Held keys for tests: answers the state last set, or fails like a lost server.
class FakeHeldKeysReader : public HeldKeysReader
{
public:
    std::optional<State> read(QString *error = nullptr) override;

    void setState(State state) { m_state = state; }
    void setControl(bool down) { m_state.control = down; }
    void setEscape(bool down) { m_state.escape = down; }
    void setFailing(bool failing) { m_failing = failing; }
    int reads() const { return m_reads; }

private:
    State m_state;
    bool m_failing = false;
    int m_reads = 0;
};

} // namespace qova
