#pragma once

#include "QVEListsHost.h"

#include <array>
#include <memory>

class QVEContextsOutline;
class QVEObjectsViewer;

/// The main window's contexts outline and its three lists (shortcuts, menus, palettes), made
/// for one host.
struct QVELists
{
    std::shared_ptr<QVEContextsOutline> contexts;
    std::array<std::shared_ptr<QVEObjectsViewer>, 3> lists;

    static QVELists create(const QVEListsHost &host);
};
