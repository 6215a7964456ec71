/*
 * Makes the outline first, then one viewer per list kind; a list's place in the array is fixed
 * here: shortcuts 0, menus 1, palettes 2.
 */
#include "QVELists.h"

#include "QVEContextsOutline.h"
#include "QVEListKind.h"
#include "QVEObjectsViewer.h"

QVELists QVELists::create(const QVEListsHost &host)
{
    QVELists lists;
    lists.contexts = std::make_shared<QVEContextsOutline>(host);
    lists.lists = {std::make_shared<QVEObjectsViewer>(QVEListKind::shortcuts(), host),
        std::make_shared<QVEObjectsViewer>(QVEListKind::menus(), host),
        std::make_shared<QVEObjectsViewer>(QVEListKind::palettes(), host)};
    return lists;
}
