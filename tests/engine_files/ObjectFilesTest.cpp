// The shared object-file format: reading with its errors, atomic writing, and the default files
// shipped in the engine bundle.
#include "EngineFixture.h"

#include "QVObjectFiles.h"

#include "PropertyList.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QSet>

#include <sys/stat.h>

using namespace engine_test;
using Kind = QVObjectFiles::Kind;
using Status = QVObjectFiles::ReadResult::Status;

TEST(ObjectFiles, KindsNamesAndOrders)
{
    QStringList names, keys, copied;
    for (Kind kind : QVObjectFiles::kinds()) {
        names << QVObjectFiles::fileName(kind);
        keys << QVObjectFiles::arrayKey(kind);
    }
    // The copy order differs from kinds() in that Shortcuts and Contexts change places: Shortcuts
    // is copied second and Contexts fourth.
    for (Kind kind : QVObjectFiles::copyOrder())
        copied << QVObjectFiles::fileName(kind);
    EXPECT_EQ(names,
        QStringList({"Actions.plist", "Contexts.plist", "Launchers.plist", "Shortcuts.plist", "Menus.plist",
            "Palettes.plist"}));
    EXPECT_EQ(keys,
        QStringList(
            {"actionsarray", "contextsarray", "launchersarray", "shortcutsarray", "menusarray", "palettesarray"}));
    EXPECT_EQ(copied,
        QStringList({"Actions.plist", "Shortcuts.plist", "Launchers.plist", "Contexts.plist", "Menus.plist",
            "Palettes.plist"}));
}

