/*
 * Exercises Bundle against a prebuilt fixture for fixed content, and against temporary folders for
 * content that must change, be damaged or be linked. Lookups of resources and strings depend on
 * Qt's default locale, which is shared by the whole process, so tests that care about the language
 * set it through a guard that puts it back. Expected paths are spelled out from the bundle folder
 * and not asked of Bundle, so a wrong layout cannot confirm itself. A failed lookup is checked by
 * its value: an empty path, the caller's default string or a null image.
 */
#include "Bundle.h"

#include "support/TempDir.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <thread>

using qova::Bundle;
using qova::test::TempDir;

namespace {

const QString kGoodBundle = QStringLiteral(QOVA_BUNDLE_FIXTURES "/PlugIns/GoodShortcut.bundle");

// Sets the default locale for one scope and restores the earlier one at its end, even when an
// ASSERT macro returns early from the test.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    // A default-constructed QLocale copies the current default. Members are initialised before the
    // constructor body runs, so this holds the locale from before setDefault.
    QLocale m_old;
};

// Key and value go in with a single arg call, so a %2 inside the key is not replaced in turn.
// Nothing is escaped for XML, so callers must pass text without & or <.
QByteArray stringTable(const QString &key, const QString &value)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>%1</key>"
                          "<string>%2</string></dict></plist>\n")
        .arg(key, value)
        .toUtf8();
}

TEST(BundleResources, InfoDictionaryAndFolders)
{
    const auto bundle = std::make_shared<Bundle>(kGoodBundle);
    ASSERT_TRUE(bundle->isValid());
    EXPECT_EQ(bundle->bundleIdentifier(), QStringLiteral("org.qova.plugin.GoodShortcut"));
    EXPECT_EQ(bundle->principalClassName(), QStringLiteral("GoodShortcut"));
    EXPECT_FALSE(bundle->version().isEmpty());
    EXPECT_EQ(bundle->executablePath(), kGoodBundle + QStringLiteral("/Contents/MacOS/GoodShortcut.so"));
    EXPECT_TRUE(QFileInfo(bundle->executablePath()).isFile());
    EXPECT_EQ(bundle->resourcePath(), kGoodBundle + QStringLiteral("/Contents/Resources"));
    EXPECT_EQ(bundle->frameworksPath(), kGoodBundle + QStringLiteral("/Contents/Frameworks"));
    EXPECT_EQ(bundle->builtInPlugInsPath(), kGoodBundle + QStringLiteral("/Contents/PlugIns"));

    // An empty path still gives an object that can be asked anything: paths and dictionary come
    // back empty, and a string lookup hands back the caller's default.
    const Bundle nowhere {QString()};
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_TRUE(nowhere.bundlePath().isEmpty());
    EXPECT_TRUE(nowhere.resourcePath().isEmpty());
    EXPECT_TRUE(nowhere.executablePath().isEmpty());
    EXPECT_TRUE(nowhere.infoDictionary().isEmpty());
    EXPECT_EQ(nowhere.localizedString(QStringLiteral("Any"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_TRUE(nowhere.imageNamed(QStringLiteral("Good")).isNull());
}

TEST(BundleResources, OneObjectPerFolderHoweverItIsSpelled)
{
    TempDir dir;
    dir.writeFile(QStringLiteral("Same.bundle/Contents/Resources/x"), "x");
    const QString path = dir.path(QStringLiteral("Same.bundle"));
    ASSERT_TRUE(QFile::link(path, dir.path(QStringLiteral("Alias.bundle"))));
    // Comparing the returned pointers checks identity, not equal content. The trailing slash, the
    // ".." step and the symbolic link must all resolve to one folder before the known bundles are
    // searched.
    const auto bundle = Bundle::bundleWithPath(path);
    EXPECT_EQ(Bundle::bundleWithPath(path + QStringLiteral("/")), bundle);
    EXPECT_EQ(Bundle::bundleWithPath(path + QStringLiteral("/Contents/..")), bundle);
    EXPECT_EQ(Bundle::bundleWithPath(dir.path(QStringLiteral("Alias.bundle"))), bundle);
    // A folder that does not exist gets an object of its own, not null; only isValid tells that
    // nothing is there.
    EXPECT_NE(Bundle::bundleWithPath(dir.path(QStringLiteral("Other.bundle"))), bundle);
    EXPECT_FALSE(Bundle::bundleWithPath(dir.path(QStringLiteral("Other.bundle")))->isValid());
}

TEST(BundleResources, ResourcesAreFoundPlainThenInLanguageFolders)
{
    const ScopedLocale french(QLocale(QLocale::French, QLocale::France));
    const Bundle bundle(kGoodBundle);
    const QString resources = kGoodBundle + QStringLiteral("/Contents/Resources");
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Good"), QStringLiteral("png")), resources + "/Good.png");
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Good.png")), resources + "/Good.png");
    // The locale is French, yet the expected file lies in the English folder: the search goes on
    // to English when the user's language has no such file.
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Flag"), QStringLiteral("png")), resources + "/en.lproj/Flag.png");
    // A given extension is binding. Good exists as png, but asking for tiff finds nothing.
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Good"), QStringLiteral("tiff")), QString());
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Missing"), QStringLiteral("png")), QString());
    EXPECT_EQ(bundle.pathForResource(QString()), QString());
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("en.lproj")), QString()) << "folders are not resources";
}

TEST(BundleResources, SearchOrderComesFromTheUserInterfaceLanguages)
{
    const ScopedLocale brazilian(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList order = Bundle::localizationSearchOrder();
    // This has to stop the test. indexOf gives -1 for a missing entry, and -1 would pass the
    // less-than check below without pt_BR being in the list.
    ASSERT_TRUE(order.contains(QStringLiteral("pt_BR"))) << order.join(' ').toStdString();
    EXPECT_LT(order.indexOf(QStringLiteral("pt_BR")), order.indexOf(QStringLiteral("pt")));
    // English closes the list as the last resort. The counts make sure that no language folder is
    // searched twice.
    EXPECT_EQ(order.last(), QStringLiteral("en"));
    EXPECT_EQ(order.count(QStringLiteral("en")), 1);
    EXPECT_EQ(order.count(QStringLiteral("pt")), 1);
}

TEST(BundleResources, LocalizedStringsFallBackToEnglishThenToTheDefault)
{
    const Bundle bundle(kGoodBundle);
    struct Case
    {
        const char *locale;
        const char *key;
        const char *table; // nullptr: the default table
        const char *defaultValue;
        const char *expected;
    };
    // The fallback works key by key, not table by table: under fr_FR, ActionTitle1 comes from the
    // French table while OnlyInEnglish comes from the English one. A value of the wrong type, a
    // damaged table and an absent table all end at the caller's default.
    const Case cases[] = {
        {"fr_FR", "ActionTitle1", nullptr, "", "Bonne action"},
        {"en_US", "ActionTitle1", nullptr, "", "Good action"},
        {"de_DE", "ActionTitle1", nullptr, "", "Good action"}, // no German table at all
        {"fr_FR", "OnlyInEnglish", nullptr, "", "English only"}, // missing from the French table
        {"fr_FR", "Missing", nullptr, "given default", "given default"},
        {"fr_FR", "Missing", nullptr, "", ""},
        {"en_US", "NotAString", nullptr, "default", "default"}, // a number is no text
        {"en_US", "PluginManquant", "Alerts", "", "A plug-in is missing"},
        {"en_US", "PluginManquant", nullptr, "", ""}, // other table
        {"en_US", "ActionTitle1", "Damaged", "default", "default"},
        {"en_US", "ActionTitle1", "NoSuchTable", "default", "default"},
    };
    for (const Case &c : cases) {
        // The guard lives for one row while a single bundle serves them all, so a Bundle that
        // settled on its languages at construction or at the first lookup would fail here.
        const ScopedLocale locale {QLocale(QString::fromLatin1(c.locale))};
        const QString value = c.table
            ? bundle.localizedString(
                QString::fromLatin1(c.key), QString::fromLatin1(c.defaultValue), QString::fromLatin1(c.table))
            : bundle.localizedString(QString::fromLatin1(c.key), QString::fromLatin1(c.defaultValue));
        EXPECT_EQ(value, QString::fromUtf8(c.expected)) << c.locale << " " << c.key;
    }
}

TEST(BundleResources, StringTablesAreReadOnceAndShareableBetweenThreads)
{
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    TempDir dir;
    const QString table = dir.writeFile(QStringLiteral("T.bundle/Contents/Resources/en.lproj/Localizable.plist"),
        stringTable(QStringLiteral("Key"), QStringLiteral("first")));
    const Bundle bundle(dir.path(QStringLiteral("T.bundle")));

    // No string has been looked up yet, so all eight threads may meet the first read of the table
    // at once. Together they make 8 * 200 = 1600 lookups; mismatches are only counted there and
    // checked after the join.
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 200; ++j)
                if (bundle.localizedString(QStringLiteral("Key")) != QLatin1String("first"))
                    ++wrong;
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);

    // The table changes on disk, but the bundle has already read it and still answers "first". A
    // new Bundle on the same folder answers "second", so the kept table belongs to the object and
    // is not shared by path.
    dir.writeFile(QStringLiteral("T.bundle/Contents/Resources/en.lproj/Localizable.plist"),
        stringTable(QStringLiteral("Key"), QStringLiteral("second")));
    ASSERT_TRUE(QFileInfo(table).isFile());
    EXPECT_EQ(bundle.localizedString(QStringLiteral("Key")), QStringLiteral("first"));
    EXPECT_EQ(
        Bundle(dir.path(QStringLiteral("T.bundle"))).localizedString(QStringLiteral("Key")), QStringLiteral("second"));
}

