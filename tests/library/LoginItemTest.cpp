// The engine as a login item in a private XDG_CONFIG_HOME and XDG_CONFIG_DIRS: the Exec quoting
// both ways, the entry written (desktop-file-validate passes), other copies' and system entries
// counted, untick removing or masking them, and a write that fails.
#include "QVELoginItem.h"
#include "support/TempDir.h"

#include <DesktopExec.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace qova::test;

namespace {

TEST(DesktopExec, JoinIsTheInverseOfSplit)
{
    // The words cover what the quoting has to carry: spaces, both kinds of quote, a backslash, a
    // dollar sign, a backtick, a percent sign that would otherwise read as a field code, a tab,
    // and an empty argument, which must come back as a word rather than vanish.
    const QList<QStringList> cases = {
        {"/opt/Qova.app/Contents/MacOS/Qova"},
        {"/home/me/my apps/it's \"here\"/Qova", "--flag"},
        {"/a/back\\slash/$HOME/`x`/100%/Qova"},
        {"/tab\there", ""},
    };
    for (const QStringList &words : cases) {
        SCOPED_TRACE(words.join('|').toStdString());
        EXPECT_EQ(qova::DesktopExec::split(qova::DesktopExec::join(words)), words);
    }
    // What other programs write: field codes go, "%%" is a percent, string escapes are undone.
    EXPECT_EQ(
        qova::DesktopExec::split(R"(firefox %u --name "a b" 50%%)"), QStringList({"firefox", "--name", "a b", "50%"}));
    // The raw string holds four backslashes. Undoing the string escapes leaves two and undoing the
    // quoting leaves one, so the path is /x/a\b.
    EXPECT_EQ(qova::DesktopExec::split(R"("/x/a\\\\b")"), QStringList({"/x/a\\b"}));
}

class LoginItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are set before a test calls QVELoginItem, so the entries it reads and
        // writes are under m_temp and not in the autostart folders of whoever runs the tests.
        m_home = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("home").toUtf8());
        m_dirs = std::make_unique<ScopedEnv>("XDG_CONFIG_DIRS", m_temp.path("system").toUtf8());
        // A copy of a program named Qova in a folder whose name has a space and a quote.
        m_engine = m_temp.path("apps/my \"best\" tools/Qova");
        QDir().mkpath(QFileInfo(m_engine).absolutePath());
        QFile file(m_engine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script leaves a file named started beside itself. It finds its folder from $0, so
        // the trace lands there whatever the current folder is at launch.
        file.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/started\"\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    // exec goes into the file as given, so a caller must quote it where needed. Missing parent
    // folders are made first.
    void writeEntry(const QString &path, const QString &exec, bool hidden = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=X\nExec=%1\n%2")
                       .arg(exec, hidden ? "Hidden=true\n" : "")
                       .toUtf8());
    }
    // Declared before the two ScopedEnv members, so it is destroyed after them.
    TempDir m_temp;
    std::unique_ptr<ScopedEnv> m_home;
    std::unique_ptr<ScopedEnv> m_dirs;
    QString m_engine;
};

TEST_F(LoginItemTest, TheEntryRunsTheEngineFromAnyFolder)
{
    EXPECT_FALSE(QVELoginItem::isLoginItem());
    QString error;
    ASSERT_TRUE(QVELoginItem::addLoginItem(m_engine, &error)) << qPrintable(error);
    EXPECT_EQ(QVELoginItem::entryPath(), m_temp.path("home/autostart/org.qova.Qova.desktop"));
    EXPECT_TRUE(QVELoginItem::isLoginItem());

    QProcess validate;
    validate.start("desktop-file-validate", {QVELoginItem::entryPath()});
    // The validator is required: if it is not installed, this wait fails and so does the test. gio
    // below is optional.
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();

    // Started as the desktop starts it.
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
        QProcess gio;
        gio.start("gio", {"launch", QVELoginItem::entryPath()});
        ASSERT_TRUE(gio.waitForFinished(30000));
        const QString started = QFileInfo(m_engine).absolutePath() + "/started";
        // gio may return before the script has run, so the trace is polled for instead of being
        // checked once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 15000))
            << gio.readAllStandardError().constData();
    }

    ASSERT_TRUE(QVELoginItem::removeLoginItem(&error)) << qPrintable(error);
    EXPECT_FALSE(QFileInfo::exists(QVELoginItem::entryPath()));
    EXPECT_FALSE(QVELoginItem::isLoginItem());
}

TEST_F(LoginItemTest, OtherCopiesAndSystemEntriesCount)
{
    struct Case
    {
        const char *name;
        QString path;
        QString exec;
        bool hidden;
        bool counts;
        // A system entry is not deleted but overridden by a file of the same name in the user's
        // folder, here home/autostart/qova-site.desktop.
        bool maskedAfter;
    };
    // Qova2 shows that the program's name must match as a whole, not just by its beginning.
    const Case cases[] = {
        {"another copy of the engine", m_temp.path("home/autostart/old.desktop"), "/elsewhere/Qova --quiet", false,
            true, false},
        {"a system entry", m_temp.path("system/autostart/qova-site.desktop"), "/usr/lib/Qova.app/Contents/MacOS/Qova",
            false, true, true},
        {"a hidden entry", m_temp.path("home/autostart/hidden.desktop"), "/x/Qova", true, false, false},
        {"another program", m_temp.path("home/autostart/other.desktop"), "/usr/bin/Qova2", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that an entry or mask from the case before cannot affect this one.
        QDir(m_temp.path("home")).removeRecursively();
        QDir(m_temp.path("system")).removeRecursively();
        writeEntry(c.path, c.exec, c.hidden);
        EXPECT_EQ(QVELoginItem::isLoginItem(), c.counts);
        // This must succeed also in the last two cases, where there is nothing to remove.
        ASSERT_TRUE(QVELoginItem::removeLoginItem());
        EXPECT_FALSE(QVELoginItem::isLoginItem());
        const QString mask = m_temp.path("home/autostart/") + QFileInfo(c.path).fileName();
        if (c.maskedAfter) {
            QFile file(mask);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains("Hidden=true"));
            EXPECT_TRUE(QFileInfo::exists(c.path)); // the system's file is left alone
        } else if (c.counts) {
            EXPECT_FALSE(QFileInfo::exists(c.path));
        } else {
            // An entry that did not count must survive the removal.
            EXPECT_TRUE(QFileInfo::exists(c.path));
        }
    }
}

TEST_F(LoginItemTest, AnEntryThatCannotBeWrittenIsTold)
{
    // A file where the autostart folder should be.
    QDir().mkpath(m_temp.path("home"));
    // The folder cannot be made over a regular file, whatever the rights of the user running the
    // tests.
    QFile blocker(m_temp.path("home/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(QVELoginItem::addLoginItem(m_engine, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QVELoginItem::addLoginItem(QString(), &error));
    EXPECT_TRUE(error.contains("not found"));
}

} // namespace
