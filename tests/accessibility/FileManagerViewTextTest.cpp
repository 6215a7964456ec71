// The texts of a file manager's window turned into folders and item paths, with a fixture tree:
// only existing folders count, and no entry's name leads out of the folder.
#include "support/TempDir.h"

#include <FileManagerView.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace qova;
using qova::test::TempDir;

namespace {

class FileManagerViewTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.writeFile(QStringLiteral("home/docs/a file.txt"), "a\n");
        QDir().mkpath(m_dir.path(QStringLiteral("home/with space")));
        QDir().mkpath(m_dir.path(QStringLiteral("home/x - y")));
        m_home = m_dir.path(QStringLiteral("home"));
        qputenv("HOME", m_home.toLocal8Bit());
    }
    TempDir m_dir;
    QString m_home;
};

TEST_F(FileManagerViewTexts, FoldersFromLocationTexts)
{
    const struct
    {
        QString text;
        QString folder; // empty: none
    } cases[] = {
        {m_home + "/docs", m_home + "/docs"},
        {m_home + "/docs/", m_home + "/docs"},
        {"  " + m_home + "/docs/../docs \n", m_home + "/docs"},
        {"file://" + m_home + "/with%20space/", m_home + "/with space"},
        {"~/docs", m_home + "/docs"},
        {"~", m_home},
        {m_home + "/docs/a file.txt", {}}, // a document, not a folder
        {m_home + "/missing", {}},
        {"docs", {}}, // relative: the file manager's own folder is not ours
        {"sftp://host" + m_home, {}},
        {"file://otherhost" + m_home + "/docs", {}},
        {"Search for Files...", {}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.text));
        EXPECT_EQ(FileManagerViewText::folderFromText(c.text).value_or(QString()), c.folder);
    }
}

TEST_F(FileManagerViewTexts, FoldersFromWindowTitles)
{
    const struct
    {
        QString title;
        QString folder;
    } cases[] = {
        {m_home + "/docs - File Manager", m_home + "/docs"},
        {"File Manager \u2014 " + m_home + "/docs", m_home + "/docs"},
        {m_home + "/docs \u2013 Files - Window", m_home + "/docs"},
        {m_home + "/x - y", m_home + "/x - y"}, // the separator belongs to the folder's name
        {m_home + "/x - y - File Manager", m_home + "/x - y"},
        {"docs - File Manager", {}}, // a folder's name alone says not where it is
        {"File Manager", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.title));
        EXPECT_EQ(FileManagerViewText::folderFromTitle(c.title).value_or(QString()), c.folder);
    }
}

TEST_F(FileManagerViewTexts, EntryNamesStayInsideTheFolder)
{
    const QString folder = m_home + "/docs";
    EXPECT_EQ(FileManagerViewText::itemPath(folder, "a file.txt"), folder + "/a file.txt");
    EXPECT_EQ(FileManagerViewText::itemPath(folder + "/", "b"), folder + "/b");
    EXPECT_EQ(FileManagerViewText::itemPath("/", "etc"), QStringLiteral("/etc"));
    EXPECT_EQ(FileManagerViewText::itemPath(folder, ".hidden"), folder + "/.hidden");
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../a file.txt"),
             QStringLiteral("/etc/passwd"), QStringLiteral("sub/a"), QStringLiteral("a") + QChar(0) + "b"}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_EQ(FileManagerViewText::itemPath(folder, name), std::nullopt);
    }
}

} // namespace
