/*
 * Checks that the desktop's list of recently used files is turned into a list of the programs that
 * opened them. Two helpers build the XML, one for a single file's entry and one for the document
 * around the entries. The fixture makes a folder of small programs the whole of PATH, so each
 * command in a list can only be resolved to one of those or to a path it spells out.
 */
#include "RecentApplications.h"
#include "QtPrinters.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using qova::RecentApplications;
using qova::test::LogCapture;
using qova::test::ScopedEnv;
using qova::test::TempDir;

namespace {

// The commands are inserted as they are, so callers must escape them for an XML attribute: the
// quotes around a command are passed as &apos; and those inside it as &quot;.
QByteArray bookmark(const QByteArray &href, const QList<QByteArray> &execs)
{
    QByteArray apps;
    for (const QByteArray &exec : execs)
        apps += "<bookmark:application name=\"app\" exec=\"" + exec
            + "\" modified=\"2024-01-01T00:00:00Z\" count=\"1\"/>";
    return "<bookmark href=\"file://" + href
        + "\" added=\"2024-01-01T00:00:00Z\"><info>"
          "<metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
          "<bookmark:applications>"
        + apps + "</bookmark:applications></metadata></info></bookmark>\n";
}

class RecentApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name with a space is there for the quoted command in the list.
        for (const char *name : {"qova-viewer", "qova-editor", "qova tool"}) {
            const QString path = dir.writeFile(QStringLiteral("bin/") + QString::fromLatin1(name), "#!/bin/sh\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        }
        // This one lies on PATH too but is not made executable, so it must be left out and logged
        // like a missing program.
        dir.writeFile("bin/qova-not-executable", "data");
    }

    // Use it only for programs that SetUp has written, because a missing file has no canonical
    // path and gives an empty string.
    QString bin(const char *name) const
    {
        return QFileInfo(dir.path(QStringLiteral("bin/") + QString::fromLatin1(name))).canonicalFilePath();
    }

    // The two prefixes used in the entries must be declared here, or a reader that handles
    // namespaces would reject the document.
    QByteArray list(const QByteArray &bookmarks) const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
               "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            + bookmarks + "</xbel>\n";
    }

    TempDir dir;
    // Must stay below the temporary folder's declaration, because members are built in that order
    // and this one needs its path.
    ScopedEnv path {"PATH", QFile::encodeName(dir.path("bin"))};
};

// Five entries give three programs, in the order of their first appearance. The viewer comes from
// a.txt, the editor from b.txt and the tool from e.txt. The repeats in c.txt and d.txt add
// nothing, even though d.txt names the editor by its full path, and neither does the relative path
// in e.txt.
TEST_F(RecentApplicationsTest, ApplicationsInTheListsOrderResolvedThroughPath)
{
    const QByteArray absolute = QFile::encodeName(bin("qova-editor"));
    const QString file = dir.writeFile("data/recently-used.xbel",
        list(bookmark("/a.txt", {"&apos;qova-viewer %u&apos;"})
            + bookmark("/b.txt", {"&apos;qova-editor %f&apos;", "&apos;qova-missing %u&apos;"})
            + bookmark("/c.txt", {"&apos;qova-viewer&apos;", "&apos;qova-not-executable&apos;"})
            + bookmark("/d.txt", {"&apos;" + absolute + " --new-window %u&apos;"})
            + bookmark("/e.txt", {"&apos;&quot;qova tool&quot; %U&apos;", "&apos;bin/qova-viewer&apos;"})));
    ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(dir.path("data")));
    // The call below takes no path, so the test stops here if the default would lead to some other
    // list.
    ASSERT_EQ(RecentApplications::defaultListPath(), file);

    LogCapture log;
    EXPECT_EQ(RecentApplications::recentAppPathArray(),
        (QStringList {bin("qova-viewer"), bin("qova-editor"), bin("qova tool")}));
    EXPECT_TRUE(log.contains(QStringLiteral("qova-missing")));
    EXPECT_TRUE(log.contains(QStringLiteral("qova-not-executable")));
}

TEST_F(RecentApplicationsTest, MissingOrDamagedList)
{
    EXPECT_TRUE(RecentApplications::recentAppPathArray(dir.path("none.xbel")).isEmpty());

    QByteArray damaged
        = list(bookmark("/a.txt", {"&apos;qova-viewer %u&apos;"}) + bookmark("/b.txt", {"&apos;qova-editor&apos;"}));
    // Cuts the text inside the second entry's opening tag. The first entry is complete, so its
    // program is still expected.
    damaged.truncate(damaged.indexOf("/b.txt"));
    LogCapture log;
    EXPECT_EQ(RecentApplications::recentAppPathArray(dir.writeFile("damaged.xbel", damaged)),
        QStringList {bin("qova-viewer")});
    EXPECT_TRUE(log.contains(QStringLiteral("damaged list")));
}

// Without a value for the data folder, the path is built from the home folder.
TEST(RecentApplications, DefaultListIsInTheHomeDataFolder)
{
    ScopedEnv dataHome("XDG_DATA_HOME", QByteArray());
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(RecentApplications::defaultListPath(), QStringLiteral("/home/someone/.local/share/recently-used.xbel"));
}

} // namespace
