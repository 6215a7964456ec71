/*
 * Drives the context editor window against the shared context store, with a test host answering
 * alerts and the application chooser, and a replaceable runner standing in for modal panels. The
 * fixture opens a window on a new context or on a stored one; the tests change its application and
 * rules and check the undo steps. An edit ends with stopEditing, which writes the window's state
 * to the context, or with abortEditing, which drops it. The store, the installed services and the
 * panel runner are shared by the process, so they are set up again for each test.
 */
#include "ApplicationMenuButton.h"
#include "ContextEditorWindow.h"
#include "ContextRulesList.h"
#include "KeyCode.h"
#include "KeyField.h"
#include "LauncherTestHost.h"
#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVECustomImageView.h"
#include "QVERuleEditor.h"
#include "QVERunParamsEditor.h"
#include "StripedTableView.h"
#include "UndoManager.h"

#include "QVEEditingWindows.h"
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;
using namespace qova::test;

namespace {

// The Shift bit of an X11 event state, given to key events as their native modifiers.
constexpr unsigned kX11Shift = 1u << 0;

class ContextWindows : public TestWindowServices
{
public:
    std::shared_ptr<QVEContextEditor> newContextEditor() override { return ContextEditorWindow::newEditor(); }
    QString applicationPathForName(const QString &name) override
    {
        const QString path = binFolder + u'/' + name;
        // With no folder set, the joined path would be "/mail" and point at the root of the file
        // system, so an empty binFolder finds nothing.
        return !binFolder.isEmpty() && QFile::exists(path) ? path : QString();
    }
    QString binFolder;
};

class ContextEditor : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        QVEEditingWindows::shared().setDontAnimate(true);
        m_testHost = std::make_shared<LauncherTestHost>();
        QVHostServices::install(m_testHost);
        m_services = std::make_shared<ContextWindows>();
        QVEWindowServices::install(m_services);
        m_bin = m_temp.path("bin");
        QDir().mkpath(m_bin);
        // The names are fixed because the tests build paths from them and expect "mail" and "news"
        // as application names. The owner's execute bit makes the files count as programs.
        for (const char *name : {"mail", "news"}) {
            QFile program(m_bin + u'/' + QLatin1String(name));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_services->binFolder = m_bin;
        // Under the XDG standard, desktop entries and icons are looked up in these folders.
        // Pointing both into the temporary folder keeps programs installed on the machine from
        // changing names or icons in the tests.
        m_dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", m_temp.path("data").toUtf8());
        m_dataDirs = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", m_temp.path("nothing").toUtf8());
        QVEContextsManager::sharedManager().addContexts({QVContext::newDataForType(QVContext::Universal)}, true);
    }
    // The runner is process-wide and would otherwise still answer panels in the next test. The
    // editors are closed while the store still lists their contexts, before the base class tears
    // down.
    void TearDown() override
    {
        QVEModalPanel::setRunner(nullptr);
        for (const auto &context : QVEContextsManager::sharedManager().allContextsArray())
            context->closeEditor();
        EditorCoreTest::TearDown();
    }
    // A context of the type as the store makes a new one, its window open.
    std::pair<std::shared_ptr<QVContext>, std::shared_ptr<ContextEditorWindow>> newContext(int type)
    {
        QVEContextsManager::sharedManager().newContextForType(type);
        // The counter holds the next free ID, so the context just made has the one before it: if
        // the counter stands at 7 now, the new context is 6. Nothing may make another context
        // between these two lines.
        const auto context = QVEContextsManager::sharedManager().contextWithID(QVContext::currentContextID() - 1);
        // The downcast holds because ContextWindows makes nothing but ContextEditorWindow objects.
        // A context that was not found gives a null window, so callers can test the window before
        // using it.
        return {context, context ? std::static_pointer_cast<ContextEditorWindow>(context->editor()) : nullptr};
    }
    std::pair<std::shared_ptr<QVContext>, std::shared_ptr<ContextEditorWindow>> storedContext(
        int type, const QString &application, const QVariantList &rules = {})
    {
        QVariantMap data = QVContext::newDataForType(type);
        data.insert("contextparams", QVariantMap {{"contextactivatedapplication", application}});
        data.insert("contextname", "Stored " + application);
        data.insert("contextrules", rules);
        QVEContextsManager::sharedManager().addContexts({data}, true);
        // newDataForType has already put an ID into the data, so this context is found by that ID
        // and not through the counter as in newContext.
        const auto context = QVEContextsManager::sharedManager().contextWithID(data.value("contextID").toUInt());
        QVEContextsManager::sharedManager().editContextsID({context->IDValue()});
        return {context, std::static_pointer_cast<ContextEditorWindow>(context->editor())};
    }
    // A rule of type 1 names a single key. Its keycode carries the virtual key and the KeyFlag
    // modifier bits in one integer, such as VirtualKey::A | KeyFlag::kControl.
    static QVariantMap oneKeyRule(int keycode, bool active = true)
    {
        return {{"ruletype", 1}, {"ruleactive", active}, {"ruleparams", QVariantMap {{"ruleexcludekeycode", keycode}}}};
    }

