/*
 * Checks how paths are sorted into folders, applications, files, links and missing items, how a
 * stored reference leads back to an item, and which names count as text files. The fixture builds
 * a small tree with real permissions and links, so the answers come from the file system. The
 * tests on references change that tree step by step, and the later steps rely on the earlier ones.
 */
#include "FileKinds.h"
#include "QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using qova::FileKinds;
using qova::test::TempDir;

namespace {

class FileKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.path("folder"));
        const QString tool = dir.writeFile("tool", "#!/bin/sh\nexit 0\n");
        // Gives the owner the right to execute, so the script can be launched as a program.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dir.writeFile("notes.txt", "hello\n");
        // The comment line before the group header checks that the header need not come first.
        dir.writeFile("editor.desktop", "# comment\n[Desktop Entry]\nName=Editor\nType=Application\nExec=editor\n");
        dir.writeFile("site.desktop", "[Desktop Entry]\nName=Site\nType=Link\nURL=https://example.org\n");
        // Type stands in the second group here, so it must not count for the Desktop Entry group,
        // and the expected kind is a plain file.
        dir.writeFile("other-group.desktop", "[Desktop Entry]\nName=X\n[Desktop Action New]\nType=Application\n");
        QFile::link(dir.path("folder"), dir.path("folder-link"));
        QFile::link(dir.path("tool"), dir.path("tool-link"));
        // A symbolic link can be made to a target that does not exist, which gives the broken
        // link.
        QFile::link(dir.path("nowhere"), dir.path("broken-link"));
    }

    TempDir dir;
};

TEST_F(FileKindsTest, KindsOfPathsAndTheirTargets)
{
    // The target of a link is expected fully resolved, so the expected value is made canonical
    // too, in case the temporary folder is itself reached through a link.
    const QString folder = QFileInfo(dir.path("folder")).canonicalFilePath();
    // The first type is that of the path as given, the second that of what it leads to. They
    // differ for folder-link, which is a symbolic link whose target is a folder.
    struct Case
    {
        const char *path;
        int type;
        int targetType;
        QString targetPath; // empty: the path itself
    };
    const Case cases[] = {
        {"folder", FileKinds::Folder, FileKinds::Folder, {}},
        {"folder/", FileKinds::Folder, FileKinds::Folder, {}},
        {"tool", FileKinds::Application, FileKinds::Application, {}},
        {"notes.txt", FileKinds::File, FileKinds::File, {}},
        {"notes.txt/", FileKinds::File, FileKinds::File, {}},
        {"editor.desktop", FileKinds::Application, FileKinds::Application, {}},
        {"site.desktop", FileKinds::File, FileKinds::File, {}},
        {"other-group.desktop", FileKinds::File, FileKinds::File, {}},
        {"folder-link", FileKinds::SymbolicLink, FileKinds::Folder, folder},
        {"folder-link/", FileKinds::SymbolicLink, FileKinds::Folder, folder},
        // A link to a program is the program, as the desktop launches it.
        {"tool-link", FileKinds::Application, FileKinds::Application, {}},
        {"broken-link", FileKinds::Missing, FileKinds::Missing, {}},
        {"missing", FileKinds::Missing, FileKinds::Missing, {}},
    };
    for (const Case &c : cases) {
        const QString path = dir.path(QString::fromLatin1(c.path));
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileKinds::typeForPath(path), c.type);
        EXPECT_EQ(FileKinds::typeForTargetPath(path), c.targetType);
        // Where the table gives no target, the path must come back exactly as it was passed in,
        // and that includes missing items and the broken link.
        EXPECT_EQ(FileKinds::targetPath(path), c.targetPath.isEmpty() ? path : c.targetPath);
        // Links are not followed here: folder-link comes back as folder-link.
        EXPECT_EQ(FileKinds::resolveAliasPath(path), path);
    }
    EXPECT_EQ(FileKinds::typeForPath(QStringLiteral("/")), FileKinds::Folder);
    EXPECT_EQ(FileKinds::typeForPath(QString()), FileKinds::Missing);
}

