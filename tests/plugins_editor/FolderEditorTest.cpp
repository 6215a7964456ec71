// The folder and file-manager window families: the folder pull-down and chooser, the options and
// switches that take others with them in one step, missing keys, the unhandled model OK
// accepts, dropped folders, and the window rectangle with its custom switch.
#include "PluginEditorFixture.h"

#include <QVEPathPullDown.h>
#include <UndoManager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

#include "support/PrivateXServer.h"
#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <x11/X11StackedWindows.h>

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "support/ActiveWindow.h" // last: Xlib's macros

using namespace qova::test;

namespace {

// The first family takes a folder to list, the second a folder to open in a window. The drop test
// runs over both names.
const QString kFolder = QStringLiteral("FolderShortcut");
const QString kWindow = QStringLiteral("FinderWindowShortcut");

class FolderEditorTest : public PluginEditorTest
{
};

// Complete data for model 1, so a test can compare the whole map after OK. "FSRef" is asked from
// the host at the moment of the call, which is why the tests create the folder first. Calling it
// again for another path gives the expected data after a change of folder, with path and reference
// matching.
QVariantMap folderData(const QString &path)
{
    return {{"Action", 1}, {"Path", path}, {"FSRef", QVAction::host()->FSRefForPath(path)}, {"Depth", 2},
        {"DisplayIcon", true}, {"GIcons", true}, {"ShowDocument", true}, {"ShowApplication", true},
        {"ShowFolder", true}, {"ShowPackageContent", true}, {"ShowInvisible", false}, {"DisplayExtension", true},
        {"FolderOpen", true}};
}

// Compares the whole item text, so "Choose…" must be written with the single ellipsis character. A
// miss records a test failure and returns null.
QAction *pullDownItem(QVEPathPullDown *pullDown, const QString &title)
{
    for (QAction *item : pullDown->pullDownMenu()->actions()) {
        if (item->text() == title)
            return item;
    }
    ADD_FAILURE() << "no item " << qPrintable(title);
    return nullptr;
}

// QSpinBox::setValue() does not emit editingFinished, which Qt sends on Return or loss of focus.
// The signal is emitted by hand so that the value arrives as a finished entry.
void typeNumber(QSpinBox *field, int value)
{
    field->setFocus();
    field->setValue(value);
    Q_EMIT field->editingFinished();
}

} // namespace

TEST_F(FolderEditorTest, OptionsStepWithWhatTheyTakeAlongAndTheFolderIsChosen)
{
    const QString folder = m_temp.path("A/B/C");
    const QString other = m_temp.path("Other");
    // Both folders must exist before folderData() takes their references.
    QDir().mkpath(folder);
    QDir().mkpath(other);
    const auto action = storedAction(kFolder, folderData(folder), "C");
    EXPECT_TRUE(action->isValid());
    QVEActionEditor *editor = open(action);
    auto *pullDown = control<QVEPathPullDown>(editor, "Folder");
    EXPECT_EQ(pullDown->title(), "C");
    // The list climbs from the parent upwards: for A/B/C the title is C, followed by B and A. The
    // rest is cut off because it depends on where the temporary directory lies.
    EXPECT_EQ(pullDown->folderTitles().mid(0, 2), QStringList({"B", "A"}));
    EXPECT_NE(editor->findChild<QLabel *>("EngineNote"), nullptr);
    expectNamedControls(editor);
    saveScreenshot(editor, "folder");

    auto *icons = control<QCheckBox>(editor, "Show icons");
    auto *generic = control<QCheckBox>(editor, "Generic icons");
    auto *folders = control<QCheckBox>(editor, "Folders");
    // From here on this local name hides the fixture's open(), so no further editor can be opened
    // by that call in this test.
    auto *open = control<QCheckBox>(editor, "Folders open their window");
    // Both options are stored as on. Switching icons off must also clear and disable the generic
    // icons, under a single undo title.
    click(icons);
    EXPECT_FALSE(generic->isChecked());
    EXPECT_FALSE(generic->isEnabled());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Hide Icons");
    ASSERT_TRUE(undoOf(action)->undo());
    // One undo restores both.
    EXPECT_TRUE(icons->isChecked());
    EXPECT_TRUE(generic->isChecked());
    EXPECT_TRUE(generic->isEnabled());
    // Folders off disables the open-folder option and keeps its state; it has its own step.
    click(folders);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(open->isChecked());
    // Folders goes back on first, because a disabled check box takes no clicks. This also returns
    // "ShowFolder" to true, as the data expected at the end needs.
    click(folders);
    click(open);
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Do Not Open Folders");

    // The same depth again makes no step; an undone depth is selected.
    auto *depth = control<QSpinBox>(editor, "Menu depth");
    // The stored depth is already 2, so the latest undo title must still be the one from the click
    // before.
    typeNumber(depth, 2);
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Do Not Open Folders");
    typeNumber(depth, 4);
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Depth to 4");
    EXPECT_EQ(editor->possibleActionName(), "C") << "the depth proposes no name";

    // A chosen folder is a step and names the action; Cancel is none.
    m_prompts->files = {QString(), other};
    pullDownItem(pullDown, "Choose…")->trigger();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Depth to 4");
    pullDownItem(pullDown, "Choose…")->trigger();
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Folder to Other");
    EXPECT_EQ(editor->possibleActionName(), "Other");
    EXPECT_EQ(pullDown->title(), "Other");
    editor->okButton()->click();
    // Starts from the data of the new folder, so both "Path" and "FSRef" must have followed the
    // choice. The icon options were undone and the folders switch was clicked twice, which leaves
    // depth and folder opening as the differences.
    QVariantMap expected = folderData(other);
    // QMap::insert() with a map overwrites keys that are already there, so the 2 from folderData()
    // becomes 4.
    expected.insert({{"Depth", 4}, {"FolderOpen", false}});
    EXPECT_EQ(dataOf(action), expected);
    EXPECT_EQ(action->nameValue(), "Other");
}

