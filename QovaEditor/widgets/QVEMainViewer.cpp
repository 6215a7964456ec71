/*
 * Anchors both abstract viewer classes by defining their virtual destructors out of line.
 */
#include "QVEMainViewer.h"

QVEMainViewer::~QVEMainViewer() = default;
QVEContextsViewer::~QVEContextsViewer() = default;