    std::shared_ptr<LauncherTestHost> m_testHost;
    std::shared_ptr<ContextWindows> m_services;
    QString m_bin;
    std::unique_ptr<ScopedEnv> m_dataHome;
    std::unique_ptr<ScopedEnv> m_dataDirs;
};

// Reads the codes in row order, which lets the tests compare whole lists to check moves, pastes
// and undo. A rule without a keycode gives 0 rather than being left out, so positions here match
// the rows.
QList<int> keycodesOf(const ContextRulesList &rules)
{
    QList<int> codes;
    for (const QVariant &rule : rules.references())
        codes << rule.toMap().value("ruleparams").toMap().value("ruleexcludekeycode").toInt();
    return codes;
}

} // namespace

TEST_F(ContextEditor, TheApplicationNamesTheContextUnlessCtrlIsHeldAndGivesItsIcon)
{
    auto [context, window] = newContext(QVContext::AppFrontmost);
    ASSERT_TRUE(window);
    UndoManager *undo = context->undoManager();
    window->modifyApplicationFromMenu(m_bin + "/mail");
    endEvent();
    EXPECT_EQ(window->application(), QStringLiteral("mail"));
    EXPECT_EQ(window->nameField()->text(), QStringLiteral("When mail is in front"));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Application mail"));
    EXPECT_FALSE(window->iconView()->image().isNull());

    // Ctrl held: the application changes, the name stays.
    QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
    // The call takes no modifier argument, so the window has to know of Ctrl from the key events
    // sent to it. This line must stay between the press and the release.
    window->modifyApplicationFromMenu(m_bin + "/news");
    QTest::keyRelease(window.get(), Qt::Key_Control, Qt::NoModifier);
    endEvent();
    EXPECT_EQ(window->application(), QStringLiteral("news"));
    EXPECT_EQ(window->nameField()->text(), QStringLiteral("When mail is in front"));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(window->application(), QStringLiteral("mail"));

    // The chooser giving the application already set changes nothing.
    m_testHost->chosen = m_bin + "/mail";
    // The step back to "mail" came from undo, but older steps could remain on the stack. Emptying
    // it first makes canUndo below tell only whether modifyApplication registered something.
    undo->removeAllActions();
    window->modifyApplication();
    EXPECT_FALSE(undo->canUndo());

    window->stopEditing();
    EXPECT_FALSE(window->isEdited());
    EXPECT_EQ(context->nameValue(), QStringLiteral("When mail is in front"));
    EXPECT_EQ(context->paramsDict().value("contextactivatedapplication").toString(), QStringLiteral("mail"));
    EXPECT_FALSE(context->isNew());
}

