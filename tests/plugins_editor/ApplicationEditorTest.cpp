// The application family: a new launch action, the switch view's enabling per model, an
// application chosen in the panel (stored as its program's name), a lost program found again by
// name, and dropped programs.
#include "PluginEditorFixture.h"

#include <ApplicationMenuButton.h>
#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <UndoManager.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

using namespace qova::test;

namespace {

const QString kApplication = QStringLiteral("ApplicationShortcut");

class ApplicationEditorTest : public PluginEditorTest
{
protected:
    /// An executable of that name in a folder of the test.
    QString program(const QString &folder, const QString &name)
    {
        const QString path = m_temp.path(folder + u'/' + name);
        // Creates the missing parent folders first, since QFile does not. A folder that is already
        // there is fine, so two programs can share one.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // A newly created file has no execute permission, so the owner's bit is set once the
        // content is written and the file closed.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

} // namespace

TEST_F(ApplicationEditorTest, ANewLaunchActionIsNotValidUntilAnApplicationIsChosen)
{
    const QString tool = program("bin", "qova-launch-tool");
    const auto action = newAction(kApplication, 1);
    // The whole map is compared, so a key added to or missing from a new action's data fails the
    // test, not only a wrong value.
    EXPECT_EQ(dataOf(action),
        QVariantMap({{"Action", 1}, {"AppPath", ""}, {"AppFSRef", QByteArray()}, {"HideOthers", false}}));
    EXPECT_FALSE(action->isValid());
    EXPECT_FALSE(action->imageValueWithSize(32).isNull());
    QVEActionEditor *editor = open(action);
    auto *button = control<ApplicationMenuButton>(editor, "Application");
    expectNamedControls(editor);
    saveScreenshot(editor, "application-launch");
    // The answers for the file panel, in order: the empty path stands for Cancel, the second is a
    // real choice. Two requests follow, one for each.
    m_prompts->files = {QString(), tool};
    Q_EMIT button->otherRequested();
    EXPECT_FALSE(undoOf(action)->canUndo()) << "Cancel makes no step";
    Q_EMIT button->otherRequested();
    endEvent();
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Application to qova-launch-tool");
    EXPECT_EQ(editor->possibleActionName(), "Open qova-launch-tool");
    click(control<QCheckBox>(editor, "Hide the others"));
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Hide Others");
    editor->okButton()->click();
    const QVariantMap data = dataOf(action);
    EXPECT_EQ(data.value("AppPath"), tool);
    // Path and reference have to belong together, so the expected reference is asked from the host
    // for the same path.
    EXPECT_EQ(data.value("AppFSRef").toByteArray(), QVAction::host()->FSRefForPath(tool));
    EXPECT_EQ(data.value("HideOthers"), true);
    EXPECT_TRUE(action->isValid());
}

TEST_F(ApplicationEditorTest, TheSwitchViewEnablesWhatTheModelUses)
{
    // Starts with a program name that is not to be found, so that the text on the button can come
    // only from the stored data.
    const auto action = storedAction(kApplication, {{"Action", 6}, {"AppName", "qova-none"}, {"HideOthers", false}});
    QVEActionEditor *editor = open(action);
    auto *models = control<QComboBox>(editor, "Action");
    auto *button = control<ApplicationMenuButton>(editor, "Application");
    auto *hide = control<QCheckBox>(editor, "Hide the others");
    EXPECT_EQ(button->text(), "qova-none") << "a name not found shows as stored";
    saveScreenshot(editor, "application-switch");
    // The model chosen in turn, then whether the application button and the check box are enabled.
    // Going back to an application in the last step shows that the stored name returns after two
    // models that hide it.
    const struct
    {
        const char *model;
        bool button;
        bool hide;
    } steps[] = {
        {"Switch to the File Manager", false, false},
        {"Switch to the Next Window", false, true},
        {"Switch to an Application", true, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.model);
        choose(models, s.model);
        EXPECT_EQ(button->isEnabled(), s.button);
        // The text goes with the enabling: empty for a model without an application, the stored
        // name otherwise.
        EXPECT_EQ(button->text().isEmpty(), !s.button);
        EXPECT_EQ(hide->isEnabled(), s.hide);
    }
    // Leaves the editor on a model that has no use for the name, for the check on the data after
    // OK.
    choose(models, "Switch to the Next Window");
    editor->okButton()->click();
    // The name stays in the data of a model that does not use it.
    EXPECT_EQ(dataOf(action), QVariantMap({{"Action", 21}, {"AppName", "qova-none"}, {"HideOthers", false}}));
}

// The launch view's pull-down lists the folders that enclose the application under it, nearest
// first, a repeated name made unique; one of them opens the panel there, and the program chosen
// in it is a step. The other views list no folders.
TEST_F(ApplicationEditorTest, TheLaunchViewListsTheApplicationsFoldersAndOneOpensThePanelThere)
{
    // The folder name "tools" occurs twice on purpose, to bring about the repeated title. The
    // second one must come out as "tools " with a space at its end.
    const QString tool = program("tools/bin/tools", "qova-folder-tool");
    const QString other = program("tools/bin/tools", "qova-other-tool");
    const auto action = storedAction(kApplication,
        {{"Action", 1}, {"AppPath", tool}, {"AppFSRef", QVAction::host()->FSRefForPath(tool)}, {"HideOthers", false}});
    QVEActionEditor *editor = open(action);
    auto *button = control<ApplicationMenuButton>(editor, "Application");
    const QStringList titles = button->folderTitles();
    ASSERT_GE(titles.size(), 3);
    EXPECT_EQ(titles.mid(0, 3), (QStringList {"tools", "bin", "tools "}));
    // A path such as /tmp/x/tools/bin/tools/app has six slashes and five folders below the root,
    // hence the count less one.
    EXPECT_EQ(titles.size(), QDir::cleanPath(tool).count(u'/') - 1) << "every folder but the root";
    QAction *nearest = nullptr;
    // Looks for "bin", one level above the program's own folder, so that opening the panel there
    // differs from opening it beside the program.
    for (QAction *item : button->menu()->actions()) {
        if (item->text() == "bin")
            nearest = item;
    }
    ASSERT_TRUE(nearest);
    // The panel's answer has to be in place before the item is triggered, because triggering opens
    // the panel.
    m_prompts->files = {other};
    nearest->trigger();
    endEvent();
    ASSERT_FALSE(m_prompts->directories.isEmpty());
    // The first path() gives tools/bin/tools, the second tools/bin, which is the folder the item
    // stands for.
    EXPECT_EQ(m_prompts->directories.last(), QFileInfo(QFileInfo(tool).path()).path());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Application to qova-other-tool");
    // The pull-down now shows the chosen program's folders.
    EXPECT_EQ(button->folderTitles().value(0), "tools");
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("AppPath"), other);

