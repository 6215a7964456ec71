/*
 * Checks how plug-in bundles are loaded from a folder: one record per bundle in name order, each
 * with its own outcome and reason, and what the load leaves in the class registry. Prebuilt
 * fixture bundles are loaded once into records that the fixture's tests share, while the broken
 * bundle folders are written to a temporary directory by the test that needs them. Both kinds go
 * through one helper that compares records with a table of expected rows. The registry is shared
 * by the whole process, so classes registered by one test are still there for the next.
 */
#include "Bundle.h"
#include "BundleLoader.h"
#include "ClassRegistry.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using qova::Bundle;
using qova::BundleLoader;
using qova::BundleLoadRecord;
using qova::ClassDescriptor;
using qova::ClassRegistry;
using Failure = qova::Bundle::LoadFailure;
using qova::test::TempDir;

namespace {

const QString kFixtures = QStringLiteral(QOVA_BUNDLE_FIXTURES);
// Built from kFixtures, so it must stay below it: namespace-scope objects in one source file are
// initialised in the order they are written.
const QString kPlugIns = kFixtures + QStringLiteral("/PlugIns");

// One row of an expected outcome. The bundle is given by its last path component, and reasonPart
// needs only to occur somewhere in the reason, so the rest of the wording can change freely.
struct Expected
{
    const char *bundle;
    bool ok;
    Failure failure;
    const char *reasonPart;
};

// Walks the records and the rows side by side, so rows must be listed in name order. A failed
// ASSERT returns from this helper only; the calling test carries on.
void expectRecords(const std::vector<BundleLoadRecord> &records, std::initializer_list<Expected> expected)
{
    // Has to be fatal: the loop advances the record iterator once per row and would run past the
    // end if there were fewer records than rows.
    ASSERT_EQ(records.size(), expected.size());
    auto record = records.begin();
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.bundle);
        EXPECT_EQ(QFileInfo(record->path).fileName(), QString::fromLatin1(e.bundle)) << "name order";
        EXPECT_EQ(record->ok, e.ok) << record->reason.toStdString();
        EXPECT_EQ(record->failure, e.failure) << record->reason.toStdString();
        EXPECT_TRUE(record->reason.contains(QString::fromLatin1(e.reasonPart))) << record->reason.toStdString();
        // Ties the two fields together: a loaded bundle has an empty reason and a failed one
        // always explains itself.
        EXPECT_EQ(record->ok, record->reason.isEmpty());
        // Failed bundles carry a Bundle object too, which other tests rely on when they call
        // record.bundle->isLoaded() without a null check.
        ASSERT_NE(record->bundle, nullptr);
        ++record;
    }
}

QByteArray infoPlist(const QString &principal, const QString &executable)
{
    // Arguments are matched by number, not by position, so principal fills %1 although %2 comes
    // first in the text. The two-argument arg() replaces both in one pass, so a percent sign
    // inside a value is not expanded again. Escaping keeps characters such as < or & from breaking
    // the XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleExecutable</key><string>%2</string>"
                          "<key>NSPrincipalClass</key><string>%1</string></dict></plist>\n")
        .arg(principal.toHtmlEscaped(), executable.toHtmlEscaped())
        .toUtf8();
}

// The fixture plug-ins are loaded once for the whole program: they stay loaded, as plug-ins do.
class PlugInsFolder : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the suite, so the tests compare against
    // the same first load.
    static void SetUpTestSuite() { s_records = BundleLoader::loadBundlesInFolder(kPlugIns); }
    static std::vector<BundleLoadRecord> s_records;
};
std::vector<BundleLoadRecord> PlugInsFolder::s_records;

TEST_F(PlugInsFolder, EveryBundleGetsARecordWithItsOwnReason)
{
    expectRecords(s_records,
        {
            {"FalseShortcut.bundle", false, Failure::RegistrationFailed, "returned false"},
            {"ForgetShortcut.bundle", false, Failure::PrincipalClassMissing,
                "principal class ForgetShortcut was not registered"},
            {"GoodShortcut.bundle", true, Failure::None, ""},
            {"NoRegisterShortcut.bundle", false, Failure::NoRegistrationFunction, "qova_register_NoRegisterShortcut"},
            {"ReentrantShortcut.bundle", true, Failure::None, ""},
            {"ThrowShortcut.bundle", false, Failure::RegistrationFailed, "fixture refuses to register"},
            {"UndefinedShortcut.bundle", false, Failure::OpenFailed, "qova_fixture_symbol_nobody_defines"},
        });
    // The principal class is recorded for failures as well. The fixtures name each folder after
    // its class, so ForgetShortcut must give ForgetShortcut.bundle.
    for (const BundleLoadRecord &record : s_records)
        EXPECT_EQ(record.principalClass + QStringLiteral(".bundle"), QFileInfo(record.path).fileName());
}

