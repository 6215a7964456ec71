/*
 * Puts the editor's shared stores into a known state around each test and replaces its windows and
 * alerts with recorders. SetUp redirects the configuration folder, installs the recording host,
 * empties the stores and only then registers the editor factories and the notification observer.
 * From then on, opening an editor appends a recorder to the fixture's lists and each observed
 * update appends its name to m_notifications. TearDown undoes this in an order that keeps
 * recorders and host usable while pending events run. The stores are process-wide singletons, so
 * anything left in them would reach the next test.
 */
#include "MenusPalettesFixture.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVENotifications.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVObjectFiles.h"
#include "QVPalette.h"
#include "QVShortcut.h"
#include "UndoManager.h"

#include <QCoreApplication>
#include <QDir>

namespace qova::test {

int MPRecordingHost::runAlertPanel(
    const QString &title, const QString &message, const QString &, const QString &, const QString &)
{
    // The button labels are dropped. A test picks the outcome by setting answer beforehand, so
    // code that asks the user carries on at once instead of blocking.
    alerts << title + " | " + message;
    return answer;
}

void RecordingMenuEditor::abortEditing()
{
    ++aborts;
    const auto edited = menu;
    if (!edited)
        return;
    // The deletion comes before the release, and the shared pointer keeps the menu alive once the
    // store has dropped it, so releaseEditor() still has an object to work on.
    if (edited->isNew())
        QVEMenusManager::sharedManager().delMenusID({edited->IDValue()}, true, false, false);
    edited->releaseEditor();
}

void RecordingPaletteEditor::abortEditing()
{
    ++aborts;
    const auto edited = palette;
    if (!edited)
        return;
    if (edited->isNew())
        QVEPalettesManager::sharedManager().delPalettesID({edited->IDValue()}, true, false);
    edited->releaseEditor();
}

void MenusPalettesTest::SetUp()
{
    m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
    QDir().mkpath(m_temp.path("config"));
    QVEStrings::setEditorBundlePath(QStringLiteral(QOVA_BUILD_DIR "/Qova.app/Contents/MacOS/Qova Editor.app"));
    m_host = std::make_shared<MPRecordingHost>();
    QVHostServices::install(m_host);
    QVEWindowServices::install(nullptr);
    // Clearing comes before the observer is added below, so updates posted by the clearing are not
    // counted by posted().
    resetStores();
    // The lambda captures this but is kept by a static setter, so TearDown has to replace it
    // before the fixture is destroyed.
    QVEMenusManager::setEditorFactory([this] {
        m_menuEditors.push_back(std::make_shared<RecordingMenuEditor>());
        return m_menuEditors.back();
    });
    QVEPalettesManager::setEditorFactory([this] {
        m_paletteEditors.push_back(std::make_shared<RecordingPaletteEditor>());
        return m_paletteEditors.back();
    });
    for (const QString &name : {QVENotifications::kUpdateMenus, QVENotifications::kUpdatePalettes})
        NotificationCenter::defaultCenter().addObserver(
            name, [this](const QString &posted, const QVariantMap &) { m_notifications << posted; }, this);
}

void MenusPalettesTest::TearDown()
{
    // Removed first, so that the deletions and releases below no longer append to m_notifications.
    NotificationCenter::defaultCenter().removeObserver(this);
    endEvent();
    // A recorder may have no menu, or one already released by abortEditing(); both are skipped.
    for (const auto &editor : m_menuEditors)
        if (editor->menu && editor->menu->editor())
            editor->menu->releaseEditor();
    for (const auto &editor : m_paletteEditors)
        if (editor->palette && editor->palette->editor())
            editor->palette->releaseEditor();
    QVEMenusManager::setEditorFactory(nullptr);
    QVEPalettesManager::setEditorFactory(nullptr);
    resetStores();
    QVHostServices::install(nullptr);
}

void MenusPalettesTest::endEvent()
{
    // The second call gives a turn to events that handlers of the first one queued and left
    // pending.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void MenusPalettesTest::resetStores()
{
    QVEPalettesManager::sharedManager().removeAllObjects();
    QVEMenusManager::sharedManager().removeAllObjects();
    QVEShortcutsManager::sharedManager().removeAllObjects();
    QVEActionsManager::sharedManager().removeAllObjects();
    QVELaunchersManager::sharedManager().removeAllObjects();
    QVEContextsManager::sharedManager().removeAllObjects();
    // The casts give the braced list a single element type, without which the loop would not
    // compile. This runs after the six removals, so undo actions they may have registered are
    // discarded as well.
    for (QVEStore *store : {static_cast<QVEStore *>(&QVEPalettesManager::sharedManager()),
             static_cast<QVEStore *>(&QVEMenusManager::sharedManager()),
             static_cast<QVEStore *>(&QVEShortcutsManager::sharedManager()),
             static_cast<QVEStore *>(&QVEActionsManager::sharedManager()),
             static_cast<QVEStore *>(&QVELaunchersManager::sharedManager()),
             static_cast<QVEStore *>(&QVEContextsManager::sharedManager())}) {
        store->undoManager()->removeAllActions();
        store->setNextObjectID(0);
    }
    // No preferences: every default of new menus and palettes reads as NO or 0.
    QVEMenusManager::sharedManager().applyPreferences({});
    QVEPalettesManager::sharedManager().applyPreferences({});
}

void MenusPalettesTest::loadObjects(const QString &folder)
{
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        const auto read = QVObjectFiles::readObjectFile(folder, kind);
        // A failed ASSERT returns from this function only; the calling test goes on with whatever
        // was loaded so far.
        ASSERT_TRUE(read.ok()) << qPrintable(read.path) << ": " << qPrintable(read.error);
        QVEStore *store = QVEStore::storeForKind(kind);
        ASSERT_NE(store, nullptr);
        store->setObjectsFromFile(read.array);
        // Set after the objects, so the counter saved in the file has the last word.
        store->setNextObjectID(read.nextID);
    }
}

int MenusPalettesTest::posted(const QString &name) const
{
    return int(m_notifications.count(name));
}

} // namespace qova::test