TEST(ObjectFiles, ReadingGivesTheArrayOrAClearError)
{
    const QVariantMap object {{"menuID", 4}};
    struct Case
    {
        const char *name;
        std::optional<QByteArray> bytes; // nullopt: no file
        Status status;
        int count;
        quint32 nextID;
        const char *errorPart;
    };
    auto plist = [](const QVariant &value) {
        return qova::PropertyList::toData(value);
    };
    // The accepted nextID range is that of a quint32: 4294967295 passes, while 1 << 32, which is
    // 4294967296, and -1 are refused. The text "12" is refused as well, although it could be
    // converted. A file without nextID or without its array key is still Ok and gives 0 and an
    // empty array.
    const Case cases[] = {
        {"missing", std::nullopt, Status::Missing, 0, 0, ""},
        {"good", plist(QVariantMap {{"nextID", 5}, {"menusarray", QVariantList {object}}}), Status::Ok, 1, 5, ""},
        {"binary form",
            qova::PropertyList::toData(
                QVariantMap {{"nextID", 2}, {"menusarray", QVariantList {object}}}, qova::PropertyList::Format::Binary),
            Status::Ok, 1, 2, ""},
        {"largest nextID", plist(QVariantMap {{"nextID", quint32(4294967295u)}, {"menusarray", QVariantList()}}),
            Status::Ok, 0, 4294967295u, ""},
        {"no array key, no nextID", plist(QVariantMap {}), Status::Ok, 0, 0, ""},
        {"empty file", QByteArray(), Status::Unreadable, 0, 0, "Menus.plist"},
        {"damaged", "<?xml version=\"1.0\"?><plist><dict><key>menusarray", Status::Unreadable, 0, 0, "Menus.plist"},
        {"top level is an array", plist(QVariantList {object}), Status::Unreadable, 0, 0, "Menus.plist"},
        {"array key holds a string", plist(QVariantMap {{"menusarray", "x"}}), Status::Unreadable, 0, 0, "menusarray"},
        {"element is not a dictionary", plist(QVariantMap {{"menusarray", QVariantList {object, 3}}}),
            Status::Unreadable, 0, 0, "element 1"},
        {"negative nextID", plist(QVariantMap {{"nextID", -1}, {"menusarray", QVariantList()}}), Status::Unreadable, 0,
            0, "nextID"},
        {"nextID too large", plist(QVariantMap {{"nextID", qint64(1) << 32}, {"menusarray", QVariantList()}}),
            Status::Unreadable, 0, 0, "nextID"},
        {"nextID is text", plist(QVariantMap {{"nextID", "12"}, {"menusarray", QVariantList()}}), Status::Unreadable, 0,
            0, "nextID"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the "missing" case cannot find a file left by another
        // one.
        qova::test::TempDir dir;
        if (c.bytes)
            dir.writeFile("Menus.plist", *c.bytes);
        const QVObjectFiles::ReadResult result = QVObjectFiles::readObjectFile(dir.path(), Kind::Menus);
        EXPECT_EQ(result.status, c.status);
        // An unreadable file gives no partial result: with one good element followed by the number
        // 3, the count is 0 and not 1.
        EXPECT_EQ(result.array.size(), c.count);
        EXPECT_EQ(result.nextID, c.nextID);
        EXPECT_TRUE(result.error.contains(c.errorPart)) << qPrintable(result.error);
        // Only Unreadable carries an error text. A missing file is a status of its own and leaves
        // the text empty.
        EXPECT_EQ(result.error.isEmpty(), c.status != Status::Unreadable);
        if (c.bytes) {
            // Reading never repairs or rewrites the file, even a damaged one.
            EXPECT_EQ(fileBytes(dir.path("Menus.plist")), *c.bytes);
        }
    }
}

// The engine, which never writes the files, skips elements it cannot use; what is not a regular
// file is refused without being opened.
TEST(ObjectFiles, StrayElementsSkippedAndOnlyRegularFilesRead)
{
    qova::test::TempDir dir;
    const QVariantMap object {{"menuID", 4}};
    // Strays stand at positions 0 and 2, between two usable objects. The messages below must give
    // these original positions, not positions in the shortened array.
    dir.writeFile("Menus.plist",
        qova::PropertyList::toData(
            QVariantMap {{"nextID", 5}, {"menusarray", QVariantList {"stray", object, QVariantList(), object}}}));
    const auto skipped = QVObjectFiles::readObjectFile(dir.path(), Kind::Menus, QVObjectFiles::StrayElements::Skip);
    EXPECT_EQ(skipped.status, Status::Ok);
    EXPECT_EQ(skipped.array, QVariantList({object, object}));
    EXPECT_EQ(skipped.skippedElements,
        QStringList({"element 0 of \"menusarray\" is a string, not a dictionary",
            "element 2 of \"menusarray\" is an array, not a dictionary"}));
    // Without the Skip argument the same file is refused as a whole, so skipping is something a
    // caller has to ask for.
    EXPECT_EQ(QVObjectFiles::readObjectFile(dir.path(), Kind::Menus).status, Status::Unreadable);

    // Opening a FIFO for reading waits until a writer comes, so a reader that opened this one
    // would hang the test. The folder named Shortcuts.plist covers another thing that is not a
    // regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path("Palettes.plist")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.path("Shortcuts.plist")));
    for (Kind kind : {Kind::Palettes, Kind::Shortcuts}) {
        const auto result = QVObjectFiles::readObjectFile(dir.path(), kind, QVObjectFiles::StrayElements::Skip);
        EXPECT_EQ(result.status, Status::Unreadable);
        EXPECT_TRUE(result.error.endsWith("not a regular file")) << qPrintable(result.error);
    }
}

TEST(ObjectFiles, WritingIsAtomicAndReadsBack)
{
    qova::test::TempDir dir;
    const QVariantList array {QVariantMap {{"cutID", 3}, {"cutname", "One"}}};
    // The nextID of 4 lies above the highest ID in use, 3, as the default files also require of
    // themselves.
    ASSERT_TRUE(QVObjectFiles::writeObjectFile(dir.path(), Kind::Shortcuts, array, 4));
    const QVariantMap written = qova::PropertyList::readDictionaryFile(dir.path("Shortcuts.plist"));
    EXPECT_EQ(written.keys(), QStringList({"nextID", "shortcutsarray"})); // sorted keys
    QVObjectFiles::ReadResult back = QVObjectFiles::readObjectFile(dir.path(), Kind::Shortcuts);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.nextID, 4u);
    EXPECT_EQ(back.array.size(), 1);
    EXPECT_EQ(back.array[0].toMap().value("cutname"), "One");

    // A write that fails (a value with no property-list form) leaves the old file whole.
    const QByteArray before = fileBytes(dir.path("Shortcuts.plist"));
    QString error;
    // A QPointF cannot be stored in a property list, so the writer fails on the data itself,
    // without needing a full disk or a read-only folder. The nextID of 5 must not reach the file
    // either.
    EXPECT_FALSE(QVObjectFiles::writeObjectFile(
        dir.path(), Kind::Shortcuts, {QVariantMap {{"cutID", QPointF(1, 2)}}}, 5, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(dir.path("Shortcuts.plist")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Shortcuts.plist"})) << "no temporary file left";
}

TEST(ObjectFiles, CopyNeverReplacesAnExistingFile)
{
    qova::test::TempDir from, to;
    // The word "default" is no property list, which is enough here because the copy moves bytes
    // and does not parse them.
    for (Kind kind : QVObjectFiles::kinds())
        from.writeFile(QVObjectFiles::fileName(kind), "default");
    // One of the six files is already there, so five are missing. objectsExistAtPath stays false
    // until all six are present.
    to.writeFile("Contexts.plist", "mine");
    EXPECT_FALSE(QVObjectFiles::objectsExistAtPath(to.path()));
    EXPECT_EQ(QVObjectFiles::missingObjectFiles(to.path()).size(), 5);
    QVObjectFiles::copyObjectsFromResourcesPath(from.path(), to.path());
    EXPECT_TRUE(QVObjectFiles::objectsExistAtPath(to.path()));
    EXPECT_EQ(fileBytes(to.path("Contexts.plist")), "mine");
    EXPECT_EQ(fileBytes(to.path("Palettes.plist")), "default");
}

// The defaults that every first run starts with.
TEST(DefaultFiles, EveryObjectFileReadsAndIsConsistent)
{
    const QString resources = QStringLiteral(QOVA_BUNDLE_RESOURCES);
    const QHash<Kind, QString> idKeys {{Kind::Actions, "actionID"}, {Kind::Contexts, "contextID"},
        {Kind::Launchers, "launcherID"}, {Kind::Shortcuts, "cutID"}, {Kind::Menus, "menuID"},
        {Kind::Palettes, "paletteID"}};
    // Filled for every kind in the loop below and used after it: a shortcut refers to actions,
    // launchers and contexts, so its references can be checked only once all the files are read.
    QHash<Kind, QSet<quint32>> ids;
    QHash<Kind, QVariantList> arrays;
    for (Kind kind : QVObjectFiles::kinds()) {
        SCOPED_TRACE(qPrintable(QVObjectFiles::fileName(kind)));
        const QVariantMap raw
            = qova::PropertyList::readDictionaryFile(QDir(resources).filePath(QVObjectFiles::fileName(kind)));
        QStringList expectedKeys {"nextID", QVObjectFiles::arrayKey(kind)};
        // QVariantMap gives its keys in sorted order, so the expected list must be sorted too:
        // "actionsarray" comes before "nextID", but "shortcutsarray" comes after it.
        expectedKeys.sort();
        EXPECT_EQ(raw.keys(), expectedKeys);
        const QVObjectFiles::ReadResult file = QVObjectFiles::readObjectFile(resources, kind);
        ASSERT_TRUE(file.ok()) << qPrintable(file.error);
        for (const QVariant &object : file.array) {
            const QVariant id = object.toMap().value(idKeys[kind]);
            // Checked before any conversion, because an absent ID would turn into 0, which is a
            // real ID: the universal context has it.
            ASSERT_TRUE(id.isValid());
            // Strictly below: nextID is the number for the next new object, so an ID equal to it
            // would be given out twice.
            EXPECT_LT(id.toULongLong(), file.nextID);
            EXPECT_FALSE(ids[kind].contains(id.toUInt())) << "IDs are unique";
            ids[kind].insert(id.toUInt());
        }
        arrays[kind] = file.array;

        // Through the writer and back unchanged.
        qova::test::TempDir dir;
        // The array and nextID are compared after a trip through the writer, not the bytes, so the
        // shipped file may be laid out differently from what the writer makes.
        ASSERT_TRUE(QVObjectFiles::writeObjectFile(dir.path(), kind, file.array, file.nextID));
        const QVObjectFiles::ReadResult again = QVObjectFiles::readObjectFile(dir.path(), kind);
        EXPECT_EQ(again.array, file.array);
        EXPECT_EQ(again.nextID, file.nextID);
    }

    // Exactly one context, the universal one.
    ASSERT_EQ(arrays[Kind::Contexts].size(), 1);
    // The size assertion above makes the index 0 valid.
    const QVariantMap universal = arrays[Kind::Contexts][0].toMap();
    EXPECT_EQ(universal.value("contexttype").toInt(), 0);
    EXPECT_EQ(universal.value("contextID").toInt(), 0);

    // Every reference of the shortcuts names an object that is there.
    EXPECT_FALSE(arrays[Kind::Shortcuts].isEmpty());
    for (const QVariant &shortcut : arrays[Kind::Shortcuts]) {
        const QVariantMap cut = shortcut.toMap();
        // A shortcut holds only the IDs of its actions, launchers and contexts, so each is looked
        // up in the set gathered for that kind. The shipped action references must also be
        // switched on.
        for (const QVariant &ref : cut.value("cutactions").toList()) {
            EXPECT_TRUE(ids[Kind::Actions].contains(ref.toMap().value("cutactionID").toUInt()));
            EXPECT_TRUE(ref.toMap().value("cutactionactive").toBool());
        }
        for (const QVariant &ref : cut.value("cutlaunchers").toList())
            EXPECT_TRUE(ids[Kind::Launchers].contains(ref.toMap().value("cutlauncherID").toUInt()));
        for (const QVariant &ref : cut.value("cutcontexts").toList())
            EXPECT_TRUE(ids[Kind::Contexts].contains(ref.toMap().value("cutcontextID").toUInt()));
    }
    // The class name tells what sort of action an entry is, so no shipped action may come without
    // one.
    for (const QVariant &action : arrays[Kind::Actions])
        EXPECT_FALSE(action.toMap().value("actionclass").toString().isEmpty());
}

TEST(DefaultFiles, PreferencesHoldTheStartingValues)
{
    bool ok = false;
    const QVariantMap prefs
        = qova::PropertyList::readDictionaryFile(QStringLiteral(QOVA_BUNDLE_RESOURCES "/Preferences.plist"), &ok);
    // A failed read could otherwise pass for an empty dictionary, and the loop over the keys at
    // the end would then check nothing.
    ASSERT_TRUE(ok);
    // Compared as a QVariant and not through toBool(), which would also give false for a key that
    // is not there.
    EXPECT_EQ(prefs.value("GEAllUsers"), QVariant(false));
    EXPECT_EQ(prefs.value("GECheckUpdate"), QVariant(false));
    EXPECT_EQ(prefs.value("GEDeactivateKeyCombo"), QVariant(false));
    EXPECT_EQ(prefs.value("GEReportEachItem"), QVariant(false));
    EXPECT_EQ(prefs.value("GEDaysSaveReport").toInt(), 30);
    EXPECT_GT(prefs.value("PAPaletteDeactivatedDelay").toDouble(), 0.0);
    // Each key must be CopyActions or begin with one of the five prefixes, so a new preference
    // with another prefix fails here until the list is extended.
    for (const QString &key : prefs.keys()) {
        const bool known = key == "CopyActions" || key.startsWith("GE") || key.startsWith("AC") || key.startsWith("SC")
            || key.startsWith("ME") || key.startsWith("PA");
        EXPECT_TRUE(known) << qPrintable(key);
    }
}
