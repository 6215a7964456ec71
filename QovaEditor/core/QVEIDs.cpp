/*
 * Holds one ID counter per kind, made at first request and shared by its callers.
 */
#include "QVEIDs.h"

namespace QVEIDs {

QVEIDCounter &shortcuts()
{
    static QVEIDCounter counter;
    return counter;
}

QVEIDCounter &launchers()
{
    static QVEIDCounter counter;
    return counter;
}

QVEIDCounter &contexts()
{
    static QVEIDCounter counter;
    return counter;
}

} // namespace QVEIDs