TEST_F(ContextEditor, RulesAreAddedPastedCutAndMovedWithUndo)
{
    auto [context, window] = storedContext(QVContext::AppFrontmost, "mail",
        {oneKeyRule(VirtualKey::A | KeyFlag::kControl), oneKeyRule(VirtualKey::B | KeyFlag::kControl),
            oneKeyRule(VirtualKey::C | KeyFlag::kControl), oneKeyRule(VirtualKey::D | KeyFlag::kControl)});
    ContextRulesList *rules = window->rules();
    UndoManager *undo = context->undoManager();
    ASSERT_EQ(rules->count(), 4);
    // The codes are read back from the list itself, so the comparisons below check only the order
    // of the rows.
    const QList<int> abcd = keycodesOf(*rules);

    // Rows 0 and 2 moved above row 0: a c b d; undo gives a b c d back.
    ASSERT_TRUE(rules->moveEntries(QVERowMove::dropAbove({0, 2}, 0)));
    endEvent();
    EXPECT_EQ(keycodesOf(*rules), (QList<int> {abcd[0], abcd[2], abcd[1], abcd[3]}));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(keycodesOf(*rules), abcd);

    // A new one-key rule recorded in its panel, after the selected row.
    window->rulesTable()->selectRowNumbers({1});
    // The runner is called from inside newRuleForType in place of a blocking dialog, so it must be
    // set before that call. It has to finish the panel itself, and the result it returns decides
    // whether the rule is added.
    QVEModalPanel::setRunner([&](QDialog *panel) {
        // X11 keycodes are the evdev codes plus 8, so keypad 1 is 79 + 8 = 87. The Qt arguments
        // say a plain 1 without modifiers, and Shift stands only in the native modifiers; the
        // Shift flag expected below must therefore come from the native values.
        QKeyEvent shiftPad1(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, KEY_KP1 + 8, 0, kX11Shift);
        QApplication::sendEvent(QVERuleEditor::sharedEditor().keyField(), &shiftPad1);
        panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return panel->result();
    });
    window->newRuleForType(1);
    endEvent();
    ASSERT_EQ(rules->count(), 5);
    // Row 1 was selected, so the new rule stands at index 2: a, b, keypad 1, c, d.
    EXPECT_EQ(keycodesOf(*rules).at(2), VirtualKey::Keypad1 | KeyFlag::kShift | KeyFlag::kNumericPad);
    // A new rule whose panel is cancelled leaves the list as it was.
    QVEModalPanel::setRunner([](QDialog *panel) {
        panel->reject();
        return panel->result();
    });
    const QList<int> before = keycodesOf(*rules);
    window->newRuleForType(1);
    endEvent();
    EXPECT_EQ(keycodesOf(*rules), before);

    // Switching a rule is no step.
    undo->removeAllActions();
    // The rule at row 0 was made active, so this switches it off. It stays off through the cut,
    // the paste and the save, which the last line of the test checks.
    EXPECT_TRUE(rules->invertActiveAt(0));
    EXPECT_FALSE(rules->referenceAt(0).value("ruleactive").toBool());
    EXPECT_FALSE(undo->canUndo());

    // Cut three: one step titled with 3; paste with no selection goes to the top.
    window->rulesTable()->selectRowNumbers({0, 1, 2});
    ASSERT_TRUE(window->isEnabled(TableCommand::Cut, window->rulesTable()));
    window->perform(TableCommand::Cut, window->rulesTable());
    endEvent();
    EXPECT_EQ(rules->count(), 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Cut 3 Rules"));
    window->rulesTable()->clearSelection();
    ASSERT_TRUE(window->isEnabled(TableCommand::Paste, window->rulesTable()));
    window->perform(TableCommand::Paste, window->rulesTable());
    endEvent();
    EXPECT_EQ(rules->count(), 5);
    // "before" was taken ahead of the switch, but it holds only keycodes, which switching leaves
    // alone. The cut took rows 0 to 2 of five, and the paste must bring them back in the same
    // order above the two that stayed.
    EXPECT_EQ(keycodesOf(*rules).mid(0, 3), before.mid(0, 3));

    window->stopEditing();
    EXPECT_EQ(context->rulesDictArray().size(), 5);
    EXPECT_FALSE(context->rulesDictArray().at(0).toMap().value("ruleactive").toBool());
}

// The table deletes each menu it ran: a second right-click in the rules table runs a menu of its
// own, never the one the first deleted.
TEST_F(ContextEditor, EachRightClickInTheRulesTableRunsAMenuOfItsOwn)
{
    auto [context, window] = storedContext(QVContext::AppFrontmost, "mail", {oneKeyRule(VirtualKey::A)});
    QWidget *viewport = window->rulesTable()->viewport();
    QStringList shown;
    QTimer closer;
    // The menu runs its own event loop inside sendEvent, so the test cannot go on until something
    // closes it. This timer fires in that loop, notes the items and closes the menu; a tick with
    // no popup open does nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QStringList items;
            for (QAction *item : menu->actions())
                items << item->text();
            shown << items.join(',');
            menu->close();
        }
    });
    closer.start(20);
    for (int click = 0; click < 2; ++click) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        // Objects released with deleteLater go only when their deferred-delete event is delivered,
        // and this loop does not return to an event loop between clicks. Delivering it by hand
        // makes sure the first menu is really gone before the second click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(shown, (QStringList {"Edit,Duplicate,Delete", "Edit,Duplicate,Delete"}));
}

