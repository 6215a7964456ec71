// A program's user defaults: where they are kept, what survives the file, and reads of values
// of the wrong type.
#include "UserDefaults.h"
#include "Folders.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using qova::UserDefaults;
using qova::test::ScopedEnv;
using qova::test::TempDir;

namespace {

// Gives each test a configuration folder of its own, so that the defaults it writes land in a
// temporary directory. The tests set values on one UserDefaults, call synchronize() to bring them
// to the file, and then read them through a second object opened on a copy of that file. Some
// tests write the file by hand first and open it afterwards. The order of the members matters: env
// is initialized from config.path(), so config has to be declared before it.
class UserDefaultsTest : public ::testing::Test
{
protected:
    TempDir config;
    ScopedEnv env {"XDG_CONFIG_HOME", config.path().toLocal8Bit()};

    // Opens what another process would read: the same bytes under a file name this process
    // has never opened, so no cached copy of the values can answer.
    std::unique_ptr<UserDefaults> reopenFromDisk(const UserDefaults &written, const QString &asProgram)
    {
        const QString copy = UserDefaults::fileForProgram(asProgram);
        // QFile::copy does not overwrite, so a file left under this name would make the copy fail.
        // The file is copied as it stands: values not yet synchronized are missing from it.
        QFile::remove(copy);
        // An ASSERT_ macro returns without a value, so it cannot be used in a function that
        // returns a pointer.
        EXPECT_TRUE(QFile::copy(written.fileName(), copy));
        return std::make_unique<UserDefaults>(asProgram);
    }
};

} // namespace

TEST_F(UserDefaultsTest, StoredBesideNotInsideThePreferencesFolder)
{
    UserDefaults d(QStringLiteral("Qova Editor"));
    d.setBool(true, QStringLiteral("debugTraceUSB"));
    ASSERT_TRUE(d.synchronize());
    const QString expected = config.path() + QStringLiteral("/qova-defaults/Qova Editor.conf");
    EXPECT_EQ(d.fileName(), expected);
    EXPECT_TRUE(QFileInfo(expected).isFile());
    // Saving defaults must not bring the preferences folder into being: the file goes to
    // qova-defaults under the configuration folder, while preferences live in Qova beside it.
    EXPECT_FALSE(QFileInfo::exists(qova::Folders::preferencesFolder(qova::Folders::Domain::User)));
}

