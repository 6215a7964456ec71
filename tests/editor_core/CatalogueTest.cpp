// The catalogue of action models and the lookup of models from foreign data.
#include "EditorCoreFixture.h"
#include "TestActionClass.h"

#include "QVEActionsManager.h"
#include "QVEModelsManager.h"

#include <QMimeData>

using namespace qova::test;

namespace {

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
    // Sounds (1015), Clipboard (1001) and a second class of family 1015.
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueSoundA", 1015));
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueClipboard", 1001));
    catalogue.addClass(std::make_shared<TestStoreActionClass>("CatalogueSoundB", 1015));
    EXPECT_EQ(catalogue.allModelsArray().size(), 6);
    EXPECT_EQ(catalogue.modelsWithFamilyIDArray(1015).size(), 4);
    EXPECT_TRUE(catalogue.modelsWithFamilyIDArray(1003).isEmpty());

    const QVariantList menu = catalogue.modelsMenuEntries();
    EXPECT_EQ(titles(menu, "title"), QStringList({"Clipboard", "Sounds"}));
    const QVariantMap first = catalogue.allModelsArray().first().toMap();
    EXPECT_EQ(first.value("modelclass").toString(), "CatalogueSoundA");
    EXPECT_EQ(first.value("modelfamilyID").toInt(), 1015);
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
    EXPECT_EQ(titles(candidates, "modelclass"), QStringList({"CatalogueText", "CatalogueText2"}));
}

TEST_F(CatalogueTest, PluginsOfAFolderAreCheckedOneByOne)
{
    // A folder without bundles loads nothing and breaks nothing.
    EXPECT_TRUE(QVEModelsManager::sharedManager().loadPluginsInFolder(m_temp.path("none")).empty());
    EXPECT_TRUE(QVEModelsManager::sharedManager().pluginsClass().empty());
}
