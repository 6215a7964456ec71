// The command family's views: the text and its terminal switch, the file chosen in the path
// pull-down (every choice a step, its reference made at OK), validity, and what the pasteboard
// offers.
#include "PluginEditorFixture.h"

#include <ClassRegistry.h>
#include <QVActionClass.h>
#include <QVEPathPullDown.h>
#include <UndoManager.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

using namespace qova::test;

namespace {

const QString kCommand = QStringLiteral("CommandShortcut");

// Creates the parent folders as needed and closes the file on return. ASSERT_TRUE requires a
// function that returns void, and on failure it leaves this helper only, not the test that called
// it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Finds an item by its exact title, the "…" of "Choose…" included. The failure is recorded with
// ADD_FAILURE because a function that returns a value cannot use ASSERT.
QAction *ownerItem(QVEPathPullDown *pullDown, const QString &title)
{
    for (QAction *item : pullDown->pullDownMenu()->actions()) {
        if (item->text() == title)
            return item;
    }
    ADD_FAILURE() << "no item " << qPrintable(title);
    return nullptr;
}

class CommandEditorTest : public PluginEditorTest
{
};

} // namespace

TEST_F(CommandEditorTest, TheTextAndTheTerminalSwitchReachTheDataAtOk)
{
    // "Extra" is a key the editor has no control for. It must still be there after OK.
    const auto action
        = storedAction(kCommand, {{"Action", 1}, {"Source", "ls"}, {"InTerminal", false}, {"Extra", 3}}, "List");
    QVEActionEditor *editor = open(action);
    auto *source = control<QPlainTextEdit>(editor, "Command");
    EXPECT_EQ(source->toPlainText(), "ls");
    EXPECT_EQ(editor->findChild<QLabel *>("EngineNote"), nullptr) << "the engine runs commands";
    expectNamedControls(editor);
    saveScreenshot(editor, "command-text");
    source->setPlainText("date > /tmp/x");
    // Being typed, not committed: the edited data has it, the stored data not.
    EXPECT_EQ(action->editedDataValue()->value("Source"), "date > /tmp/x");
    auto *terminal = control<QCheckBox>(editor, "Run in a terminal window");
    click(terminal);
    EXPECT_TRUE(terminal->isChecked());
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Run in Terminal");
    // The switch starts off, so the first click turned it on. Undo and redo have to move the check
    // box as well as the data.
    undoOf(action)->undo();
    EXPECT_FALSE(terminal->isChecked());
    EXPECT_EQ(undoOf(action)->redoMenuItemTitle(), "Redo Run in Terminal");
    undoOf(action)->redo();
    // Redo left the switch on, so this click turns it off and the step gets the other title. The
    // next click turns it on again, which is why the data ends with InTerminal true.
    click(terminal);
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Run in Background");
    click(terminal);
    editor->okButton()->click();
    EXPECT_EQ(
        dataOf(action), (QVariantMap {{"Action", 1}, {"Source", "date > /tmp/x"}, {"InTerminal", true}, {"Extra", 3}}));
    // An action that came with a name of its own keeps it, although its command has changed.
    EXPECT_EQ(action->nameValue(), "List");
}

