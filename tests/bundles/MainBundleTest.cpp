/*
 * Checks how Bundle finds the program's own bundle: by the path rule on plain strings, by a small
 * probe program that is copied into temporary folders and run, and by a path set by hand. The
 * probe is needed because the answer depends on where the running executable lies, which a test
 * cannot change for its own process. It reports in key=value lines on standard output, while its
 * log is read from standard error.
 */
#include "Bundle.h"

#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using qova::Bundle;
using qova::test::TempDir;

namespace {

TEST(MainBundle, BundleIsTwoFoldersAboveTheExecutable)
{
    struct Case
    {
        const char *executable;
        const char *bundle;
    };
    // The bundle is what remains after taking off the file name, MacOS and Contents, and both
    // folder names must match. With nested bundles the innermost wins. "/Contents/MacOS/Qova"
    // would leave only the root, which does not count as a bundle.
    const Case cases[] = {
        {"/opt/Qova.app/Contents/MacOS/Qova", "/opt/Qova.app"},
        {"/opt/Qova.app/Contents/MacOS/Qova Editor.app/Contents/MacOS/Qova Editor",
            "/opt/Qova.app/Contents/MacOS/Qova Editor.app"},
        {"/opt/Qova.app/Contents/Qova", ""},
        {"/usr/bin/qova", ""},
        {"/opt/Qova.app/Other/MacOS/Qova", ""},
        {"/Contents/MacOS/Qova", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Bundle::bundlePathForExecutable(QString::fromUtf8(c.executable)), QString::fromUtf8(c.bundle))
            << c.executable;
}

// Values stay as the text the probe printed, so valid is "0" or "1". A line that never came leaves
// its field empty.
struct ProbeOutput
{
    QString path, valid, executable, greeting, log;
};

ProbeOutput runProbe(const QString &program, const char *mode)
{
    QProcess process;
    process.start(program, {QString::fromLatin1(mode)});
    // EXPECT is used in these helpers because ASSERT returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    ProbeOutput out;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Takes everything after the first equals sign, so "path=/a=b" gives "/a=b" and not "/a".
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("path=")))
            out.path = value;
        else if (line.startsWith(QLatin1String("valid=")))
            out.valid = value;
        else if (line.startsWith(QLatin1String("executable=")))
            out.executable = value;
        else if (line.startsWith(QLatin1String("greeting=")))
            out.greeting = value;
    }
    // The message on the exit code above is evaluated only when that check fails, so after a good
    // run the whole log is still unread here.
    out.log = QString::fromUtf8(process.readAllStandardError());
    return out;
}

QString copyProbe(const TempDir &dir, const QString &relative)
{
    const QString target = dir.path(relative);
    // Writing an empty file first makes the folders above it. The file must then go again, because
    // QFile::copy refuses to overwrite.
    dir.writeFile(relative, "");
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QStringLiteral(QOVA_MAIN_PROBE), target));
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    return target;
}

TEST(MainBundle, FoundFromTheRunningExecutableWithOrWithoutAnApplicationObject)
{
    TempDir dir;
    const QString executable = copyProbe(dir, QStringLiteral("My Tool.app/Contents/MacOS/probe"));
    dir.writeFile(QStringLiteral("My Tool.app/Contents/Resources/en.lproj/Localizable.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Greeting</key><string>Hello</string>"
        "</dict></plist>");
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before it is compared with the one the probe reports.
    const QString bundle = QFileInfo(dir.path(QStringLiteral("My Tool.app"))).canonicalFilePath();
    // Only "early" means something to the probe; with any other word it creates the application
    // object first.
    for (const char *mode : {"early", "late"}) {
        SCOPED_TRACE(mode);
        const ProbeOutput out = runProbe(executable, mode);
        EXPECT_EQ(out.path, bundle);
        EXPECT_EQ(out.valid, QStringLiteral("1"));
        EXPECT_EQ(out.executable, QFileInfo(executable).canonicalFilePath()) << "no Info.plist: the running file";
        EXPECT_EQ(out.greeting, QStringLiteral("Hello"));
    }
}

TEST(MainBundle, AProgramOutsideABundleGetsAnInvalidBundleAndALogLine)
{
    TempDir dir;
    const QString executable = copyProbe(dir, QStringLiteral("bin/probe"));
    for (const char *mode : {"early", "late"}) {
        SCOPED_TRACE(mode);
        const ProbeOutput out = runProbe(executable, mode);
        EXPECT_EQ(out.path, QString());
        EXPECT_EQ(out.valid, QStringLiteral("0"));
        EXPECT_EQ(out.greeting, QStringLiteral("none"));
        EXPECT_TRUE(out.log.contains(QLatin1String("does not lie in a bundle"))) << out.log.toStdString();
    }
}

TEST(MainBundle, TestsCanSetTheMainBundle)
{
    TempDir dir;
    dir.writeFile(QStringLiteral("Set.app/Contents/Resources/x"), "x");
    Bundle::setMainBundlePath(dir.path(QStringLiteral("Set.app")));
    // The main bundle must be the very object that a lookup by path returns, not a second one for
    // the same folder.
    EXPECT_EQ(Bundle::mainBundle(), Bundle::bundleWithPath(dir.path(QStringLiteral("Set.app"))));
    EXPECT_TRUE(Bundle::mainBundle()->isValid());
    // An empty path drops the one set above, and the bundle is again sought from the running
    // executable. This also keeps the setting from reaching later tests in the same process.
    Bundle::setMainBundlePath(QString());
    // The test program itself does not lie in a bundle.
    EXPECT_FALSE(Bundle::mainBundle()->isValid());
    EXPECT_TRUE(Bundle::mainBundle()->bundlePath().isEmpty());
}

} // namespace
