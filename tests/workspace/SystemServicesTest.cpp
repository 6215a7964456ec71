/*
 * Checks the reported system version, the refusal to run scripts and the opening of a settings
 * page. For the settings tests the fixture makes a temporary folder the whole of PATH and fills it
 * with small shell scripts named like the desktops' settings programs. A started script writes its
 * arguments to a file, which the test then waits for and compares.
 */
#include "SystemServices.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using qova::SystemServices;
using qova::test::LogCapture;
using qova::test::ScopedEnv;
using qova::test::TempDir;

namespace {

// The program runs on its own after it is started, so the file is polled every 20 milliseconds for
// up to ten seconds. A newline at the end marks a complete record; running out of time gives empty
// bytes.
QByteArray waitForFile(const QString &path)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.endsWith('\n'))
                return bytes;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(SystemServices, VersionIsOnTheCurrentSideOfEveryCheck)
{
    // Takes the second hexadecimal digit from the right: 0x1030 gives 3 and would pass, 0x1020
    // gives 2 and would not.
    EXPECT_GT((SystemServices::systemVersion() >> 4) & 0xF, 2);
}

TEST(SystemServices, ScriptsAreNeverRun)
{
    TempDir dir;
    const QString marker = dir.path("ran");
    LogCapture log;
    // The text holds the same command in three forms, so that different kinds of interpreter would
    // each leave the marker file behind.
    const int result
        = SystemServices::runScript(QStringLiteral("do shell script \"touch %1\"\n$(touch %1); touch %1").arg(marker));
    EXPECT_EQ(result, SystemServices::kScriptingUnavailableError);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("runScript")));
    // Gives a process started by mistake the time to create the file.
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(marker));
}

class PreferencePanelTest : public ::testing::Test
{
protected:
    // The script writes its own path and each argument, every one followed by a bar, and then a
    // newline. It fills a temporary file and renames it, so a reader never sees half a record. The
    // full path to mv is needed because PATH does not include the system folders.
    void addProgram(const char *name)
    {
        const QString path = dir.writeFile(QStringLiteral("bin/") + QString::fromLatin1(name),
            "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$QOVA_RECORD.tmp\"\n"
            "echo >> \"$QOVA_RECORD.tmp\"\n/bin/mv \"$QOVA_RECORD.tmp\" \"$QOVA_RECORD\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }

    TempDir dir;
    // Only this folder is searched, so settings programs installed on the machine cannot be found
    // or started.
    ScopedEnv path {"PATH", QFile::encodeName(dir.path("bin"))};
    ScopedEnv record {"QOVA_RECORD", QFile::encodeName(dir.path("record"))};
    ScopedEnv desktop {"XDG_CURRENT_DESKTOP", "GNOME"};
};

TEST_F(PreferencePanelTest, OpensThePageWithTheSettingsProgram)
{
    addProgram("gnome-control-center");
    // One argument, whatever it holds: no shell ever sees it.
    const QString name = QStringLiteral("network; echo $(id) `id` > x");
    ASSERT_TRUE(SystemServices::openPreferencePanel(name));
    // The record holds two items, the program's path and the name. A name split at its spaces
    // would show more bars.
    EXPECT_EQ(waitForFile(dir.path("record")),
        QFile::encodeName(dir.path("bin/gnome-control-center")) + "|" + name.toUtf8() + "|\n");
}

// On GNOME the other desktop's program is used as long as it is the only one there, and gives way
// once GNOME's own is added. With both present, the KDE entry in the colon-separated desktop list
// turns the choice round.
TEST_F(PreferencePanelTest, DesktopChoosesAmongSettingsPrograms)
{
    addProgram("systemsettings");
    EXPECT_EQ(QFileInfo(SystemServices::settingsProgram()).fileName(), QStringLiteral("systemsettings"));
    addProgram("gnome-control-center");
    EXPECT_EQ(QFileInfo(SystemServices::settingsProgram()).fileName(), QStringLiteral("gnome-control-center"));
    ScopedEnv kde("XDG_CURRENT_DESKTOP", "ubuntu:KDE");
    EXPECT_EQ(QFileInfo(SystemServices::settingsProgram()).fileName(), QStringLiteral("systemsettings"));
}

TEST_F(PreferencePanelTest, RefusedNamesAndNoProgramStartNothing)
{
    {
        LogCapture log;
        EXPECT_FALSE(SystemServices::openPreferencePanel(QStringLiteral("network")));
        EXPECT_TRUE(log.contains(QStringLiteral("no settings program")));
    }
    addProgram("gnome-control-center");
    // The program is present now, so a failure must come from the name: empty, containing a slash,
    // pointing to the parent folder, or starting with a dash and so looking like an option.
    for (const char *name : {"", "../../bin/sh", "a/b", "..", "-h", "--help"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(SystemServices::openPreferencePanel(QString::fromLatin1(name)));
        EXPECT_TRUE(log.contains(QStringLiteral("refused")));
    }
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(dir.path("record")));
}

} // namespace
