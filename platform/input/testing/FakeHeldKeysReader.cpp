/*
 * Counts every read, failing ones included, then answers the stored state or an error text.
 */
#include "FakeHeldKeysReader.h"

namespace qova {

std::optional<HeldKeysReader::State> FakeHeldKeysReader::read(QString *error)
{
    ++m_reads;
    if (m_failing) {
        if (error)
            *error = QStringLiteral("no X server (test)");
        return std::nullopt;
    }
    return m_state;
}

} // namespace qova
