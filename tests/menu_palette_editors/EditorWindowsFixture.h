/*
 * Gives each window test a known starting state in the process-wide stores and undoes it
 * afterwards. EditorWindowsTest resets the stores on both sides of a test and offers helpers that
 * fill them with real objects; storedShortcut takes the IDs that storedActions returns, so the
 * actions come first. EditorFactoryTest adds a window factory on one manager and remembers what it
 * made, so that windows left open are aborted while the stores still hold the test's objects. The
 * base class runs first in SetUp and last in TearDown.
 */
#pragma once

// What the menu and palette window tests share: the editor core's stores with the menus and
// palettes stores emptied around each test, objects of the test's action family, and the
// clipboard filled with several types at once.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEEditingWindows.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEPasteboard.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVShortcut.h"

#include "UndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>

namespace qova::test {

class EditorWindowsTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        registerTestStoreActionClass();
        QVEEditingWindows::shared().setDontAnimate(true);
        resetMenusAndPalettes();
        contexts().setContexts({QVContext::newDataForType(QVContext::Universal)});
    }
    void TearDown() override
    {
        // The runners are static and tests install lambdas that capture their own locals by
        // reference, so one left in place would outlive what it points to.
        QVEModalPanel::setRunner(nullptr);
        QVEPalettesManager::setPreviewRunner(nullptr);
        // The clipboard belongs to the application and would carry its contents into the next
        // test.
        QGuiApplication::clipboard()->clear();
        resetMenusAndPalettes();
        EditorCoreTest::TearDown();
    }
    static void resetMenusAndPalettes()
    {
        // The casts give both pointers one type, which the braced list needs. Each store loses its
        // undo steps and has its ID counter reset before its objects are removed below.
        for (QVEStore *store : {static_cast<QVEStore *>(&menus()), static_cast<QVEStore *>(&palettes())}) {
            store->undoManager()->removeAllActions();
            store->setNextObjectID(0);
        }
        menus().removeAllObjects();
        palettes().removeAllObjects();
        menus().applyPreferences({});
        palettes().applyPreferences({});
    }
    static QVEActionsManager &actions() { return QVEActionsManager::sharedManager(); }
    static QVEShortcutsManager &shortcuts() { return QVEShortcutsManager::sharedManager(); }
    static QVEContextsManager &contexts() { return QVEContextsManager::sharedManager(); }
    static QVEMenusManager &menus() { return QVEMenusManager::sharedManager(); }
    static QVEPalettesManager &palettes() { return QVEPalettesManager::sharedManager(); }

    // Actions named by the letters.
    static QList<quint32> storedActions(const QString &names)
    {
        QVariantList models;
        // One model per character: "ab" asks for two actions, and the loop below names the first
        // "a" and the second "b" by position.
        for (qsizetype i = 0; i < names.size(); ++i)
            models << QVariantMap {{"modelclass", QString::fromLatin1(TestStoreActionClass::kName)}, {"modelID", 1}};
        QList<quint32> ids = actions().addActionsWithModels(models, true);
        for (qsizetype i = 0; i < ids.size(); ++i)
            actions().actionWithID(ids.at(i))->setNameValue(QString(names.at(i)));
        return ids;
    }
    static std::shared_ptr<QVShortcut> storedShortcut(const QString &name, const QList<quint32> &actionIDs)
    {
        QVariantList dicts;
        // Each ID must belong to a stored action, since the result is dereferenced unchecked.
        for (quint32 id : actionIDs)
            dicts << actions().actionWithID(id)->dictValue();
        QVariantMap data = QVShortcut::newDataWithActionsDict(dicts);
        data.insert("cutname", name);
        data.insert("cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}});
        shortcuts().addShortcutObject(data);
        return shortcuts().objectWithID(data.value("cutID").toUInt());
    }
    // The clipboard holding one dictionary under each type.
    static void setClipboard(const QList<std::pair<QString, QVariantMap>> &contents)
    {
        // A type without an entry here would be written under an empty key, so a test using a new
        // type has to add it.
        static const QMap<QString, QString> keys {{"QVMenuItemPboardType", "QVMenuItemDicts"},
            {"QVPaletteItemPboardType", "QVPaletteItemDicts"}, {QVEPasteboard::kActionType, QVEPasteboard::kActionKey},
            {QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey},
            {QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey},
            {QVERefPasteboard::kLauncherRefType, QVERefPasteboard::kLauncherRefKey},
            {QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey},
            {QVERefPasteboard::kContextRefType, QVERefPasteboard::kContextRefKey},
            {QVEPasteboard::kContextType, QVEPasteboard::kContextKey}};
        auto *data = new QMimeData;
        for (const auto &[type, dictionary] : contents) {
            // Each type is encoded in a temporary object and only its bytes are copied, so one
            // QMimeData ends up offering them all. A type listed twice keeps its last dictionary.
            QMimeData *one = QVEPasteboard::mimeDataWithDictionaries(type, keys.value(type), {dictionary});
            data->setData(type, one->data(type));
            delete one;
        }
        // The clipboard takes ownership of data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    static QString text(const char *key, const QString &fallback, const QStringList &arguments = {})
    {
        return QVEStrings::format(QString::fromLatin1(key), fallback, arguments);
    }
};

// Installs Manager's editor factory making Window windows for the test, and ends the editing of
// those still open at its end.
template<typename Manager, typename Window>
class EditorFactoryTest : public EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        // The lambda holds this fixture's pointer, so TearDown must remove it before the fixture
        // is destroyed.
        Manager::setEditorFactory([this] {
            auto window = Window::make();
            m_opened << window;
            return window;
        });
    }
    void TearDown() override
    {
        for (const auto &weak : m_opened) {
            // A window already destroyed gives a null lock, and one closed by OK or Cancel is no
            // longer edited; both are skipped.
            if (const auto window = weak.lock(); window && window->isEdited())
                window->abortEditing();
        }
        Manager::setEditorFactory(nullptr);
        EditorWindowsTest::TearDown();
    }

    // Weak, so the fixture does not prolong a window's life.
    QList<std::weak_ptr<Window>> m_opened;
};

} // namespace qova::test
