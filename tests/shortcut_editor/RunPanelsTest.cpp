// The run and result parameter panels, worked through their controls by a scripted modal loop.
#include "EditorCoreFixture.h"

#include "QVERunParamsEditor.h"
#include "UndoManager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace qova::test;

namespace {

// Follows a stored repeat number, a pause and result codes through the panels: a dictionary goes
// in, a script works the controls, and the dictionary that comes back is compared. The plain
// mapping test checks the repeat conversions alone, with no panel. The fixture tests first install
// a script, then call an edit method, which runs that script where the modal loop would be. The
// panels are shared objects used again within a test, so some scripts check that undo history does
// not carry over. The runner is shared too and is reset after each test.
class RunPanelsTest : public EditorCoreTest
{
protected:
    void TearDown() override
    {
        // The runner outlives the test body, and scripts may capture the test's locals by
        // reference, so it must not stay installed.
        QVEModalPanel::setRunner(nullptr);
        EditorCoreTest::TearDown();
    }
    // The modal loop: the script works the panel, then presses OK (unless it closed it).
    template<typename Panel>
    void script(std::function<void(Panel &)> steps)
    {
        // The steps are captured by copy because the panel opens only after script() has returned
        // and its parameter is gone.
        QVEModalPanel::setRunner([steps](QDialog *dialog) {
            // The cast is unchecked: the Panel given to script() must be the class of the panel
            // that the next edit call opens.
            auto &panel = static_cast<Panel &>(*dialog);
            steps(panel);
            // A script that cancelled has already ended the editing, so OK must not follow. A
            // script whose own OK was refused leaves the panel edited, and this second OK finishes
            // it.
            if (panel.isEdited())
                panel.stopPanel();
            return dialog->result();
        });
    }
};

// One row of the table: a stored number, the state the panel must open in, and the number that OK
// must give back.
struct RepeatCase
{
    const char *name;
    QVariant stored; // invalid: no key
    QVERepeat opened;
    bool infinite;
    const char *field;
    qint64 storedAtOK;
};

} // namespace

TEST(RepeatMapping, StoredValuesCountsAndTheValueStoredBack)
{
    // The first member is the type (-1 until stopped, 0 once, 1 counted) and the second is the
    // count shown. So 7 becomes type 1 with count 7.
    EXPECT_EQ(QVERepeat::ofStored(7), (QVERepeat {1, 7}));
    EXPECT_EQ(QVERepeat::ofStored(0), (QVERepeat {0, 1}));
    EXPECT_EQ(QVERepeat::ofStored(-1), (QVERepeat {-1, 0}));
    // A stored 1 is read as the counted type with count 0, not as once; it turns into 0 only when
    // OK stores it.
    EXPECT_EQ(QVERepeat::ofStored(1), (QVERepeat {1, 0}));
    EXPECT_EQ(QVERepeat::ofStored(-4), (QVERepeat {-4, 0}));
    // A count above 1 counts, exactly 1 is once, others leave the type.
    EXPECT_EQ((QVERepeat {-1, 0}.withCount(3)), (QVERepeat {1, 3}));
    EXPECT_EQ((QVERepeat {1, 5}.withCount(1)), (QVERepeat {0, 1}));
    EXPECT_EQ((QVERepeat {1, 5}.withCount(0)), (QVERepeat {1, 0}));
    EXPECT_EQ((QVERepeat {-1, 0}.withCount(0)), (QVERepeat {-1, 0}));
    // Only the counted type gives back the argument, here 9 and not its own count of 5. The other
    // types store their type number and ignore the argument.
    EXPECT_EQ((QVERepeat {1, 5}.stored(9)), 9);
    EXPECT_EQ((QVERepeat {0, 1}.stored(9)), 0);
    EXPECT_EQ((QVERepeat {-1, 0}.stored(9)), -1);
}

