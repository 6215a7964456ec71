// Where the domains' folders are, as set by the environment, and making folders.
#include "Folders.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using qova::Folders;
using qova::test::ScopedEnv;
using qova::test::TempDir;

// Points the environment at known places, checks the paths Folders answers, then makes folders
// inside a temporary directory. The calls are static, so a test steers them through the variables
// alone, and a ScopedEnv has to be in place before a path is asked for. Here HOME is a temporary
// folder, which makes the fallback predictable: its path plus /.config. An empty or relative
// XDG_CONFIG_HOME gives way to that fallback.
TEST(Folders, UserDomainFollowsXdgConfigHome)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.path().toLocal8Bit());
    const QString fallback = home.path() + QStringLiteral("/.config");
    struct Case
    {
        const char *name;
        QByteArray value;
        QString expected;
    };
    const Case cases[] = {
        {"set", "/tmp/qova-cfg", QStringLiteral("/tmp/qova-cfg")},
        {"trailing slash", "/tmp/qova-cfg/", QStringLiteral("/tmp/qova-cfg")},
        {"empty means unset", "", fallback},
        {"relative is ignored", "relative/cfg", fallback},
    };
    for (const Case &c : cases) {
        ScopedEnv env("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(Folders::domainFolder(Folders::Domain::User), c.expected) << c.name;
    }
    {
        ScopedEnv env("XDG_CONFIG_HOME", "/tmp/qova-cfg");
        // The table passes values, an empty one included; this covers the variable being absent
        // from the environment.
        qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(Folders::domainFolder(Folders::Domain::User), fallback) << "unset";
        EXPECT_EQ(Folders::preferencesFolder(Folders::Domain::User), fallback + QStringLiteral("/Qova"));
    }
}

TEST(Folders, LocalDomainIsEtcXdgUnlessOverridden)
{
    {
        ScopedEnv env(Folders::kLocalDomainVariable, "");
        EXPECT_EQ(Folders::domainFolder(Folders::Domain::Local), QStringLiteral("/etc/xdg"));
        EXPECT_EQ(Folders::preferencesFolder(Folders::Domain::Local), QStringLiteral("/etc/xdg/Qova"));
    }
    TempDir local;
    ScopedEnv env(Folders::kLocalDomainVariable, local.path().toLocal8Bit());
    // Both variables now name different places, so a domain that read the other's variable would
    // answer the wrong path.
    ScopedEnv user("XDG_CONFIG_HOME", "/tmp/elsewhere");
    EXPECT_EQ(Folders::preferencesFolder(Folders::Domain::Local), local.path() + QStringLiteral("/Qova"));
    EXPECT_EQ(Folders::preferencesFolder(Folders::Domain::User), QStringLiteral("/tmp/elsewhere/Qova"));
}

TEST(Folders, HomeFolderFallsBackToThePasswordDatabase)
{
    {
        ScopedEnv env("HOME", "/some/home");
        EXPECT_EQ(Folders::homeFolder(), QStringLiteral("/some/home"));
    }
    ScopedEnv env("HOME", "");
    // The answer depends on the account running the test, so only its form is checked: not empty,
    // and absolute.
    const QString home = Folders::homeFolder();
    EXPECT_FALSE(home.isEmpty());
    EXPECT_TRUE(QDir::isAbsolutePath(home)) << qPrintable(home);
}

TEST(Folders, CreateFolder)
{
    TempDir dir;
    QString error;
    const QString deep = dir.path(QStringLiteral("a/b/Qova"));

    // Has to run before the WithParents call, which makes a/b. The refusal names the whole path
    // and leaves no half-made "a" behind.
    EXPECT_FALSE(Folders::createFolder(deep, Folders::Create::LastComponent, &error));
    EXPECT_TRUE(error.contains(deep)) << qPrintable(error);
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("a"))));

    EXPECT_TRUE(Folders::createFolder(deep, Folders::Create::WithParents, &error));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Already there: fine either way.
    EXPECT_TRUE(Folders::createFolder(deep, Folders::Create::LastComponent));
    EXPECT_TRUE(Folders::createFolder(deep, Folders::Create::WithParents));

    const QString sibling = dir.path(QStringLiteral("a/b/Other"));
    // LastComponent is enough here, since a/b was made along with a/b/Qova.
    EXPECT_TRUE(Folders::createFolder(sibling, Folders::Create::LastComponent));
    EXPECT_TRUE(QFileInfo(sibling).isDir());

    // A file standing where the folder should be is an error, and stays a file.
    const QString file = dir.writeFile(QStringLiteral("plain"), "x");
    for (auto how : {Folders::Create::LastComponent, Folders::Create::WithParents}) {
        // Text left by an earlier refusal would otherwise satisfy the check for a reason below.
        error.clear();
        EXPECT_FALSE(Folders::createFolder(file, how, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(QFileInfo(file).isFile());
    }
    EXPECT_FALSE(Folders::createFolder(QString(), Folders::Create::WithParents));
}