TEST_F(FolderEditorTest, MissingKeysReadTheirDefaultsAndUnhandledModelsAreAccepted)
{
    // Model 2 without its keys: the options that default on show on, "Depth" 0.
    const auto selection = storedAction(kFolder, {{"Action", 2}});
    QVEActionEditor *editor = open(selection);
    EXPECT_TRUE(control<QCheckBox>(editor, "Show icons")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(editor, "Name extensions")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(editor, "Contents of packages")->isChecked());
    EXPECT_EQ(control<QSpinBox>(editor, "Menu depth")->value(), 0);
    editor->cancelButton()->click();
    // The defaults shown in the view are not written into the data by opening and cancelling; the
    // missing keys stay missing.
    EXPECT_EQ(dataOf(selection), QVariantMap({{"Action", 2}}));

    // A model the family does not handle: no view, OK closes the window with the data and the
    // new name.
    const QVariantMap unknown {{"Action", 7}, {"Path", "/somewhere"}, {"Depth", 3.5}};
    const auto odd = storedAction(kFolder, unknown, "Odd");
    editor = open(odd);
    ASSERT_NE(editor, nullptr);
    // Stands for a new name entered in the window. It must be stored although no view exists for
    // the model.
    editor->setPossibleActionName("Renamed");
    editor->okButton()->click();
    EXPECT_EQ(odd->editor(), nullptr);
    // The depth of 3.5 shows that nothing is converted on the way: it comes back as the real
    // number that was read.
    EXPECT_EQ(dataOf(odd), unknown);
    EXPECT_EQ(odd->nameValue(), "Renamed");
}

TEST_F(FolderEditorTest, AFolderLostEverywhereIsNotValidAndKeepsItsReference)
{
    const QString folder = m_temp.path("Gone");
    QDir().mkpath(folder);
    // Taken while the folder still exists, so that the reference belongs to a real folder.
    // Removing the folder afterwards leaves neither the path nor the reference leading anywhere.
    QVariantMap data = folderData(folder);
    const QByteArray reference = data.value("FSRef").toByteArray();
    QDir(folder).removeRecursively();
    const auto action = storedAction(kFolder, data);
    EXPECT_FALSE(action->isValid());
    EXPECT_EQ(action->notValidString(), QStringLiteral("The folder %1 cannot be found.").arg(folder));
    // The failed search must not clear or replace the stored reference.
    EXPECT_EQ(dataOf(action).value("FSRef").toByteArray(), reference);
    QVEActionEditor *editor = open(action);
    auto *pullDown = control<QVEPathPullDown>(editor, "Folder");
    EXPECT_EQ(pullDown->title(), "Gone");
    // The title can still be read from the last part of the path, but a folder that is not there
    // has no parents listed.
    EXPECT_TRUE(pullDown->folderTitles().isEmpty());
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Path"), folder);
}

