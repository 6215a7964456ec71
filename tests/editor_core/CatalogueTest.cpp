// The catalogue of action models and the lookup of models from foreign data.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVEActionsManager.h"
#include "QVEFileDrops.h"
#include "QVEModelsManager.h"
#include "QVEShortcutsManager.h"
#include "QVShortcut.h"

#include "ClassRegistry.h"
#include "PropertyList.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace qova::test;

namespace {

// The catalogue is shared by the whole process and the base fixture's resetStores() does not touch
// it, so it is emptied before and after each test. Otherwise classes added by one test would
// change the counts and candidates the next one checks.
class CatalogueTest : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        QVEModelsManager::sharedManager().clear();
    }
    void TearDown() override
    {
        QVEModelsManager::sharedManager().clear();
        EditorCoreTest::TearDown();
    }
};

// Pulls one field out of each entry, keeping the order, so that a whole list can be compared at
// once. An entry without the key gives an empty string instead of being skipped, so the comparison
// still notices it.
QStringList titles(const QVariantList &entries, const char *key)
{
    QStringList list;
    for (const QVariant &entry : entries)
        list << entry.toMap().value(key).toString();
    return list;
}

} // namespace

TEST_F(CatalogueTest, FamiliesInOrderOfTheirNamesWithTheirModels)
{
    auto &catalogue = QVEModelsManager::sharedManager();
    // Sounds (1008), Clipboard (1007) and a second class of family 1008.
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueSoundA", 1008));
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueClipboard", 1007));
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueSoundB", 1008));
    // Two models come from each test class: three classes make 6, and the two classes of family
    // 1008 make 4. A family nobody added, 1003, gives an empty array.
    EXPECT_EQ(catalogue.allModelsArray().size(), 6);
    EXPECT_EQ(catalogue.modelsWithFamilyIDArray(1008).size(), 4);
    EXPECT_TRUE(catalogue.modelsWithFamilyIDArray(1003).isEmpty());

    const QVariantList menu = catalogue.modelsMenuEntries();
    // Sounds was added first, yet Clipboard leads, because the menu goes by family name. The two
    // classes of family 1008 share a single entry.
    EXPECT_EQ(titles(menu, "title"), QStringList({"Clipboard", "Sounds"}));
    const QVariantMap first = catalogue.allModelsArray().first().toMap();
    EXPECT_EQ(first.value("modelclass").toString(), "CatalogueSoundA");
    EXPECT_EQ(first.value("modelfamilyID").toInt(), 1008);
    EXPECT_FALSE(first.value("modelimage").value<QImage>().isNull());
}

TEST_F(CatalogueTest, ForeignDataFindsTheModelsThatCanUseIt)
{
    auto &catalogue = QVEModelsManager::sharedManager();
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueText", 1002));
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueText2", 1017));
    QMimeData image;
    image.setData("image/png", "png");
    EXPECT_FALSE(catalogue.canAddModelWithPasteboard(&image));
    EXPECT_TRUE(catalogue.candidatesForPasteboard(&image).isEmpty());
    QMimeData text;
    text.setText("one\ntwo");
    EXPECT_TRUE(catalogue.canAddModelWithPasteboard(&text));
    const QVariantList candidates = catalogue.candidatesForPasteboard(&text);
    // Each class appears once although it has two models in the catalogue, so this text fits one
    // model of each.
    EXPECT_EQ(titles(candidates, "modelclass"), QStringList({"CatalogueText", "CatalogueText2"}));
}

TEST_F(CatalogueTest, PluginsOfAFolderAreCheckedOneByOne)
{
    // A folder without bundles loads nothing and breaks nothing.
    EXPECT_TRUE(QVEModelsManager::sharedManager().loadPluginsInFolder(m_temp.path("none")).empty());
    EXPECT_TRUE(QVEModelsManager::sharedManager().pluginsClass().empty());
}

