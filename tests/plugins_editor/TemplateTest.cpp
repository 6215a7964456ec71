// What the families share: the path pull-down, the three forms of file references, text files
// by their type, and the list of families by name.
#include "PluginEditorFixture.h"

#include <FileKinds.h>
#include <QVEModelsManager.h>
#include <QVEPathPullDown.h>
#include <QVFileReference.h>
#include <support/TempDir.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

using namespace qova::test;

namespace {

// Makes the parent folders as needed and replaces an existing file. A failed ASSERT here leaves
// only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &content = "echo hi\n")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class TemplateTest : public PluginEditorTest
{
};

} // namespace

TEST_F(TemplateTest, PathPullDownListsEnclosingFoldersNearestFirstWithUniqueTitles)
{
    // /…/A/Work/B/Work/C/notes.txt: the farther "Work" gets a trailing space; the root never shows.
    const QString root = m_temp.path("pull");
    const QString file = root + "/A/Work/B/Work/C/notes.txt";
    writeFile(file);
    QVEPathPullDown pullDown;
    QAction *choose = pullDown.addOwnerItem("Choose…");
    pullDown.setPath(file);
    EXPECT_EQ(pullDown.title(), "notes.txt");
    EXPECT_EQ(pullDown.text(), "notes.txt");
    QStringList expected {"C", "Work", "B", "Work ", "A"};
    const QStringList titles = pullDown.folderTitles();
    // The folders above the test's own root follow these five, so only the front of the list has a
    // known content; the size check guards the comparison.
    ASSERT_GE(titles.size(), expected.size());
    EXPECT_EQ(titles.mid(0, 5), expected);
    // One slash means a path such as /tmp, a direct child of the root.
    EXPECT_EQ(pullDown.folderPaths().constLast().count(u'/'), 1) << "the last folder lies in the root";
    EXPECT_FALSE(pullDown.folderPaths().contains("/"));
    // The owner's items stay after the folders, and a second path replaces the folders.
    writeFile(root + "/A/Work/x.txt");
    // Only one "Work" of the fixture encloses this file, so its title carries no added space.
    pullDown.setPath(root + "/A/Work/x.txt");
    EXPECT_EQ(pullDown.pullDownMenu()->actions().constLast(), choose);
    EXPECT_EQ(pullDown.folderTitles().mid(0, 2), (QStringList {"Work", "A"}));
    // Nothing there: its name with the unknown icon and no folders.
    pullDown.setPath(root + "/gone/lost.txt");
    EXPECT_EQ(pullDown.title(), "lost.txt");
    EXPECT_TRUE(pullDown.folderTitles().isEmpty());
    pullDown.setPath(QString());
    EXPECT_EQ(pullDown.title(), "");
}

TEST_F(TemplateTest, FileReferencesFollowTheItemByForm)
{
    using Form = QVFileReference::Form;
    const QString dir = m_temp.path("refs");
    const QString path = dir + "/script.sh";
    const QString renamed = dir + "/renamed.sh";
    struct Case
    {
        const char *name;
        Form form;
        std::function<void()> change;
        QString best;
        // What should become of "FSRef" in the data: the same bytes, a new reference to the file
        // now at the path, or an empty byte array.
        enum { Kept, Rebuilt, Empty } reference;
    };
    const QList<Case> cases {
        {"renamed file", Form::File, [&] { QFile::rename(path, renamed); }, renamed, Case::Kept},
        {"new file at the old path", Form::File,
            [&] {
                // The old file lives on under its new name, so the reference could still lead to
                // it; the case expects the file at the stored path to win.
                QFile::rename(path, renamed);
                writeFile(path, "other");
            },
            path, Case::Rebuilt},
        {"both gone, file", Form::File, [&] { QFile::remove(path); }, path, Case::Empty},
        {"both gone, folder form keeps its reference", Form::Folder, [&] { QFile::remove(path); }, path, Case::Kept},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, and a renamed.sh left by the one before would stand in the
        // way of the next rename.
        QDir(dir).removeRecursively();
        writeFile(path);
        const QByteArray reference = QVAction::host()->FSRefForPath(path);
        ASSERT_FALSE(reference.isEmpty());
        QVariantMap data {{"Path", path}, {"FSRef", reference}};
        QVFileReference file(c.form, "Path", "FSRef");
        // Read while the file is still in place; the change comes after, and bestPath has to
        // notice it.
        file.read(data);
        c.change();
        // bestPath may rewrite the reference inside data, which the switch below checks.
        EXPECT_EQ(file.bestPath(data), c.best);
        // The stored path only changes at a commit.
        EXPECT_EQ(data.value("Path"), path);
        switch (c.reference) {
        case Case::Kept:
            EXPECT_EQ(data.value("FSRef").toByteArray(), reference);
            break;
        case Case::Rebuilt:
            EXPECT_EQ(data.value("FSRef").toByteArray(), QVAction::host()->FSRefForPath(path));
            EXPECT_NE(data.value("FSRef").toByteArray(), reference);
            break;
        case Case::Empty:
            EXPECT_TRUE(data.value("FSRef").toByteArray().isEmpty());
            // A missing key would also convert to empty bytes, so the type shows that an empty
            // value was really stored.
            EXPECT_EQ(data.value("FSRef").typeId(), QMetaType::QByteArray);
            break;
        }
    }
}