// Each stored repeat opens with its controls, and OK without a change stores what the table
// says (a stored 1 becomes 0, once).
TEST_F(RunPanelsTest, EachStoredRepeatOpensWithItsControlsAndOKStoresIt)
{
    const RepeatCase cases[] = {
        {"once", 0, {0, 1}, false, "1", 0},
        {"five times", 5, {1, 5}, false, "5", 5},
        {"until stopped", -1, {-1, 0}, true, "", -1},
        {"a stored one", 1, {1, 0}, false, "0", 0},
        {"no key", QVariant(), {0, 1}, false, "1", 0},
    };
    for (const RepeatCase &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap params {{"runrepeatpause", 0.5}, {"otherkey", "kept"}};
        // The "no key" row must leave the key out altogether, so that the default is tested and
        // not an invalid value under the key.
        if (c.stored.isValid())
            params.insert("runrepeatnum", c.stored);
        script<QVERunParamsEditor>([&](QVERunParamsEditor &panel) {
            EXPECT_EQ(panel.repeat(), c.opened);
            EXPECT_EQ(panel.infiniteOption()->isChecked(), c.infinite);
            EXPECT_EQ(panel.timesOption()->isChecked(), !c.infinite);
            EXPECT_EQ(panel.timesField()->text(), QString::fromLatin1(c.field));
            EXPECT_EQ(panel.timesField()->isEnabled(), !c.infinite);
            EXPECT_EQ(panel.timesLabel()->isEnabled(), !c.infinite);
            EXPECT_EQ(panel.titleField()->text(), "(Title)");
        });
        const auto result = QVERunParamsEditor::sharedEditor().editRunParameters(params, "Title");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->value("runrepeatnum").toLongLong(), c.storedAtOK);
        EXPECT_DOUBLE_EQ(result->value("runrepeatpause").toDouble(), 0.5);
        // Keys the panel does not know pass through unchanged, unlike in the result panel, which
        // drops them.
        EXPECT_EQ(result->value("otherkey"), "kept");
    }
}

TEST_F(RunPanelsTest, TypedCountsOptionsUndoAndCancel)
{
    auto &panel = QVERunParamsEditor::sharedEditor();
    // Typing 1 over 5 stores once.
    script<QVERunParamsEditor>([](QVERunParamsEditor &p) { p.timesField()->setText("1"); });
    // The text is never committed by the script; the runner's OK has to take it from the field.
    // The count 1 maps to once, hence 0.
    EXPECT_EQ(panel.editRunParameters({{"runrepeatnum", 5}}, "t")->value("runrepeatnum").toLongLong(), 0);
    script<QVERunParamsEditor>([](QVERunParamsEditor &p) { p.timesField()->setText("7"); });
    EXPECT_EQ(panel.editRunParameters({{"runrepeatnum", 0}}, "t")->value("runrepeatnum").toLongLong(), 7);

    // Until stopped, then counted again: a single run with a count of 1; undo goes back.
    script<QVERunParamsEditor>([](QVERunParamsEditor &p) {
        p.infiniteOption()->click();
        EXPECT_FALSE(p.timesField()->isEnabled());
        EXPECT_EQ(p.repeat(), (QVERepeat {-1, 0}));
        p.timesOption()->click();
        // The earlier count of 4 is not remembered: leaving "until stopped" starts again at a
        // single run.
        EXPECT_EQ(p.repeat(), (QVERepeat {0, 1}));
        EXPECT_EQ(p.timesField()->text(), "1");
        EXPECT_EQ(p.undoManager()->undoActionName(), p.timesOption()->text());
        // Each option click is one step, so the first undo returns to "until stopped" and the
        // second to the four runs it opened with.
        ASSERT_TRUE(p.undoManager()->undo());
        EXPECT_EQ(p.repeat(), (QVERepeat {-1, 0}));
        ASSERT_TRUE(p.undoManager()->undo());
        EXPECT_EQ(p.repeat(), (QVERepeat {1, 4}));
        EXPECT_EQ(p.timesField()->text(), "4");
        EXPECT_TRUE(p.timesField()->isEnabled());
        // The pause: its own titled step.
        p.pauseField()->setText("2.5");
        // setText() does not send editingFinished, so the commit is called directly.
        p.modifyPause();
        EXPECT_EQ(p.undoManager()->undoActionName(), "Change Pause to 2.5 s");
    });
    // Both option clicks were undone, so OK stores the 4 it was opened with, while the pause
    // change remains.
    const auto counted = panel.editRunParameters({{"runrepeatnum", 4}}, "t");
    EXPECT_EQ(counted->value("runrepeatnum").toLongLong(), 4);
    // A click on the counted option already chosen (once, or five runs) changes nothing.
    for (const qint64 stored : {0, 5}) {
        script<QVERunParamsEditor>([](QVERunParamsEditor &p) {
            const QVERepeat before = p.repeat();
            p.timesOption()->click();
            EXPECT_EQ(p.repeat(), before);
            EXPECT_FALSE(p.undoManager()->canUndo());
        });
        EXPECT_EQ(panel.editRunParameters({{"runrepeatnum", stored}}, "t")->value("runrepeatnum").toLongLong(), stored);
    }
    // This result dates from before the loop; later edits in the same shared panel must not alter
    // it.
    EXPECT_DOUBLE_EQ(counted->value("runrepeatpause").toDouble(), 2.5);

    // Cancel after changes answers nothing; the next editing starts with an empty history.
    script<QVERunParamsEditor>([](QVERunParamsEditor &p) {
        p.infiniteOption()->click();
        p.abortPanel();
    });
    EXPECT_FALSE(panel.editRunParameters({{"runrepeatnum", 3}}, "t"));
    script<QVERunParamsEditor>([](QVERunParamsEditor &p) { EXPECT_FALSE(p.undoManager()->canUndo()); });
    // An empty dictionary is valid input: OK still answers with a result, unlike Cancel.
    EXPECT_TRUE(panel.editRunParameters({}, "t"));
}