TEST_F(FolderEditorTest, DroppedFoldersMakeOneActionEach)
{
    const QString a = m_temp.path("drop/Alpha");
    const QString b = m_temp.path("drop/Beta");
    const QString file = m_temp.path("drop/file.txt");
    QDir().mkpath(a);
    QDir().mkpath(b);
    QFile f(file);
    // The file has to exist on disk so that the mixed drop holds a real file beside a real folder.
    // Its directory was made by the mkpath calls above.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString &family : {kFolder, kWindow}) {
        SCOPED_TRACE(family.toStdString());
        const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(family);
        ASSERT_TRUE(cls);
        QMimeData folders;
        folders.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QMimeData mixed;
        mixed.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(file)});
        // Two folders still give the model list {1} once; the number of actions is decided later,
        // when the data is made.
        EXPECT_EQ(cls->modelsIDForPasteboard(&folders), QList<int>({1}));
        // One plain file refuses the whole drop; the folder next to it is not picked out.
        EXPECT_TRUE(cls->modelsIDForPasteboard(&mixed).isEmpty());
        const QVariantList made = cls->newDatasWithPasteboardForAction(&folders, 1);
        // An ASSERT, because the reads of made[0] and made[1] below need both entries.
        ASSERT_EQ(made.size(), 2);
        // The action's own data sits one level down, under "actiondata". The results follow the
        // order of the dropped URLs.
        EXPECT_EQ(made[0].toMap().value("actiondata").toMap().value("Path"), a);
        EXPECT_EQ(made[1].toMap().value("actiondata").toMap().value("Path"), b);
        EXPECT_FALSE(made[1].toMap().value("actiondata").toMap().value("FSRef").toByteArray().isEmpty());
    }
}

TEST_F(FolderEditorTest, TheWindowRectangleFollowsItsSwitchAndTheFields)
{
    // No display to ask: switching the rectangle on takes the fallback.
    ScopedEnv display("DISPLAY", ":97531");
    const auto action = newAction(kWindow, 1);
    // A rectangle of four zeros is the stored form of "no rectangle". That is why the switch
    // starts off and the fields start blank below.
    EXPECT_EQ(dataOf(action),
        QVariantMap({{"Action", 1}, {"Path", ""}, {"FSRef", QByteArray()}, {"NewWindow", false}, {"CloseAll", false},
            {"ViewType", 3}, {"WindowRect", "{{0, 0}, {0, 0}}"}}));
    QVEActionEditor *editor = open(action);
    auto *custom = control<QCheckBox>(editor, "Place the window");
    // The order left, top, width, height is relied on by the index accesses and by the joined
    // text: fields[2] is the width.
    QLineEdit *fields[] = {control<QLineEdit>(editor, "Left"), control<QLineEdit>(editor, "Top"),
        control<QLineEdit>(editor, "Width"), control<QLineEdit>(editor, "Height")};
    // Joins the four texts with commas, so one comparison covers them all: "20,20,400,300" when
    // filled, ",,," when all are blank.
    auto numbers = [&] {
        QStringList texts;
        for (QLineEdit *field : fields)
            texts << field->text();
        return texts.join(u',');
    };
    EXPECT_FALSE(custom->isChecked());
    EXPECT_FALSE(fields[0]->isEnabled());
    EXPECT_EQ(numbers(), ",,,");
    expectNamedControls(editor);
    saveScreenshot(editor, "finderwindow");

    click(custom);
    EXPECT_EQ(numbers(), "20,20,400,300");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Window to 20, 20, 400 × 300");
    // The width changes from 400 to 640 before the switch goes off. The undo below can then tell a
    // restored rectangle, 640 wide, from a fresh fallback, 400 wide.
    type(fields[2], "640");
    click(custom);
    EXPECT_EQ(numbers(), ",,,");
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_TRUE(custom->isChecked());
    EXPECT_EQ(numbers(), "20,20,640,300");
    // All four at 0 is no rectangle.
    for (QLineEdit *field : fields)
        type(field, "0");
    // The fields are zeroed one after another, starting with 0, 20, 640, 300. With the last of
    // them the rectangle equals the stored form of none, so the switch must go off by itself.
    EXPECT_FALSE(custom->isChecked());

    // New window off takes close-all off, one undo brings both back.
    auto *newWindow = control<QCheckBox>(editor, "Open a new window");
    auto *closeAll = control<QCheckBox>(editor, "Close the other windows");
    EXPECT_FALSE(closeAll->isEnabled());
    // The order matters: a new window must be on before close-all is enabled and can be clicked.
    // The second click on the new window switch is the one that takes close-all with it.
    click(newWindow);
    click(closeAll);
    click(newWindow);
    EXPECT_FALSE(closeAll->isChecked());
    EXPECT_FALSE(closeAll->isEnabled());
    // Leaves both switches on, which the data checked after OK depends on.
    ASSERT_TRUE(undoOf(action)->undo());
    EXPECT_TRUE(newWindow->isChecked());
    EXPECT_TRUE(closeAll->isChecked());

    // The view shown again makes no step.
    auto *view = control<QComboBox>(editor, "View");
    // Earlier steps are on the stack, so canUndo() would prove nothing here. An unchanged title
    // shows that no step was added.
    const QString before = undoOf(action)->undoMenuItemTitle();
    choose(view, view->currentText());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), before);
    choose(view, "List");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Show as List");

    // Numbers typed but not yet left count at OK.
    click(custom);
    // setText() emits no editingFinished, so OK has to collect the 15 itself. The other numbers
    // are the fallback again, not the earlier 640, since the rectangle had been zeroed before the
    // switch went back on.
    fields[0]->setText("15");
    editor->okButton()->click();
    const QVariantMap data = dataOf(action);
    EXPECT_EQ(data.value("WindowRect"), "{{15, 20}, {400, 300}}");
    EXPECT_EQ(data.value("NewWindow"), true);
    EXPECT_EQ(data.value("CloseAll"), true);
    EXPECT_EQ(data.value("ViewType"), 2);
}

