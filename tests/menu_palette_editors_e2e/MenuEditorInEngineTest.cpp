// The menu's editing window with the real engine: a menu built in the window (a shortcut, a
// submenu, a labelled separator, a hot-key launcher, in the tray), OK and Save: the engine pops
// it up on the hot key and keys run its items; Test pops the unsaved items at the pointer.
#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEEditingWindows.h"
#include "QVEFiles.h"
#include "QVEItemsList.h"
#include "QVELaunchersManager.h"
#include "QVEMenuEditorWindow.h"
#include "QVEMenusManager.h"
#include "QVEPaletteEditorWindow.h"
#include "QVEPalettesManager.h"
#include "QVEPasteboard.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVMenu.h"
#include "QVPalette.h"
#include "QVScreenPoint.h"
#include "QVShortcut.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <QVEEditorHost.h>

#include <gtest/gtest.h>

#include "../editor_core_e2e/EditorInEngine.h" // last: Xlib's macros
#include "../engine_menus_e2e/MenuObjects.h"
#include "support/ActiveWindow.h"

using namespace qova;
using namespace qova::test;

namespace {

void showAndWait(QWidget *widget)
{
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget, 10000);
    QTest::qWait(200);
}

class MenuEditorInEngine : public EditorInEngine
{
protected:
    void SetUp() override
    {
        EditorInEngine::SetUp();
        QVEMenusManager::sharedManager().removeAllObjects();
        QVEEditingWindows::shared().setDontAnimate(true);
        QVEMenusManager::setEditorFactory(
            []() -> std::shared_ptr<QVEMenuEditor> { return QVEMenuEditorWindow::make(); });
    }
    void TearDown() override
    {
        QVEModalPanel::setRunner(nullptr);
        QVEMenusManager::setEditorFactory(nullptr);
        QVEPalettesManager::setEditorFactory(nullptr);
        QVEPalettesManager::setPreviewRunner(nullptr);
        QVScreenPoint::installPicker(nullptr);
        QVHostServices::install(nullptr);
        EngineEndToEnd::TearDown();
    }
    // A stored shortcut of one marking action.
    quint32 markingShortcut(const QString &mark)
    {
        const quint32 action = markingActions({mark}).first();
        auto &shortcuts = QVEShortcutsManager::sharedManager();
        QVariantMap data = QVShortcut::newDataWithActionsDict(
            {QVEActionsManager::sharedManager().actionWithID(action)->dictValue()});
        data.insert("cutname", mark);
        shortcuts.addShortcuts({data}, false, true);
        const quint32 id = QVShortcut::currentShortcutID() - 1;
        shortcuts.objectWithID(id)->setIsNew(false);
        return id;
    }
    static void paste(QVEMenuEditorWindow &window, const QString &type, const QString &key, const QVariantMap &object)
    {
        QGuiApplication::clipboard()->setMimeData(QVEPasteboard::mimeDataWithDictionaries(type, key, {object}));
        window.pastePasteboard(QGuiApplication::clipboard()->mimeData());
    }
    void press(KeySym sym)
    {
        keyboard.key(sym, true);
        keyboard.key(sym, false);
    }
    bool waitForMarks(const QStringList &expected)
    {
        const bool came = QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 20000);
        QTest::qWait(300); // nothing more comes
        return came && marks() == expected;
    }
};

} // namespace

