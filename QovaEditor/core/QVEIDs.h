#pragma once

#include "QVEStore.h"

/// The class-wide ID counters of the editor's own models (actions keep theirs in QVAction).
namespace QVEIDs {
QVEIDCounter &shortcuts();
QVEIDCounter &launchers();
QVEIDCounter &contexts();
} // namespace QVEIDs