namespace {

// The chooser of a test: records what it was offered and picks the first candidate.
class ChoosingWindows : public TestWindowServices
{
public:
    // Counts the call before looking for candidates, so asked also shows a chooser opened for
    // nothing. offered is the number of URLs in the batch, not the number of candidates.
    std::optional<QVariantMap> chooseModelForPasteboard(const QMimeData *pasteboard) override
    {
        ++asked;
        offered = pasteboard->urls().size();
        const QVariantList candidates = QVEModelsManager::sharedManager().candidatesForPasteboard(pasteboard);
        if (candidates.isEmpty())
            return std::nullopt;
        return candidates.first().toMap();
    }
    int asked = 0;
    qsizetype offered = 0;
};

// Files: one action per file of the batch.
class FileActionClass : public TestStoreActionClass
{
public:
    FileActionClass()
        : TestStoreActionClass("CatalogueFiles", 1003)
    {
    }
    // One .txt file is enough for model 1 to accept the whole batch, whatever the other files are.
    // With no .txt file the list is empty, which refuses the batch.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override
    {
        for (const QUrl &url : pasteboard->urls()) {
            if (url.toLocalFile().endsWith(".txt"))
                return {1};
        }
        return {};
    }
    // Makes data for every URL, .txt or not: a.txt together with objects.qvex gives two maps, each
    // named after its file.
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override
    {
        QVariantList list;
        for (const QUrl &url : pasteboard->urls()) {
            QVariantMap data = newDataForAction(model);
            data.insert("actionname", url.fileName());
            list << data;
        }
        return list;
    }
};

} // namespace

TEST_F(CatalogueTest, FilesDroppedTogetherAreOneBatch)
{
    auto windows = std::make_shared<ChoosingWindows>();
    QVEWindowServices::install(windows);
    auto files = std::make_shared<FileActionClass>();
    // The registry outlives the test, so a repeat in the same process finds the name already there
    // and must not register it again.
    if (!qova::ClassRegistry::shared().classNamed(files->className()))
        qova::ClassRegistry::shared().registerClass(files);
    QVEModelsManager::sharedManager().addClass(files);
    auto &drops = QVEFileDrops::shared();
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        drops.addFileDrop(m_temp.writeFile(name, "text"));
    // Adding a file only queues it: the chooser has not been called yet, and the batch is handled
    // while the wait below runs the event loop.
    EXPECT_EQ(windows->asked, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows->asked > 0; }, 5000));
    EXPECT_EQ(windows->asked, 1);
    EXPECT_EQ(windows->offered, 3);
    // Three files give three actions, one for each map returned by
    // newDatasWithPasteboardForAction().
    EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), 3);

    // A file no class can use shows nothing.
    drops.addFileDrop(m_temp.writeFile("picture.png", "png"));
    drops.flush();
    EXPECT_EQ(windows->asked, 1);

    // An exchange file first: only the exchange files of the batch are imported.
    const QString exchange = m_temp.writeFile("objects.qvex",
        qova::PropertyList::toData(QVariantMap {{"exportedactions",
            QVariantList {QVariantMap {{"actionID", 3}, {"actionclass", "X"}, {"actionname", "imported"}}}}}));
    drops.addFileDrop(exchange);
    drops.addFileDrop(m_temp.path("a.txt"));
    drops.flush();
    EXPECT_EQ(windows->asked, 1);
    // The 3 actions of the first batch plus the imported one; a.txt added nothing.
    EXPECT_EQ(QVEActionsManager::sharedManager().objectCount(), 4);
    // A text file first: the chooser gets both.
    drops.addFileDrop(m_temp.path("a.txt"));
    drops.addFileDrop(exchange);
    drops.flush();
    EXPECT_EQ(windows->asked, 2);
    EXPECT_EQ(windows->offered, 2);
}

TEST_F(CatalogueTest, TheCatalogueItemMakesAShortcutOfANewAction)
{
    auto &catalogue = QVEModelsManager::sharedManager();
    registerTestStoreActionClass();
    catalogue.addClass(qova::ClassRegistry::shared().classNamedAs<QVActionClass>(TestStoreActionClass::kName));
    QVEFileDrops::shared().addObject(catalogue.allModelsArray().first().toMap());
    // This has to end the test on failure, since front() below needs a non-empty list.
    ASSERT_EQ(QVEShortcutsManager::sharedManager().objectCount(), 1);
    const auto shortcut = QVEShortcutsManager::sharedManager().allShortcutsArray().front();
    EXPECT_EQ(shortcut->actionsDictArray().size(), 1);
    EXPECT_EQ(shortcut->nameValue(), "Test 1");
}