TEST_F(FolderEditorTest, TheRectangleIsTheUppermostFileManagerWindows)
{
    PrivateXServer &x = PrivateXServer::shared();
    ASSERT_TRUE(x.start()) << qPrintable(x.error());
    // Must be set before openbox and the xmessage windows start, because child processes inherit
    // the environment and would otherwise go to another display.
    ScopedEnv display("DISPLAY", x.display().toUtf8());
    QProcess openbox;
    openbox.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(openbox.waitForStarted(10000));
    // A window mapped while openbox is still starting may never be managed.
    ASSERT_TRUE(qova::test::windowManagerManagesWindows()) << "openbox does not manage windows";
    // Two windows of the file manager's class, the second above the first, and another
    // program's window above both.
    QList<QProcess *> windows;
    // Starts xmessage under the given name, which is how topWindowOfClasses() comes to find it as
    // a file manager window. The process goes into the list so that the guard below can end and
    // delete it.
    auto window = [&](const QString &name, const QString &geometry) {
        auto *process = new QProcess;
        process->start("xmessage", {"-name", name, "-geometry", geometry, name});
        EXPECT_TRUE(process->waitForStarted(10000));
        windows << process;
    };
    // A failed ASSERT returns from the test at once, so the clean-up is tied to the scope. The
    // guard is declared after the list and openbox and therefore runs before either is destroyed.
    const auto cleanup = qScopeGuard([&] {
        for (QProcess *process : std::as_const(windows)) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        openbox.kill();
        openbox.waitForFinished(5000);
    });
    window("Thunar", "320x210+40+50");
    // The first window must be up before the second starts, or their stacking order would be open.
    // While none is found, value_or() gives an empty rectangle of width 0 and the wait goes on.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return qova::topWindowOfClasses({"Thunar"}).value_or(QRect()).width() == 320; }, 20000));
    window("Thunar", "360x240+200+220");
    window("xclock", "200x200+10+10");
    // The widths tell the two windows apart: 320 is the lower one and 360 the upper one.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return qova::topWindowOfClasses({"Thunar"}).value_or(QRect()).width() == 360; }, 20000));

    const auto action = newAction(kWindow, 2);
    QVEActionEditor *editor = open(action);
    click(control<QCheckBox>(editor, "Place the window"));
    // The position is read back rather than taken from the geometry string, since a window manager
    // may move a window or add a frame. The size is expected as requested, 360 by 240. The wait
    // above has already seen a window, so the optional holds a value.
    const QRect upper = *qova::topWindowOfClasses({"Thunar"});
    EXPECT_EQ(control<QLineEdit>(editor, "Width")->text(), "360");
    EXPECT_EQ(control<QLineEdit>(editor, "Height")->text(), "240");
    EXPECT_EQ(control<QLineEdit>(editor, "Left")->text(), QString::number(upper.x()));
    EXPECT_EQ(control<QLineEdit>(editor, "Top")->text(), QString::number(upper.y()));
    editor->okButton()->click();
    EXPECT_EQ(
        dataOf(action).value("WindowRect"), QStringLiteral("{{%1, %2}, {360, 240}}").arg(upper.x()).arg(upper.y()));
}
