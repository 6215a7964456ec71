/*
 * Runs the parameter panels of the shared rule editor without a person at the screen. A runner
 * installed in QVEModalPanel receives the dialog, presses keys and buttons on it and returns its
 * result, which decides whether editRuleParameters() gives back a rule or nothing. Key events are
 * built by hand and sent to the panel's key field, while the installed LauncherTestHost counts the
 * hot-key holds and keeps the alerts. The runner must be set before editRuleParameters() is
 * called.
 */
#include "KeyCode.h"
#include "KeyField.h"
#include "KeyRecorder.h"
#include "LauncherTestHost.h"
#include "QVERuleEditor.h"
#include "QVERunParamsEditor.h"
#include "UndoManager.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

using namespace qova;
using namespace qova::test;

namespace {

// X11 modifier state bits, passed as an event's native modifiers. The protocol fixes Shift and
// Control; Num Lock is Mod2 by convention.
constexpr unsigned kX11Shift = 1u << 0;
constexpr unsigned kX11Control = 1u << 2;
constexpr unsigned kX11NumLock = 1u << 4;

// X keycodes are evdev codes plus 8, so KEY_F5 (63) becomes 71. The Qt modifiers stay empty: the
// combination is carried by the native state.
QKeyEvent keyEvent(int evdev, unsigned state, Qt::Key key)
{
    return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, quint32(evdev + 8), 0, state);
}

void press(QWidget *field, int evdev, unsigned state, Qt::Key key = Qt::Key_unknown)
{
    QKeyEvent event = keyEvent(evdev, state, key);
    QApplication::sendEvent(field, &event);
}

void clickOK(QDialog &panel)
{
    panel.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

class RulePanels : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        m_testHost = std::make_shared<LauncherTestHost>();
        QVHostServices::install(m_testHost);
    }
    // The runner captures a test's locals by reference, so it is dropped before another test could
    // call it.
    void TearDown() override
    {
        QVEModalPanel::setRunner(nullptr);
        EditorCoreTest::TearDown();
    }
    std::shared_ptr<LauncherTestHost> m_testHost;
};

} // namespace

TEST_F(RulePanels, AOneKeyRuleRecordsWhatALauncherRecordsWithTheHotKeysOff)
{
    QVERuleEditor &editor = QVERuleEditor::sharedEditor();
    const QVariantMap rule = QVERuleEditor::newRuleDataForType(QVERuleEditor::OneKey);
    EXPECT_EQ(rule.value("ruleparams").toMap().value("ruleexcludekeycode").toInt(), 0);
    EXPECT_TRUE(rule.value("ruleactive").toBool());

    // A value the hold count does not take here, so a runner that was not called fails the check
    // below.
    int holdsWhileOpen = -1;
    QVEModalPanel::setRunner([&](QDialog *dialog) {
        QDialog &panel = *dialog;
        holdsWhileOpen = m_testHost->holds;
        panel.show();
        KeyField *field = editor.keyField();
        EXPECT_TRUE(field->text().isEmpty());
        clickOK(panel); // no key yet: told, the panel stays
        EXPECT_EQ(
            m_testHost->alerts.value(0), QStringLiteral("The change cannot be made | Press a key combination first."));
        EXPECT_TRUE(panel.isVisible());
        // The second press replaces the first: the rule ends with Ctrl+F5, not with Shift+keypad
        // 1.
        press(field, KEY_KP1, kX11Shift | kX11NumLock, Qt::Key_1);
        press(field, KEY_F5, kX11Control, Qt::Key_F5);
        // Return reaches the panel's default button instead of being recorded.
        QKeyEvent enter = keyEvent(KEY_ENTER, 0, Qt::Key_Return);
        field->recordKeyEvent(&enter);
        return panel.result();
    });
    const auto edited = editor.editRuleParameters(rule, QStringLiteral("Rule"));
    ASSERT_TRUE(edited);
    EXPECT_EQ(holdsWhileOpen, 1);
    EXPECT_EQ(m_testHost->holds, 0);
    // The same value the launcher editor records for Ctrl+F5 (and Shift+keypad 1 before it).
    QKeyEvent ctrlF5 = keyEvent(KEY_F5, kX11Control, Qt::Key_F5);
    // Compared with a fresh recording of the same event instead of a literal, which ties the rule
    // to the launcher's recorder.
    EXPECT_EQ(edited->value("ruleparams").toMap().value("ruleexcludekeycode").toInt(),
        KeyRecorder::recordKey(ctrlF5).keycode);
    EXPECT_EQ(edited->value("ruletype").toInt(), 1);
    EXPECT_EQ(QVERuleEditor::labelOfRule(*edited), QStringLiteral("Hot key Ctrl+F5 off"));

    // Undo inside a run covers its own recordings; Cancel gives nothing and the keys come back on.
    QVEModalPanel::setRunner([&](QDialog *dialog) {
        QDialog &panel = *dialog;
        press(editor.keyField(), KEY_KP1, kX11Shift | kX11NumLock, Qt::Key_1);
        EXPECT_EQ(editor.lastKeycode(), VirtualKey::Keypad1 + KeyFlag::kShift + KeyFlag::kNumericPad);
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor.undoManager()->undo());
        EXPECT_EQ(editor.lastKeycode(), VirtualKey::F5 + KeyFlag::kControl);
        // The undo above went back to the value this run opened with; the recordings of the first
        // run are out of reach.
        EXPECT_FALSE(editor.undoManager()->undo());
        panel.reject();
        return panel.result();
    });
    EXPECT_FALSE(editor.editRuleParameters(*edited, QStringLiteral("Rule")));
    EXPECT_EQ(m_testHost->holds, 0);
}

TEST_F(RulePanels, TheAllKeysPanelLeavesTheHotKeysOn)
{
    const QVariantMap rule = QVERuleEditor::newRuleDataForType(QVERuleEditor::AllKeys);
    EXPECT_EQ(QVERuleEditor::labelOfRule(rule), QStringLiteral("All hot keys off"));
    int holdsWhileOpen = -1;
    QVEModalPanel::setRunner([&](QDialog *dialog) {
        QDialog &panel = *dialog;
        holdsWhileOpen = m_testHost->holds;
        EXPECT_FALSE(QVERuleEditor::sharedEditor().keyField());
        clickOK(panel);
        return panel.result();
    });
    const auto edited = QVERuleEditor::sharedEditor().editRuleParameters(rule, QStringLiteral("Rule"));
    ASSERT_TRUE(edited);
    EXPECT_EQ(*edited, rule);
    EXPECT_EQ(holdsWhileOpen, 0);
    // The runner that clicks OK is still installed, so the empty result comes from the rule type
    // and not from a cancelled panel.
    EXPECT_FALSE(QVERuleEditor::sharedEditor().editRuleParameters({{"ruletype", 7}}, QStringLiteral("Rule")));
}