TEST_F(MenuEditorInEngine, AMenuBuiltInTheWindowPopsUpOnItsHotKeyAndTestPopsTheUnsavedItems)
{
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    auto &menus = QVEMenusManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    const quint32 alpha = markingShortcut("alpha");
    const quint32 gamma = markingShortcut("gamma");
    QVariantMap sub = QVMenu::newData();
    sub.insert("menuname", "Sub");
    sub.insert(
        "menuitems", QVariantList {QVMenu::newItemDictWithShortcutDict(shortcuts.objectWithID(gamma)->dictValue())});
    menus.addMenuObject(sub);
    QVariantMap main = QVMenu::newData();
    main.insert("menuname", "Main");
    menus.addMenuObject(main);
    const auto menu = menus.objectWithID(main.value("menuID").toUInt());
    ASSERT_TRUE(menu);
    const auto launcher = controlAltJLauncher();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    startEngine();
    keyboard.settleFirstKey();
    const auto host = std::make_shared<EngineRunningHost>();
    QVHostServices::install(host);

    menus.editObjectsID({menu->IDValue()});
    const auto window = std::dynamic_pointer_cast<QVEMenuEditorWindow>(menu->editor());
    ASSERT_TRUE(window);
    window->move(40, 40);
    showAndWait(window.get());
    paste(
        *window, QVEPasteboard::kShortcutType, QVEPasteboard::kShortcutKey, shortcuts.objectWithID(alpha)->dictValue());
    paste(*window, QVEPasteboard::kMenuType, QVEPasteboard::kMenuKey,
        menus.objectWithID(sub.value("menuID").toUInt())->dictValue());
    window->itemsList()->selectRow(1);
    window->itemsList()->addSeparator();
    QVEModalPanel::setRunner([](QDialog *panel) {
        panel->findChild<QLineEdit *>()->setText("Tools");
        showAndWait(panel);
        saveScreenshot("menu-editor", "separator-panel");
        return int(QDialog::Accepted);
    });
    window->editItemAtIndex(2);
    paste(*window, QVEPasteboard::kLauncherType, QVEPasteboard::kLauncherKey, launcher->dictValue());
    // In the tray (new menus may start there by the preferences).
    if (!window->inBarCheck()->isChecked())
        window->inBarCheck()->click();
    ASSERT_TRUE(window->inBarCheck()->isChecked());
    ASSERT_EQ(window->itemsList()->count(), 3);
    ASSERT_EQ(window->launchersList()->count(), 1);
    QTest::qWait(200);
    saveScreenshot("menu-editor", "window");

    // Test, before OK: the window's items at the pointer, the saved menu still empty.
    DisplayView screen;
    screen.movePointer(600, 300);
    QTest::qWait(100);
    QPointer<QMenu> popup = window->test();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 10000));
    QTest::qWait(200);
    saveScreenshot("menu-editor", "test-popup");
    EXPECT_LE((popup->geometry().topLeft() - QPoint(600, 300)).manhattanLength(), 6);
    QStringList titles;
    for (QAction *action : popup->actions())
        titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
    EXPECT_EQ(titles, (QStringList {"alpha", "Sub", "Tools"}));
    EXPECT_TRUE(menu->itemsDictArray().isEmpty());
    popup->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.popups().isEmpty(); }, 10000));

    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_TRUE(menu->inBar());
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    ASSERT_TRUE(m_engine->waitForOutput("updateobjects: objects reloaded"));

    // The engine pops the saved menu up on the hot key; keys choose the shortcut, then open the
    // submenu and run its item.
    screen.movePointer(500, 400);
    keyboard.combo(XK_j);
    ASSERT_TRUE(screen.waitForPopup().isValid()) << qPrintable(m_engine->output());
    saveScreenshot("menu-editor", "engine-popup");
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(waitForMarks({"alpha"})) << marks().join(',').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.popups().isEmpty(); }, 10000));
    keyboard.combo(XK_j);
    ASSERT_TRUE(screen.waitForPopup().isValid());
    press(XK_Down);
    press(XK_Down);
    press(XK_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.popups().size() == 2; }, 10000)) << "no submenu";
    press(XK_Return);
    EXPECT_TRUE(waitForMarks({"alpha", "gamma"})) << marks().join(',').toStdString();
    EXPECT_TRUE(host->alerts.isEmpty()) << qPrintable(host->alerts.join('\n'));
}

