// A new shortcut, menu or palette deleted from its list while its editing window is open: the
// deletion ends the window, and what the window (or anything else still holding the object)
// writes back afterwards changes nothing, so no action or context is left listing a freed user.
#include "MenusPalettesFixture.h"

#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEHooks.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVShortcut.h"
#include "support/LogCapture.h"

#include <functional>

namespace qova::test {
namespace {

// A shortcut window that records what it was asked; its Cancel deletes a new shortcut through the
// store and lets go of the shortcut, as the real window does.
class RecordingShortcutEditor : public QVEShortcutEditor
{
public:
    // Keeps a share of the shortcut, so the object outlives its removal from the store for as long
    // as this editor holds it.
    void displayWithShortcut(const std::shared_ptr<QVShortcut> &shown) override { shortcut = shown; }
    // Called when the deletion ends the window, and it deletes once more through the store if the
    // shortcut is still new, so the store is entered again from inside its own deletion. The count
    // goes up before anything else, so a second call would show as 2 even with no shortcut left.
    void abortEditing() override
    {
        ++aborts;
        if (!shortcut)
            return;
        if (shortcut->isNew())
            QVEShortcutsManager::sharedManager().delShortcutsID({shortcut->IDValue()}, false, false, false);
        // Comes after the deletion and is still valid then, because the shortcut member owns a
        // share of the object.
        shortcut->releaseEditor();
    }
    void makeFront() override { }
    // The editor has nothing edited to offer: the test makes the late writes itself, straight on
    // the object.
    QVariantMap editedRunParametersDict() const override { return {}; }
    QVariantList editedActionsDictArray() const override { return {}; }