TEST_F(PlugInsFolder, TheGoodClassIsFoundByNameWithItsBundle)
{
    ClassRegistry &registry = ClassRegistry::shared();
    const auto good = registry.classNamed(QStringLiteral("GoodShortcut"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->superclassName(), QStringLiteral("QVAction"));
    EXPECT_TRUE(registry.isSubclassOf(QStringLiteral("GoodShortcutHelper"), QStringLiteral("QVAction")));

    const auto bundle = good->bundle();
    ASSERT_NE(bundle, nullptr);
    // Compares pointers: looking up the same path has to return the very object that the class
    // descriptor refers to.
    EXPECT_EQ(bundle, Bundle::bundleWithPath(kPlugIns + QStringLiteral("/GoodShortcut.bundle")));
    EXPECT_EQ(registry.classNamed(QStringLiteral("GoodShortcutHelper"))->bundle(), bundle);
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_EQ(bundle->loadFailure(), Failure::None);

    // A default-constructed QLocale takes the current default, so this saves it. The title is
    // looked up under US English, and the old default is put back so that later tests are not
    // affected.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(bundle->localizedString(QStringLiteral("ActionTitle1")), QStringLiteral("Good action"));
    QLocale::setDefault(old);
    EXPECT_EQ(bundle->imageNamed(QStringLiteral("Model1")).size(), QSize(32, 24));
}

TEST_F(PlugInsFolder, FailedBundlesLeaveNoClassesBehind)
{
    ClassRegistry &registry = ClassRegistry::shared();
    // ThrowShortcutHelper and ForgetShortcutOther are not principal classes; they check that a
    // failed load leaves none of these extra classes registered either.
    for (const char *name : {"FalseShortcut", "ThrowShortcutHelper", "ForgetShortcut", "ForgetShortcutOther",
             "NoRegisterShortcut", "UndefinedShortcut"})
        EXPECT_EQ(registry.classNamed(QString::fromLatin1(name)), nullptr) << name;
    for (const BundleLoadRecord &record : s_records)
        EXPECT_EQ(record.bundle->isLoaded(), record.ok) << record.path.toStdString();
}

TEST_F(PlugInsFolder, LoadingAgainRepeatsTheOutcomeAndAppliesTheHostsCheck)
{
    const auto good = Bundle::bundleWithPath(kPlugIns + QStringLiteral("/GoodShortcut.bundle"));
    QString error;
    EXPECT_TRUE(good->load(&error)) << error.toStdString();
    // A separate object for the same folder does not run the registration function again.
    Bundle sameFolder(kPlugIns + QStringLiteral("/GoodShortcut.bundle"));
    EXPECT_TRUE(sameFolder.load(&error)) << error.toStdString();
    // Constructed directly instead of through bundleWithPath, so this is a new object, yet it must
    // report the same failure and reason as the first attempt.
    Bundle falseAgain(kPlugIns + QStringLiteral("/FalseShortcut.bundle"));
    EXPECT_FALSE(falseAgain.load(&error));
    EXPECT_TRUE(error.contains(QLatin1String("returned false"))) << error.toStdString();
    EXPECT_EQ(falseAgain.loadFailure(), Failure::RegistrationFailed);

    // The editor's kind of host takes only classes that answer what it needs.
    const auto records = BundleLoader::loadBundlesInFolder(kPlugIns, [](const ClassDescriptor &principal) {
        // An empty string accepts the class and any other text becomes the reason for refusal.
        // GoodShortcut descends from QVAction but not from NotAnActionBase, so it is refused here.
        return ClassRegistry::shared().isSubclassOf(principal.className(), QStringLiteral("NotAnActionBase"))
            ? QString()
            : QStringLiteral("Bad plugin - not an action class");
    });
    ASSERT_EQ(records.size(), s_records.size());
    // Pairing by index works because both loads list the same folder in name order.
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_FALSE(records[i].ok);
        if (s_records[i].ok) {
            EXPECT_EQ(records[i].reason, QStringLiteral("Bad plugin - not an action class"));
            // A refusal by the host is not a load failure: ok is false while failure stays None.
            // Callers must therefore test ok, not failure, to learn whether a bundle was accepted.
            EXPECT_EQ(records[i].failure, Failure::None);
        } else {
            // A bundle that failed by itself keeps its own reason; the host's text does not
            // replace it.
            EXPECT_EQ(records[i].reason, s_records[i].reason);
        }
    }
    // Being refused by the host does not unregister a class that was already loaded.
    EXPECT_NE(ClassRegistry::shared().classNamed(QStringLiteral("GoodShortcut")), nullptr);
}