TEST_F(TemplateTest, AnApplicationLostFromItsPathIsFoundByName)
{
    const QString bin = m_temp.path("bin");
    writeFile(bin + "/qova-test-tool", "#!/bin/sh\n");
    QFile::setPermissions(bin + "/qova-test-tool", QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // The folder goes in front of the existing PATH, so a tool of the same name elsewhere does not
    // come first.
    ScopedEnv path("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8());
    // With nothing at the path and an empty reference, only the file name qova-test-tool is left
    // to search by.
    QVariantMap data {{"AppPath", "/opt/gone/qova-test-tool"}, {"AppFSRef", QByteArray()}};
    QVFileReference app(QVFileReference::Form::Application, "AppPath", "AppFSRef");
    app.read(data);
    EXPECT_EQ(app.bestPath(data), bin + "/qova-test-tool");
    EXPECT_EQ(data.value("AppPath"), "/opt/gone/qova-test-tool");
    EXPECT_EQ(data.value("AppFSRef").toByteArray(), QVAction::host()->FSRefForPath(bin + "/qova-test-tool"));
    // Nothing of that name: the stored path, the reference unchanged.
    QVariantMap none {{"AppPath", "/opt/gone/qova-no-such-tool"}, {"AppFSRef", QByteArray("x")}};
    QVFileReference lost(QVFileReference::Form::Application, "AppPath", "AppFSRef");
    lost.read(none);
    EXPECT_EQ(lost.bestPath(none), "/opt/gone/qova-no-such-tool");
    // The reference was not empty at the start, which lets this check tell "left alone" from
    // "cleared".
    EXPECT_EQ(none.value("AppFSRef").toByteArray(), QByteArray("x"));
}

TEST_F(TemplateTest, TextFilesAreKnownByTheirTypeToo)
{
    const QString dir = m_temp.path("texts");
    writeFile(dir + "/backup.sh", "#!/bin/sh\necho hi\n");
    // No extension, so the name alone cannot tell that this is text.
    writeFile(dir + "/notes", "plain words\n");
    // The length is given because the bytes contain zeros: taken as a C string they would end
    // after the first 8 of 16.
    writeFile(dir + "/picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_TRUE(qova::FileKinds::isTextFileAtPath(dir + "/backup.sh"));
    EXPECT_TRUE(qova::FileKinds::isTextFileAtPath(dir + "/notes"));
    EXPECT_FALSE(qova::FileKinds::isTextFileAtPath(dir + "/picture.png"));
    EXPECT_FALSE(qova::FileKinds::isTextFileAtPath(dir));
    const QStringList globs = qova::FileKinds::textFileGlobs();
    EXPECT_TRUE(globs.contains("*.txt"));
    EXPECT_TRUE(globs.contains("*.sh"));
    EXPECT_FALSE(globs.contains("*.png"));
}

TEST_F(TemplateTest, TheNewActionMenuListsTheFamiliesByName)
{
    QStringList titles;
    QList<int> families;
    for (const QVariant &entry : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        titles << entry.toMap().value("title").toString();
        families << entry.toMap().value("familyID").toInt();
    }
    // Sorts a copy without regard to case, so the expected order follows from the titles
    // themselves and needs no fixed list of families.
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(titles, sorted);
    // Both lists share their indexes. A missing family gives index -1, for which value() returns
    // an empty string, so the test fails without reading out of range.
    EXPECT_EQ(titles.value(families.indexOf(1009)), "Pauses and Messages");
    EXPECT_EQ(titles.value(families.indexOf(1010)), "Commands");
}