TEST_F(CommandEditorTest, AChosenFileIsStoredWithItsReference)
{
    const QString first = m_temp.path("scripts/Work/backup.sh");
    const QString second = m_temp.path("scripts/clean.txt");
    writeFile(first, "echo one\n");
    writeFile(second, "echo two\n");
    const auto action = newAction(kCommand, 2);
    EXPECT_FALSE(action->isValid());
    QVEActionEditor *editor = open(action);
    auto *pullDown = control<QVEPathPullDown>(editor, "Command file");
    // Two answers with the same file, one for each of the two "Choose…" below.
    m_prompts->files = {first, first};
    ownerItem(pullDown, "Choose…")->trigger();
    endEvent();
    EXPECT_EQ(pullDown->title(), "backup.sh");
    // Titles run from the nearest folder outwards, so the first is the one that holds the script.
    EXPECT_EQ(pullDown->folderTitles().value(0), "Work");
    EXPECT_EQ(undoOf(action)->undoMenuItemTitle(), "Undo Change Command File to backup.sh");
    // The unnamed new action takes its name from the file, without the extension.
    EXPECT_EQ(editor->nameField()->text(), "Command backup");
    // The same file again is a step of its own.
    ownerItem(pullDown, "Choose…")->trigger();
    endEvent();
    // Two steps are on the stack. The first undo goes from backup.sh to the same backup.sh, so the
    // title does not change; the second goes back to no file. The redo then restores the first
    // choice, and OK stores that.
    undoOf(action)->undo();
    EXPECT_EQ(pullDown->title(), "backup.sh");
    undoOf(action)->undo();
    EXPECT_EQ(pullDown->title(), "");
    undoOf(action)->redo();
    editor->okButton()->click();
    const QVariantMap data = dataOf(action);
    EXPECT_EQ(data.value("Path"), first);
    // The reference is compared with one made now for the same path, while the file is still in
    // place.
    EXPECT_EQ(data.value("FSRef").toByteArray(), QVAction::host()->FSRefForPath(first));
    EXPECT_TRUE(action->isValid());

    // Renamed: found through its reference, and OK stores where it is now.
    const QString moved = m_temp.path("scripts/Work/moved.sh");
    // The stored path now leads nowhere, so only the reference can still find the file. Opening
    // shows the new name, but the stored path is checked only after OK.
    ASSERT_TRUE(QFile::rename(first, moved));
    EXPECT_TRUE(action->isValid());
    editor = open(action);
    EXPECT_EQ(control<QVEPathPullDown>(editor, "Command file")->title(), "moved.sh");
    editor->okButton()->click();
    EXPECT_EQ(dataOf(action).value("Path"), moved);
    // Gone: not valid, with the path in the reason.
    QFile::remove(moved);
    // With the file deleted, the reference finds nothing either.
    EXPECT_FALSE(action->isValid());
    EXPECT_TRUE(action->notValidString().contains("moved.sh")) << qPrintable(action->notValidString());
}

TEST_F(CommandEditorTest, ThePasteboardOffersTextAndTextFiles)
{
    const QString text = m_temp.path("drop/run.sh");
    const QString other = m_temp.path("drop/notes.txt");
    const QString image = m_temp.path("drop/picture.png");
    writeFile(text, "echo dropped\n");
    writeFile(other, "uptime\n");
    // The signature and first bytes of a PNG file. The length, 8 + 4 + 4 = 16, is given because
    // the zero bytes would otherwise end the data early.
    writeFile(image, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // Makes a drop of local files. The caller owns the result, so a temporary one lasts just to
    // the end of the statement that uses it.
    auto files = [](const QStringList &paths) {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return std::unique_ptr<QMimeData>(data);
    };
    auto string = std::make_unique<QMimeData>();
    string->setText("make all");
    const auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(kCommand);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->modelsIDForPasteboard(string.get()), (QList<int> {1}));
    // Text files can become either the command's text, model 1, or a command file, model 2. A
    // plain string offers only the first.
    EXPECT_EQ(cls->modelsIDForPasteboard(files({text, other}).get()), (QList<int> {1, 2}));
    // One file that is not text is enough to empty the offer for the whole drop.
    EXPECT_TRUE(cls->modelsIDForPasteboard(files({text, image}).get()).isEmpty());
    EXPECT_TRUE(cls->modelsIDForPasteboard(std::make_unique<QMimeData>().get()).isEmpty());

    const QVariantList fromString = cls->newDatasWithPasteboardForAction(string.get(), 1);
    ASSERT_EQ(fromString.size(), 1);
    EXPECT_EQ(fromString.at(0).toMap().value("actiondata").toMap().value("Source"), "make all");
    // Held in a variable because both models below read the same drop.
    const auto dropped = files({text, other});
    const QVariantList asText = cls->newDatasWithPasteboardForAction(dropped.get(), 1);
    ASSERT_EQ(asText.size(), 2);
    // The text is the file's content as it stands, with its final line break.
    EXPECT_EQ(asText.at(1).toMap().value("actiondata").toMap().value("Source"), "uptime\n");
    const QVariantList asFiles = cls->newDatasWithPasteboardForAction(dropped.get(), 2);
    ASSERT_EQ(asFiles.size(), 2);
    EXPECT_EQ(asFiles.at(0).toMap().value("actiondata").toMap().value("Path"), text);
    // The name is made from the file's name without its extension: run.sh gives "Command run".
    EXPECT_EQ(asFiles.at(0).toMap().value("actionname"), "Command run");
}