TEST_F(UserDefaultsTest, RoundTripThroughTheFile)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // Mixes what a text file loses easily: whole and fractional numbers in one list, a map within
    // a map, an empty string, a date and raw bytes. The byte count 3 is passed because the data
    // starts with a NUL, where a constructor without a length would stop.
    const QVariantMap windowPref {
        {QStringLiteral("frame"), QVariantList {10, 20, 640.5, 480}},
        {QStringLiteral("visible"), true},
        {QStringLiteral("columns"), QVariantMap {{QStringLiteral("name"), 120}, {QStringLiteral("key"), QString()}}},
        {QStringLiteral("state"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("saved"), when},
    };
    const QVariantList mixed {1, QStringLiteral("two"), false, QVariantMap {{QStringLiteral("x"), 1}}};
    {
        UserDefaults d(QStringLiteral("Qova"));
        d.setObject(windowPref, QStringLiteral("WindowPref"));
        d.setObject(mixed, QStringLiteral("mixed"));
        d.setObject(QVariantList {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("strings"));
        d.setObject(QVariantList {QStringLiteral("only")}, QStringLiteral("single"));
        d.setObject(QVariantList {}, QStringLiteral("empty"));
        d.setBool(true, QStringLiteral("QVNewUserWindow"));
        d.setInteger(86400, QStringLiteral("interval"));
        d.setDouble(2.5, QStringLiteral("ratio"));
        // Two plain strings that look like syntax: in the INI form of QSettings a comma separates
        // list items and @Variant( starts an encoded value. Both must come back as the same text.
        d.setObject(QStringLiteral("1, 2"), QStringLiteral("text"));
        d.setObject(QStringLiteral("@Variant(not a blob)"), QStringLiteral("tricky"));
        d.setBool(true, QStringLiteral("gone"));
        d.removeObject(QStringLiteral("gone"));
        // Storing an invalid QVariant counts as removal: the key reads back as invalid, just like
        // "gone".
        d.setObject(QVariant(), QStringLiteral("alsoGone"));
        ASSERT_TRUE(d.synchronize());

        auto r = reopenFromDisk(d, QStringLiteral("QovaCopy"));
        EXPECT_EQ(r->objectForKey(QStringLiteral("WindowPref")), QVariant(windowPref));
        EXPECT_EQ(r->dictionaryForKey(QStringLiteral("WindowPref")), windowPref);
        EXPECT_EQ(r->arrayForKey(QStringLiteral("mixed")), mixed);
        // The type is checked on its own because a list holding just strings could come back as a
        // QStringList, which arrayForKey might still turn into an equal list.
        EXPECT_EQ(r->objectForKey(QStringLiteral("strings")).typeId(), QMetaType::QVariantList);
        EXPECT_EQ(r->arrayForKey(QStringLiteral("strings")), (QVariantList {QStringLiteral("a"), QStringLiteral("b")}));
        // A list of one must stay a list and not shrink to its only string; the empty list below
        // must likewise stay a valid value.
        EXPECT_EQ(r->arrayForKey(QStringLiteral("single")), QVariantList {QStringLiteral("only")});
        EXPECT_EQ(r->objectForKey(QStringLiteral("empty")), QVariant(QVariantList {}));
        EXPECT_TRUE(r->boolForKey(QStringLiteral("QVNewUserWindow")));
        EXPECT_EQ(r->integerForKey(QStringLiteral("interval")), 86400);
        EXPECT_DOUBLE_EQ(r->doubleForKey(QStringLiteral("ratio")), 2.5);
        EXPECT_EQ(r->stringForKey(QStringLiteral("text")), QStringLiteral("1, 2"));
        EXPECT_EQ(r->stringForKey(QStringLiteral("tricky")), QStringLiteral("@Variant(not a blob)"));
        EXPECT_FALSE(r->objectForKey(QStringLiteral("gone")).isValid());
        EXPECT_FALSE(r->objectForKey(QStringLiteral("alsoGone")).isValid());
    }
    // A new object on the same program sees the same values.
    UserDefaults again(QStringLiteral("Qova"));
    EXPECT_EQ(again.dictionaryForKey(QStringLiteral("WindowPref")), windowPref);
    EXPECT_EQ(again.integerForKey(QStringLiteral("interval")), 86400);
}

TEST_F(UserDefaultsTest, WrongTypesAnswerNeutralValues)
{
    // Written by hand, as a user switching on a debug key would.
    config.writeFile(QStringLiteral("qova-defaults/Hand.conf"),
        "[General]\n"
        "debugTraceRun=true\n"
        "debugTraceRunYes=YES\n"
        "debugTraceMgrEng=1\n"
        "debugTraceAppEng=false\n"
        "word=abc\n"
        "real=3.75\n"
        "list=a, b\n");
    // Opened after the file is written, so that the hand-made lines are what it loads. The three
    // values set next are of types with no plain text, number or truth value.
    UserDefaults d(QStringLiteral("Hand"));
    d.setObject(QVariantMap {{QStringLiteral("k"), 1}}, QStringLiteral("map"));
    d.setObject(QVariantList {1, 2}, QStringLiteral("array"));
    d.setObject(QByteArray("\x01", 1), QStringLiteral("bytes"));

    // One key and what each of the four typed reads must answer for it.
    struct Case
    {
        const char *key;
        bool b;
        qint64 i;
        double d;
        const char *s;
    };
    // Each read judges the stored text by itself: "true" is true as a bool but 0 as a number, and
    // "3.75" is true, 3 as an integer (the fraction is cut, not rounded) and 3.75 as a double.
    // Containers, bytes and a missing key give false, 0, 0.0 and an empty string.
    const Case cases[] = {
        {"debugTraceRun", true, 0, 0.0, "true"},
        {"debugTraceRunYes", true, 0, 0.0, "YES"},
        {"debugTraceMgrEng", true, 1, 1.0, "1"},
        {"debugTraceAppEng", false, 0, 0.0, "false"},
        {"word", false, 0, 0.0, "abc"},
        {"real", true, 3, 3.75, "3.75"},
        {"map", false, 0, 0.0, ""},
        {"array", false, 0, 0.0, ""},
        {"bytes", false, 0, 0.0, ""},
        {"absent", false, 0, 0.0, ""},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(d.boolForKey(key), c.b) << c.key;
        EXPECT_EQ(d.integerForKey(key), c.i) << c.key;
        EXPECT_DOUBLE_EQ(d.doubleForKey(key), c.d) << c.key;
        EXPECT_EQ(d.stringForKey(key), QString::fromLatin1(c.s)) << c.key;
    }
    EXPECT_TRUE(d.dictionaryForKey(QStringLiteral("array")).isEmpty());
    EXPECT_TRUE(d.dictionaryForKey(QStringLiteral("word")).isEmpty());
    EXPECT_TRUE(d.arrayForKey(QStringLiteral("map")).isEmpty());
    // An unquoted comma in a hand-written line makes a list, and the space after it is not part of
    // the item.
    EXPECT_EQ(d.arrayForKey(QStringLiteral("list")), (QVariantList {QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerForMissingKeys)
{
    UserDefaults d(QStringLiteral("Reg"));
    d.registerDefaults({{QStringLiteral("SUScheduledCheckInterval"), 86400}, {QStringLiteral("flag"), true}});
    EXPECT_EQ(d.integerForKey(QStringLiteral("SUScheduledCheckInterval")), 86400);
    // A stored false must win over the registered true, so false cannot be treated as "not set".
    d.setBool(false, QStringLiteral("flag"));
    EXPECT_FALSE(d.boolForKey(QStringLiteral("flag")));
    ASSERT_TRUE(d.synchronize());
    // The copy's object has nothing registered, so a value found there could come only from the
    // file.
    auto r = reopenFromDisk(d, QStringLiteral("RegCopy"));
    EXPECT_FALSE(r->objectForKey(QStringLiteral("SUScheduledCheckInterval")).isValid()) << "not written";
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAside)
{
    static const char raw[] = "[General]\nkept=yes\n[x\n\0\xff=\n=3\n@@@\n";
    // The text holds a NUL, so its length is taken from the array, less the terminator; measured
    // as a C string it would end inside the damage.
    const QByteArray damaged(raw, sizeof(raw) - 1);
    const QString file = config.writeFile(QStringLiteral("qova-defaults/Broken.conf"), damaged);
    UserDefaults d(QStringLiteral("Broken"));
    QFile aside(file + QStringLiteral(".damaged"));
    // The copy must exist as soon as the object is constructed, before anything is written back,
    // and hold the original bytes unchanged.
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(d.stringForKey(QStringLiteral("kept")), QStringLiteral("yes"));
    d.setInteger(7, QStringLiteral("after"));
    EXPECT_TRUE(d.synchronize());
    // Saving after the damage must keep both the new value and the entry that was still readable.
    auto r = reopenFromDisk(d, QStringLiteral("BrokenCopy"));
    EXPECT_EQ(r->integerForKey(QStringLiteral("after")), 7);
    EXPECT_TRUE(r->boolForKey(QStringLiteral("kept")));
}

TEST_F(UserDefaultsTest, SharedIsTheNamedProgram)
{
    UserDefaults::setSharedProgramName(QStringLiteral("Engine"));
    UserDefaults &first = UserDefaults::shared();
    EXPECT_EQ(first.fileName(), UserDefaults::fileForProgram(QStringLiteral("Engine")));
    first.setBool(true, QStringLiteral("debugTraceRun"));
    UserDefaults::setSharedProgramName(QStringLiteral("Engine"));
    // Naming the same program again must not replace the shared object, or the reference held in
    // first would no longer be the shared one.
    EXPECT_EQ(&UserDefaults::shared(), &first);
    EXPECT_TRUE(UserDefaults::shared().boolForKey(QStringLiteral("debugTraceRun")));
    EXPECT_TRUE(first.synchronize()); // nothing left to write once the temporary folder is gone
}