    // "sh" is a program the system has, so the empty list comes from the view and not from a name
    // that was not found.
    const auto named = storedAction(kApplication, {{"Action", 6}, {"AppName", "sh"}, {"HideOthers", false}});
    QVEActionEditor *switchEditor = open(named);
    EXPECT_TRUE(control<ApplicationMenuButton>(switchEditor, "Application")->folderTitles().isEmpty());
}

TEST_F(ApplicationEditorTest, AProgramLostFromItsPathIsFoundByNameAndStoredAtOk)
{
    const QString gone = program("old", "qova-moved-tool");
    // The reference has to be taken while the file exists. After the removal neither the path nor
    // the reference leads to it.
    const QByteArray reference = QVAction::host()->FSRefForPath(gone);
    QFile::remove(gone);
    // A new file with the same name in another folder, so the name is the only link left between
    // the two.
    const QString found = program("bin", "qova-moved-tool");
    // The new folder goes in front of the search path, ahead of any program of that name
    // elsewhere, and the old entries stay behind it.
    ScopedEnv path("PATH", (QFileInfo(found).path() + ":" + qEnvironmentVariable("PATH")).toUtf8());
    const auto action = storedAction(
        kApplication, {{"Action", 1}, {"AppPath", gone}, {"AppFSRef", reference}, {"HideOthers", false}});
    // Valid before the editor has been opened, although the stored path is stale. The stored path
    // and reference are checked after OK.
    EXPECT_TRUE(action->isValid());
    QVEActionEditor *editor = open(action);
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("AppPath"), found);
    EXPECT_EQ(dataOf(action).value("AppFSRef").toByteArray(), QVAction::host()->FSRefForPath(found));

    // Found nowhere: not valid, the reason names the stored path.
    const auto lost = storedAction(kApplication,
        {{"Action", 1}, {"AppPath", "/opt/qova-nowhere/tool"}, {"AppFSRef", QByteArray()}, {"HideOthers", false}});
    EXPECT_FALSE(lost->isValid());
    EXPECT_EQ(lost->notValidString(), "The application /opt/qova-nowhere/tool cannot be found.");
}

TEST_F(ApplicationEditorTest, DroppedProgramsOfferTheNamingModels)
{
    const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(kApplication);
    ASSERT_TRUE(cls);
    const QString first = program("drop", "qova-first");
    const QString second = program("drop", "qova-second");
    QMimeData programs;
    programs.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // The second item is the folder that holds the programs. One item that is not a program is
    // enough to empty the whole offer.
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(m_temp.path("drop"))});
    EXPECT_EQ(cls->modelsIDForPasteboard(&programs), QList<int>({1, 6, 10, 13, 16, 19}));
    EXPECT_TRUE(cls->modelsIDForPasteboard(&mixed).isEmpty());
    const QVariantList hide = cls->newDatasWithPasteboardForAction(&programs, 10);
    // One action per dropped program, in the order of the drop. The size is asserted before the
    // list is indexed.
    ASSERT_EQ(hide.size(), 2);
    // Hiding needs only the program's name, so the map has no path or reference. The launch model
    // below stores the full path instead.
    EXPECT_EQ(hide[0].toMap().value("actiondata").toMap(), QVariantMap({{"Action", 10}, {"AppName", "qova-first"}}));
    EXPECT_EQ(hide[1].toMap().value("actionname"), "Hide qova-second");
    const QVariantList launch = cls->newDatasWithPasteboardForAction(&programs, 1);
    ASSERT_EQ(launch.size(), 2);
    EXPECT_EQ(launch[0].toMap().value("actiondata").toMap().value("AppPath"), first);
}
