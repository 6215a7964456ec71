/*
 * Defines the accessibility logging category and anchors FocusTracker's virtual destructor.
 */
#include "FocusTracker.h"

Q_LOGGING_CATEGORY(lcQovaAccessibility, "qova.accessibility")

namespace qova {

FocusTracker::~FocusTracker() = default;

} // namespace qova