TEST(BundleResources, ImagesInTiffAndPngAndNullWhenMissingOrDamaged)
{
    const Bundle bundle(kGoodBundle);
    const QImage png = bundle.imageNamed(QStringLiteral("Good"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(16, 16));

    const QImage tiff = bundle.imageNamed(QStringLiteral("Model1"));
    ASSERT_FALSE(tiff.isNull()) << "TIFF needs Qt's image-format plug-ins";
    EXPECT_EQ(tiff.size(), QSize(32, 24));
    // Two pixels are compared because the right size alone would not show that the colours were
    // decoded properly.
    EXPECT_EQ(QColor(tiff.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(tiff.pixel(20, 20)), QColor(30, 30, 200));
    EXPECT_EQ(bundle.imageForResource(QStringLiteral("Model1"), QStringLiteral("tiff")).size(), QSize(32, 24));
    EXPECT_EQ(bundle.imageNamed(QStringLiteral("Model1.tiff")).size(), QSize(32, 24));
    EXPECT_FALSE(bundle.imageNamed(QStringLiteral("Flag")).isNull()) << "from the language folder";

    EXPECT_TRUE(bundle.imageNamed(QStringLiteral("Missing")).isNull());
    EXPECT_TRUE(bundle.imageForResource(QStringLiteral("Model1"), QStringLiteral("png")).isNull());

    TempDir dir;
    // The file has a name the lookup accepts, so the null image must come from decoding it.
    dir.writeFile(QStringLiteral("Img.bundle/Contents/Resources/Broken.png"), "not an image at all");
    EXPECT_TRUE(Bundle(dir.path(QStringLiteral("Img.bundle"))).imageNamed(QStringLiteral("Broken")).isNull());
}

} // namespace