TEST(BundleLoad, SecondBundleWithTheSameClassNameIsRefusedAndTheFirstKept)
{
    const QString first = kFixtures + QStringLiteral("/DupA/DupShortcut.bundle");
    const QString second = kFixtures + QStringLiteral("/DupB/DupShortcut.bundle");
    QString error;
    // Fatal because the rest depends on the first bundle already owning the class name.
    ASSERT_TRUE(Bundle::bundleWithPath(first)->load(&error)) << error.toStdString();
    EXPECT_FALSE(Bundle::bundleWithPath(second)->load(&error));
    EXPECT_EQ(Bundle::bundleWithPath(second)->loadFailure(), Failure::PrincipalClassTaken);
    // The message includes the path of the bundle that holds the name, so the user can tell which
    // two collide.
    EXPECT_TRUE(error.contains(first)) << error.toStdString();

    const auto kept = ClassRegistry::shared().classNamed(QStringLiteral("DupShortcut"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->bundle(), Bundle::bundleWithPath(first));
}

TEST(BundleLoad, BrokenBundleFoldersEachGiveTheirReason)
{
    TempDir dir;
    dir.writeFile(QStringLiteral("NoInfo.bundle/Contents/MacOS/NoInfo.so"), "");
    dir.writeFile(QStringLiteral("Garbage.bundle/Contents/Info.plist"), "this is not a property list");
    // Well-formed XML whose root is an array, not a dictionary; it is reported as damaged, just
    // like text that cannot be parsed.
    dir.writeFile(QStringLiteral("ArrayInfo.bundle/Contents/Info.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
    dir.writeFile(QStringLiteral("NoPrincipal.bundle/Contents/Info.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
        "<string>NoPrincipal.so</string></dict></plist>");
    dir.writeFile(QStringLiteral("NoExecutableKey.bundle/Contents/Info.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NSPrincipalClass</key>"
        "<string>NoExecutableKey</string></dict></plist>");
    dir.writeFile(QStringLiteral("BadName.bundle/Contents/Info.plist"),
        infoPlist(QStringLiteral("Bad Name;x"), QStringLiteral("BadName.so")));
    // The executable must be a plain file name. The expected failure is BadInfoPlist, not
    // NoExecutable, so the value itself is rejected rather than reported as a missing file.
    dir.writeFile(QStringLiteral("Escape.bundle/Contents/Info.plist"),
        infoPlist(QStringLiteral("Escape"), QStringLiteral("../../NoInfo.bundle/Contents/MacOS/NoInfo.so")));
    dir.writeFile(QStringLiteral("NoObject.bundle/Contents/Info.plist"),
        infoPlist(QStringLiteral("NoObject"), QStringLiteral("Absent.so")));
    dir.writeFile(QStringLiteral("NotElf.bundle/Contents/Info.plist"),
        infoPlist(QStringLiteral("NotElf"), QStringLiteral("NotElf.so")));
    // With the file present, the failure moves on from NoExecutable, as for NoObject, to
    // OpenFailed.
    dir.writeFile(QStringLiteral("NotElf.bundle/Contents/MacOS/NotElf.so"), "plain text, not a shared object");
    // The .bundle suffix alone earns a record, even for a plain file, whereas Ignored.txt gets
    // none. That makes ten records from the eleven names at the top of the folder.
    dir.writeFile(QStringLiteral("PlainFile.bundle"), "a file, not a folder");
    dir.writeFile(QStringLiteral("Ignored.txt"), "not a bundle");

    const auto records = BundleLoader::loadBundlesInFolder(dir.path());
    expectRecords(records,
        {
            {"ArrayInfo.bundle", false, Failure::BadInfoPlist, "damaged Contents/Info.plist"},
            {"BadName.bundle", false, Failure::BadInfoPlist, "not a class name"},
            {"Escape.bundle", false, Failure::BadInfoPlist, "not a file name"},
            {"Garbage.bundle", false, Failure::BadInfoPlist, "damaged Contents/Info.plist"},
            {"NoExecutableKey.bundle", false, Failure::BadInfoPlist, "no CFBundleExecutable"},
            {"NoInfo.bundle", false, Failure::NoInfoPlist, "missing Contents/Info.plist"},
            {"NoObject.bundle", false, Failure::NoExecutable, "Contents/MacOS/Absent.so"},
            {"NoPrincipal.bundle", false, Failure::BadInfoPlist, "no NSPrincipalClass"},
            {"NotElf.bundle", false, Failure::OpenFailed, "cannot load Contents/MacOS/NotElf.so"},
            {"PlainFile.bundle", false, Failure::NotABundle, "no bundle folder"},
        });
}

TEST(BundleLoad, MissingFolderGivesNoRecords)
{
    // A folder that does not exist and a null path both give an empty list rather than a record
    // describing a failure.
    EXPECT_TRUE(BundleLoader::loadBundlesInFolder(QStringLiteral("/nonexistent/PlugIns")).empty());
    EXPECT_TRUE(BundleLoader::loadBundlesInFolder(QString()).empty());
}

} // namespace
