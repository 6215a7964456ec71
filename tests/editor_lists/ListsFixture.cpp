/*
 * Gives the list tests a clean start, a host that records what the lists report, and helpers that
 * put objects straight into the shared managers. SetUp installs window services and fixed
 * modifiers on top of the base fixture, and TearDown removes them before the base is torn down.
 * The add helpers return an object's ID, which tests pass on to later calls such as contextsOf.
 */
#include "ListsFixture.h"

#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVEDragSource.h"
#include "QVEListModel.h"
#include "QVEMenusManager.h"
#include "QVEObjectsViewer.h"
#include "QVEShortcutsManager.h"
#include "QVMenu.h"
#include "QVShortcut.h"

#include <QApplication>
#include <QClipboard>

namespace qova::test {

void ListsTest::SetUp()
{
    MenusPalettesTest::SetUp();
    m_windows = std::make_shared<Windows>();
    QVEWindowServices::install(m_windows);
    // Reports no keys held, so the keyboard's real state cannot turn a move into a copy.
    QVEDragSource::setModifiersFunction([] { return Qt::KeyboardModifiers(); });
    QApplication::clipboard()->clear();
}

void ListsTest::TearDown()
{
    QVEDragSource::setModifiersFunction(nullptr);
    QVEWindowServices::install(nullptr);
    MenusPalettesTest::TearDown();
}

// The callbacks capture the fixture and append to its records, so lists built with this host must
// not outlive the test.
QVEListsHost ListsTest::host()
{
    QVEListsHost host;
    host.setTopInfoField = [this](const QString &text) {
        m_topInfo << text;
    };
    host.showObjectsOfContext = [this](std::optional<quint32> id) {
        m_announced << id;
    };
    return host;
}

// The ID is already in the new dictionary, so it can be read back from the local copy after
// adding.
quint32 ListsTest::addContext(int type, const QString &name)
{
    QVariantMap context = QVContext::newDataForType(type);
    context.insert("contextname", name);
    QVEContextsManager::sharedManager().addContextObject(context);
    return context.value("contextID").toUInt();
}

namespace {

QVariantList contextRefs(const QList<quint32> &contexts)
{
    QVariantList refs;
    for (quint32 id : contexts)
        refs << QVariantMap {{"cutcontextID", QVariant::fromValue(id)}, {"cutcontextactive", true}};
    return refs;
}

} // namespace

quint32 ListsTest::addShortcut(const QString &name, const QList<quint32> &contexts)
{
    QVariantMap shortcut = QVShortcut::newData();
    shortcut.insert("cutname", name);
    shortcut.insert("cutcontexts", contextRefs(contexts));
    QVEShortcutsManager::sharedManager().addShortcutObject(shortcut);
    return shortcut.value("cutID").toUInt();
}

quint32 ListsTest::addMenu(const QString &name, const QList<quint32> &contexts)
{
    QVariantMap menu = QVMenu::newData();
    menu.insert("menuname", name);
    menu.insert("menucontexts", contextRefs(contexts));
    QVEMenusManager::sharedManager().addMenuObject(menu);
    return menu.value("menuID").toUInt();
}

QStringList ListsTest::shownNames(QVEObjectsViewer &viewer)
{
    QStringList names;
    for (int row = 0; row < viewer.model()->rowCount(); ++row)
        names << viewer.model()->index(row, 0).data().toString();
    return names;
}

// Sorted, so that tests can compare whole lists whatever order the contexts were added in. An
// unknown shortcut gives an empty list.
QList<quint32> ListsTest::contextsOf(quint32 shortcutID)
{
    QList<quint32> ids;
    if (const auto shortcut = QVEShortcutsManager::sharedManager().objectWithID(shortcutID)) {
        for (const QVariant &ref : shortcut->contextsDictArray())
            ids << ref.toMap().value("cutcontextID").toUInt();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace qova::test
