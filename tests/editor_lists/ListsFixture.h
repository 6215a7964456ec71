#pragma once

#include "MenusPalettesFixture.h"

#include "QVEHooks.h"
#include "QVEListsHost.h"

#include <QStringList>
#include <optional>

class QVEObjectsViewer;

namespace qova::test {

// The main window as the lists see it: the text above the lists, the outline's announcements,
// and the selected context the window services answer.
class ListsTest : public MenusPalettesTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QVEListsHost host();
    // A context of that type (its ID), added without undo or editor.
    quint32 addContext(int type, const QString &name);
    // A shortcut (its ID) in those contexts; "commands" gives the commands column's text order.
    quint32 addShortcut(const QString &name, const QList<quint32> &contexts = {0});
    quint32 addMenu(const QString &name, const QList<quint32> &contexts = {0});
    static QStringList shownNames(QVEObjectsViewer &viewer);
    static QList<quint32> contextsOf(quint32 shortcutID);

    struct Windows : QVEWindowServices
    {
        std::optional<QVariantMap> selectedContextDict() override { return selectedContext; }
        std::optional<QVariantMap> selectedContext;
    };
    std::shared_ptr<Windows> m_windows;
    QStringList m_topInfo;
    QList<std::optional<quint32>> m_announced;
};

} // namespace qova::test