// A reference is made from a path and turned back into one. A trailing slash is not kept, and a
// reference made through folder-link leads to the folder, not to the link. Where nothing exists at
// the end of the path, the reference is empty.
TEST_F(FileKindsTest, FileReferenceLeadsBackToTheItem)
{
    const QString folder = QFileInfo(dir.path("folder")).canonicalFilePath();
    const QString notes = QFileInfo(dir.path("notes.txt")).canonicalFilePath();
    EXPECT_EQ(FileKinds::pathForFSRef(FileKinds::FSRefForPath(notes)), notes);
    EXPECT_EQ(FileKinds::pathForFSRef(FileKinds::FSRefForPath(folder + QLatin1Char('/'))), folder);
    EXPECT_EQ(FileKinds::pathForFSRef(FileKinds::FSRefForPath(dir.path("folder-link"))), folder);
    EXPECT_EQ(FileKinds::pathForFSRef(FileKinds::FSRefForPath(QStringLiteral("/"))), QStringLiteral("/"));
    EXPECT_TRUE(FileKinds::FSRefForPath(dir.path("missing")).isEmpty());
    EXPECT_TRUE(FileKinds::FSRefForPath(dir.path("broken-link")).isEmpty());
}

// The order of the steps matters: the reference is made once, then the same file is renamed,
// renamed back, and at last replaced by another.
TEST_F(FileKindsTest, FileReferenceOfAnItemNoLongerThereOrDamagedGivesNoPath)
{
    const QString notes = dir.path("notes.txt");
    const QByteArray ref = FileKinds::FSRefForPath(notes);
    ASSERT_FALSE(ref.isEmpty());

    // Each entry spoils the reference in its own way, such as a lost last byte, one byte too many
    // or a changed first byte. The first byte is replaced in a copy, because the steps below still
    // need the intact reference.
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("garbage"),
        ref.left(4),
        ref.left(ref.size() - 1),
        ref + 'x',
        QByteArray(ref).replace(0, 1, "X"),
        QByteArray(80, '\0'),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_TRUE(FileKinds::pathForFSRef(bytes).isNull());
    }

    // Renamed within its folder, the item is found under its new name.
    const QString renamed = dir.path("renamed notes.txt");
    ASSERT_TRUE(QFile::rename(notes, renamed));
    EXPECT_EQ(FileKinds::pathForFSRef(ref), renamed);
    // The old name is restored so that the replacement lands on the very path the reference was
    // made from.
    ASSERT_TRUE(QFile::rename(renamed, notes));

    // Another file put in its place is not the item the reference was made for.
    const QString replacement = dir.writeFile("replacement.txt", "other\n");
    // The C function replaces an existing file, whereas QFile::rename refuses when the new name is
    // taken. Afterwards the path exists as before, but with a different file behind it.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(notes).constData()), 0);
    EXPECT_TRUE(FileKinds::pathForFSRef(ref).isNull());

    const QByteArray folderRef = FileKinds::FSRefForPath(dir.path("folder"));
    ASSERT_TRUE(QDir(dir.path("folder")).removeRecursively());
    EXPECT_TRUE(FileKinds::pathForFSRef(folderRef).isNull());
}

// The name alone decides, whatever its case. Only the last extension counts, so notes.txt.gz is
// not text, and a bare txt without a dot has no extension at all. The slash after letter.rtfd is
// ignored.
TEST(FileKinds, TextFilesByExtension)
{
    const struct
    {
        const char *path;
        bool text;
    } cases[] = {
        {"/home/u/notes.txt", true},
        {"/home/u/NOTES.TXT", true},
        {"/home/u/letter.rtf", true},
        {"/home/u/letter.rtfd", true},
        {"/home/u/letter.rtfd/", true},
        {"/home/u/notes.text", false},
        {"/home/u/report.doc", false},
        {"/home/u/txt", false},
        {"/home/u/notes.txt.gz", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileKinds::isTextFileAtPath(QString::fromLatin1(c.path)), c.text);
    }
}

} // namespace