// A palette placed by pointing: the editor's own picker (its hint beside the window) follows the
// pointer moved by XTest and takes the place when Ctrl is pressed, measured from the bottom-right
// corner; the preview shows the palette there; after OK and Save the engine shows it at the same
// place and size.
TEST_F(MenuEditorInEngine, APalettePlacedByPointingIsShownThereByTheEngine)
{
    // The store first: the files read and save the stores there are.
    auto &palettes = QVEPalettesManager::sharedManager();
    palettes.removeAllObjects();
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    QVEPalettesManager::setEditorFactory(
        []() -> std::shared_ptr<QVEPaletteEditor> { return QVEPaletteEditorWindow::make(); });
    // The editor program's picker, with the program's texts.
    QVEStrings::addTable(QStringLiteral("EditorApp"));
    QVScreenPoint::installPicker(&QVEEditorHost::pickScreenPoint);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    const quint32 alpha = markingShortcut("alpha");
    const quint32 beta = markingShortcut("beta");
    QVariantMap data = QVPalette::newDataWithShortcutsDict(
        {shortcuts.objectWithID(alpha)->dictValue(), shortcuts.objectWithID(beta)->dictValue()});
    data.insert("palettename", "Picked");
    data.insert("paletteshowactive", false);
    palettes.addPaletteObject(data);
    const auto palette = palettes.objectWithID(data.value("paletteID").toUInt());
    ASSERT_TRUE(palette);
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    startEngine();
    keyboard.settleFirstKey();
    const auto host = std::make_shared<EngineRunningHost>();
    QVHostServices::install(host);

    palettes.editObjectsID({palette->IDValue()});
    const auto window = std::dynamic_pointer_cast<QVEPaletteEditorWindow>(palette->editor());
    ASSERT_TRUE(window);
    window->move(40, 40);
    showAndWait(window.get());
    window->showActiveCheck()->click();
    window->originButton()->setCurrentIndex(window->originButton()->findData(2));
    window->modifyLocationOrigin();

    // Pointing: the hint shows, the editor keeps working; Ctrl takes the pointer's place.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint target = screen.bottomRight() + QPoint(1, 1) - QPoint(300, 200);
    const QString placeBefore = window->locationXField()->text() + "," + window->locationYField()->text();
    window->pickButton()->click();
    // The hint: a tool window of the editing window.
    QWidget *hint = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *child : window->findChildren<QWidget *>()) {
                if (child->isWindow() && child->isVisible())
                    hint = child;
            }
            return hint != nullptr;
        },
        10000));
    EXPECT_EQ(hint->windowTitle(), "Point at the Place");
    EXPECT_NE(hint->findChild<QPushButton *>(), nullptr) << "the hint offers no Cancel";
    DisplayView view;
    view.movePointer(target.x(), target.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == target; }, 10000));
    QTest::qWait(200);
    saveScreenshot("palette-editor", "picker-hint");
    // Nothing is taken before Ctrl.
    EXPECT_EQ(window->locationXField()->text() + "," + window->locationYField()->text(), placeBefore);
    keyboard.key(XK_Control_L, true);
    const bool taken = QTest::qWaitFor([&] { return window->pickButton()->isEnabled(); }, 10000);
    keyboard.key(XK_Control_L, false);
    ASSERT_TRUE(taken) << "Ctrl did not end the pick";
    EXPECT_EQ(window->locationXField()->text(), "300");
    EXPECT_EQ(window->locationYField()->text(), "200");
    EXPECT_EQ(palette->undoManager()->undoActionName(),
        QVEStrings::format(QStringLiteral("AnnulerModifierPositionPalette"), QStringLiteral("Move Palette to %1, %2"),
            {QStringLiteral("300"), QStringLiteral("200")}));
    QTest::qWait(200);
    saveScreenshot("palette-editor", "window");

    // The preview, where the engine will show the palette.
    QRect preview;
    QVEPalettesManager::setPreviewRunner([&](QDialog *panel) {
        showAndWait(panel);
        preview = panel->geometry();
        saveScreenshot("palette-editor", "preview");
        panel->close();
    });
    ASSERT_TRUE(window->showPreview());
    ASSERT_FALSE(preview.isEmpty());

    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    EXPECT_EQ(palette->location(), QPointF(300, 200));
    EXPECT_EQ(palette->locationOrigin(), 2);
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    ASSERT_TRUE(m_engine->waitForOutput("QVPalette showPalette", 30000)) << qPrintable(m_engine->output());
    std::optional<QRect> shown;
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(shown = shownWindowNamed(display.get(), "Picked")); }, 20000))
        << "the engine shows no palette";
    saveScreenshot("palette-editor", "engine-palette");
    // The engine's window is the preview's content with its own title strip above it.
    EXPECT_EQ(shown->x(), preview.x());
    EXPECT_EQ(shown->width(), preview.width());
    EXPECT_EQ(shown->bottom(), preview.bottom());
    EXPECT_EQ(preview.topLeft(), QPoint(screen.width() - 300, screen.height() - 200));
    EXPECT_EQ(host->alerts.size(), 1) << qPrintable(host->alerts.join('\n')); // the preview's note only
}