    std::shared_ptr<QVShortcut> shortcut;
    int aborts = 0;
};

// Hands out the recording editor and keeps the last one made in opened, which is how the test gets
// at the window that newShortcut() opened. A further call replaces it.
class ShortcutWindows : public QVEWindowServices
{
public:
    std::shared_ptr<QVEShortcutEditor> newShortcutEditor() override
    {
        opened = std::make_shared<RecordingShortcutEditor>();
        return opened;
    }
    std::shared_ptr<RecordingShortcutEditor> opened;
};

// Adds shortcut windows to the base fixture, which already records the menu and palette editors.
// The services are installed before the objects are loaded and removed before the base tears down,
// so the steps are undone in reverse order.
class DeletedWhileEditedTest : public MenusPalettesTest
{
protected:
    void SetUp() override
    {
        MenusPalettesTest::SetUp();
        m_windows = std::make_shared<ShortcutWindows>();
        QVEWindowServices::install(m_windows);
        loadObjects(fixtureFolder(QStringLiteral("xml")));
    }
    void TearDown() override
    {
        QVEWindowServices::install(nullptr);
        MenusPalettesTest::TearDown();
    }
    std::shared_ptr<ShortcutWindows> m_windows;
};

// What the test does with one kind: make a new object (its window opens), delete it from the
// list, and the window's OK writing an action item or reference and a context reference back.
struct Kind
{
    const char *name;
    const char *store;
    // Returns a share of the deleted object, which keeps it alive for the late writes, or null
    // when no window opened.
    std::function<std::shared_ptr<QVEMainObject>()> makeAndDelete;
    std::function<void(QVEMainObject &, const QVariantMap &action, const QVariantMap &context)> writeBack;
    /// How many times the window was cancelled.
    std::function<int()> aborts;
};

TEST_F(DeletedWhileEditedTest, DeletingANewObjectEndsItsWindowAndItsLateWritesChangeNothing)
{
    auto &actions = QVEActionsManager::sharedManager();
    auto &contexts = QVEContextsManager::sharedManager();
    // The last action and the last context are deleted further down. With two contexts or more,
    // one is still there while the other is gone.
    ASSERT_GE(actions.allActionsArray().size(), 1u);
    ASSERT_GE(contexts.allContextsArray().size(), 2u);

    const std::vector<Kind> kinds {
        {"shortcut", "QVEShortcutsManager",
            [this]() -> std::shared_ptr<QVEMainObject> {
                auto &store = QVEShortcutsManager::sharedManager();
                store.newShortcut();
                const auto editor = m_windows->opened;
                if (!editor || !editor->shortcut)
                    return nullptr;
                // A share is taken before the deletion, so the ID can be read and the object
                // returned whatever the store and the window let go of.
                const auto shortcut = editor->shortcut;
                store.delShortcutsID({shortcut->IDValue()}, true, false, false);
                return shortcut;
            },
            [](QVEMainObject &object, const QVariantMap &action, const QVariantMap &context) {
                // The cast to a reference throws std::bad_cast if a kind is paired with the wrong
                // object, so a mistake in the table cannot pass unnoticed. The order is that of a
                // window's OK: items, contexts, then letting go of the editor.
                auto &shortcut = dynamic_cast<QVShortcut &>(object);
                shortcut.setActionsDictArray({QVShortcut::newActionRefDictWithActionDict(action)});
                shortcut.setContextsDictArray({QVContext::newContextRefDictWithContextDict(context)});
                shortcut.releaseEditor();
            },
            [this] {
                // -1 means that no window was opened, which is kept apart from 0, a window that
                // was opened but not cancelled. The test expects exactly 1.
                return m_windows->opened ? m_windows->opened->aborts : -1;
            }},
        {"menu", "QVEMenusManager",
            [this]() -> std::shared_ptr<QVEMainObject> {
                auto &store = QVEMenusManager::sharedManager();
                store.newMenu();
                if (m_menuEditors.empty() || !m_menuEditors.back()->menu)
                    return nullptr;
                const auto menu = m_menuEditors.back()->menu;
                store.delMenusID({menu->IDValue()}, true, false, false);
                return menu;
            },
            [](QVEMainObject &object, const QVariantMap &action, const QVariantMap &context) {
                auto &menu = dynamic_cast<QVMenu &>(object);
                menu.setItemsDictArray({QVMenu::newItemDictWithActionDict(action)});
                menu.setContextsDictArray({QVContext::newContextRefDictWithContextDict(context)});
                menu.releaseEditor();
            },
            [this] {
                return m_menuEditors.empty() ? -1 : m_menuEditors.back()->aborts;
            }},
        {"palette", "QVEPalettesManager",
            [this]() -> std::shared_ptr<QVEMainObject> {
                auto &store = QVEPalettesManager::sharedManager();
                store.newPalette();
                if (m_paletteEditors.empty() || !m_paletteEditors.back()->palette)
                    return nullptr;
                const auto palette = m_paletteEditors.back()->palette;
                // This call takes one flag fewer than those for shortcuts and menus, so the flags
                // cannot be copied from one kind to another.
                store.delPalettesID({palette->IDValue()}, false, false);
                return palette;
            },
            [](QVEMainObject &object, const QVariantMap &action, const QVariantMap &context) {
                auto &palette = dynamic_cast<QVPalette &>(object);
                palette.setItemsDictArray({QVPalette::newItemDictWithActionDict(action)});
                palette.setContextsDictArray({QVContext::newContextRefDictWithContextDict(context)});
                palette.releaseEditor();
            },
            [this] {
                return m_paletteEditors.empty() ? -1 : m_paletteEditors.back()->aborts;
            }},
    };

    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Looked up anew for each kind, because the pass before deleted both and brought them back
        // by undo.
        const auto action = actions.allActionsArray().back();
        const auto context = contexts.allContextsArray().back();
        const quint32 actionID = action->IDValue();
        const quint32 contextID = context->IDValue();
        // Counted before the new object exists. The late writes name this action and this context,
        // so a write that got through would raise the count, say from 3 to 4, and leave a user
        // that is about to be freed.
        const int actionUsers = action->linkedObjects().size();
        const int contextUsers = context->linkedObjects().size();

        std::shared_ptr<QVEMainObject> deleted = kind.makeAndDelete();
        ASSERT_NE(deleted, nullptr);
        // The object is still alive through the share held here, but the store must no longer find
        // it under its ID.
        EXPECT_EQ(QVEStore::storeNamed(kind.store)->mainObjectWithID(deleted->IDValue()), nullptr);
        EXPECT_EQ(kind.aborts(), 1) << "the deletion ends the window";
        EXPECT_FALSE(deleted->isEditing());
        // Taken after the deletion and before the late writes, so that only the writes can make a
        // difference.
        const QVariantMap before = deleted->dictValue();

        {
            // The capture lives only in this block, so the message must come from the late writes
            // and not from the deletion before them.
            LogCapture log;
            kind.writeBack(*deleted, action->dictValue(), context->dictValue());
            EXPECT_TRUE(log.contains(QStringLiteral("no longer in its store")));
        }
        EXPECT_EQ(deleted->dictValue(), before) << "a write into a deleted object changes nothing";
        EXPECT_EQ(action->linkedObjects().size(), actionUsers);
        EXPECT_EQ(context->linkedObjects().size(), contextUsers);

        // The window lets go: the object is freed. Deleting what it named must not reach it.
        const QVEMainObject *gone = deleted.get();
        deleted.reset();
        // Every share the test knows of has to go: its own, those of the menu and palette editors,
        // and that of the shortcut window. One left behind would keep the object alive, and the
        // deletions below would no longer show whether a freed user is reached.
        for (auto &editor : m_menuEditors)
            editor->menu.reset();
        for (auto &editor : m_paletteEditors)
            editor->palette.reset();
        if (m_windows->opened)
            m_windows->opened->shortcut.reset();
        EXPECT_FALSE(action->linkedObjects().contains(const_cast<QVEMainObject *>(gone)));
        // Deletes by the IDs saved at the start of the pass. If the action or context still listed
        // the freed object as a user, the deletion could follow that pointer.
        actions.delActionsID({actionID}, false, false);
        contexts.delContextsID({contextID}, false);
        EXPECT_EQ(actions.actionWithID(actionID), nullptr);
        EXPECT_EQ(contexts.contextWithID(contextID), nullptr);
        // Undo gives both back for the next kind.
        ASSERT_TRUE(contexts.undoManager()->undo());
        // The undos run in the reverse order of the deletions, context first and then action. They
        // are asserted because the next kind takes its action and context from the back of the
        // same lists.
        ASSERT_TRUE(actions.undoManager()->undo());
        endEvent();
    }
}

} // namespace
} // namespace qova::test