TEST_F(ContextEditor, AnEqualContextReplacesANewOneSilentlyOnlyWhileNothingWasSetInIt)
{
    auto [stored, storedWindow] = storedContext(QVContext::AppFrontmost, "mail");
    // Aborting the edit of a stored context closes the window but keeps the context, so it is
    // there to be found as the equal one. For a new context the same call deletes it, as the end
    // of this test shows.
    storedWindow->abortEditing();

    // A new context for the same application with a rule added: asked, and "Edit" keeps it.
    auto [fresh, freshWindow] = newContext(QVContext::AppFrontmost);
    freshWindow->modifyApplicationFromMenu(m_bin + "/mail");
    QVEModalPanel::setRunner([](QDialog *panel) {
        panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return panel->result();
    });
    freshWindow->newRuleForType(0);
    // Answers are button positions: 1 picks "Edit", which leaves the window open, and 0 picks
    // "Replace".
    m_testHost->answers = {1};
    freshWindow->stopEditing();
    EXPECT_TRUE(freshWindow->isEdited());
    EXPECT_TRUE(m_testHost->alerts.value(0).startsWith("An identical context exists"));
    // "Replace": the stored context takes its place everywhere.
    m_testHost->answers = {0};
    // The ID is read before stopEditing because the replaced context leaves the store. The shared
    // pointer held here would still be valid and so proves nothing; only the lookup by ID does.
    const quint32 freshID = fresh->IDValue();
    freshWindow->stopEditing();
    EXPECT_FALSE(QVEContextsManager::sharedManager().contextWithID(freshID));

    // A new one with nothing set but the application: replaced without a question.
    auto [plain, plainWindow] = newContext(QVContext::AppFrontmost);
    plainWindow->modifyApplicationFromMenu(m_bin + "/mail");
    const quint32 plainID = plain->IDValue();
    // The first half of the test has already left alerts in the list, so silence is shown by an
    // unchanged count and not by an empty list.
    const qsizetype alerts = m_testHost->alerts.size();
    plainWindow->stopEditing();
    EXPECT_EQ(m_testHost->alerts.size(), alerts);
    EXPECT_FALSE(QVEContextsManager::sharedManager().contextWithID(plainID));
    EXPECT_TRUE(QVEContextsManager::sharedManager().contextWithID(stored->IDValue()));

    // Cancel of a new context deletes it.
    auto [cancelled, cancelledWindow] = newContext(QVContext::AppRunning);
    const quint32 cancelledID = cancelled->IDValue();
    cancelledWindow->abortEditing();
    EXPECT_FALSE(QVEContextsManager::sharedManager().contextWithID(cancelledID));
}