// A field that cannot take its text keeps the panel open with the alert.
TEST_F(RunPanelsTest, OKWithATextTheFieldRefusesKeepsThePanel)
{
    script<QVERunParamsEditor>([this](QVERunParamsEditor &p) {
        p.pauseField()->setText("soon");
        p.stopPanel();
        EXPECT_TRUE(p.isEdited());
        // Comparing the whole list also proves that the refused OK raised exactly one alert.
        EXPECT_EQ(m_host->alerts, QStringList {"The change cannot be made | A value is not valid."});
        // Without a valid text here, the OK that the runner presses next would meet "soon" again.
        p.pauseField()->setText("3");
    });
    const auto result = QVERunParamsEditor::sharedEditor().editRunParameters({{"runrepeatnum", 2}}, "t");
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(result->value("runrepeatpause").toDouble(), 3);
}

TEST_F(RunPanelsTest, TheResultPanelEditsBothDictionaries)
{
    auto &panel = QVERunResultParamsEditor::sharedEditor();
    script<QVERunResultParamsEditor>([](QVERunResultParamsEditor &p) {
        EXPECT_EQ(p.successButton()->currentData().toInt(), 3);
        // A code no item carries: no selection, and the code is kept.
        EXPECT_EQ(p.failingButton()->currentIndex(), -1);
        EXPECT_EQ(p.delayField()->text(), "2.5");
        // Selecting from code does not send the combo box's activated signal, so the change is
        // committed by the call below.
        p.successButton()->setCurrentIndex(p.successButton()->findData(5));
        p.modifySuccessType();
        EXPECT_EQ(p.undoManager()->undoActionName(), "Change Success to alert and stop");
        p.timesField()->setText("3");
    });
    const auto result = panel.editRunResultParameters(
        {{"runparams", QVariantMap {{"runrepeatnum", 0}, {"runrepeatpause", 1.0}}},
            {"resultparams", QVariantMap {{"resultsuccess", 3}, {"resultfailing", 9}, {"resultdelay", 2.5}}},
            {"ignored", 1}},
        "Step");
    ASSERT_TRUE(result);
    // The unknown top-level key is dropped. QMap keeps its keys sorted, which fixes the order
    // compared here.
    EXPECT_EQ(result->keys(), (QStringList {"resultparams", "runparams"}));
    EXPECT_EQ(result->value("runparams").toMap(), (QVariantMap {{"runrepeatnum", qint64(3)}, {"runrepeatpause", 1.0}}));
    // The failing code 9 comes back although no item could show it, so opening and OK do not lose
    // unknown codes.
    EXPECT_EQ(result->value("resultparams").toMap(),
        (QVariantMap {{"resultsuccess", qint64(5)}, {"resultfailing", qint64(9)}, {"resultdelay", 2.5}}));

    // Missing keys open as a single run, pause 0, codes 0, delay 0.
    script<QVERunResultParamsEditor>([](QVERunResultParamsEditor &p) {
        EXPECT_EQ(p.repeat(), (QVERepeat {0, 1}));
        EXPECT_EQ(p.successButton()->currentData().toInt(), 0);
        EXPECT_EQ(p.failingButton()->currentData().toInt(), 0);
        EXPECT_EQ(p.delayField()->text(), "0");
        EXPECT_FALSE(p.undoManager()->canUndo());
    });
    const auto empty = panel.editRunResultParameters({}, "Step");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value("resultparams").toMap().value("resultdelay").toDouble(), 0.0);
}
