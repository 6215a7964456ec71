// The data of the three families: new actions, the labels of items and levels, and the older
// menu-item models read as addresses.
#include <InterfaceShortcutData.h>
#include <MenuShortcutData.h>
#include <WindowShortcutData.h>

#include <gtest/gtest.h>

// The data is tested here without the families' editing halves.
std::shared_ptr<QVAction> InterfaceShortcutClass::createInstance() const
{
    // No test here creates an action; these definitions only satisfy the linker.
    return nullptr;
}
std::shared_ptr<QVAction> MenuShortcutClass::createInstance() const
{
    return nullptr;
}
std::shared_ptr<QVAction> WindowShortcutClass::createInstance() const
{
    return nullptr;
}

namespace {

// The key is ItemName and the type, and type 2 appends its value as well, so type 2 with value 1
// gives ItemName21. An unknown or missing type has an empty key but still yields the title.
TEST(FamilyData, ItemLabelsByTypeAndLevelLabelsByMode)
{
    const struct
    {
        QVariantMap item;
        const char *key;
        // Types 1 and 4 show their value, the others their title: the slider's 37.5 becomes "37.5"
        // and its title, a point, is not shown.
        const char *argument;
    } items[] = {
        {{{"Type", 0}, {"Title", "Press"}, {"Value", ""}}, "ItemName0", "Press"},
        {{{"Type", 1}, {"Title", ""}, {"Value", "typed"}}, "ItemName1", "typed"},
        {{{"Type", 2}, {"Title", "Tick"}, {"Value", 1}}, "ItemName21", "Tick"},
        {{{"Type", 2}, {"Title", "Tick"}, {"Value", 2}}, "ItemName22", "Tick"},
        {{{"Type", 3}, {"Title", "Two"}, {"Value", 1}}, "ItemName3", "Two"},
        {{{"Type", 4}, {"Title", "{85, 160}"}, {"Value", 37.5}}, "ItemName4", "37.5"},
        {{{"Type", 9}, {"Title", "?"}}, "", "?"},
        {{{"Title", "no type"}}, "", "no type"},
    };
    for (const auto &c : items) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(InterfaceShortcutData::labelKeyForItem(c.item).toStdString(), c.key);
        EXPECT_EQ(InterfaceShortcutData::labelArgumentForItem(c.item).toStdString(), c.argument);
    }

    // Modes 0 and 1 show the index, the latter with a minus sign; modes 2 to 5 quote the title,
    // with dots on the sides where other text may stand. Mode 6 is unknown and gives an empty
    // label.
    const struct
    {
        int mode;
        int index;
        const char *label;
    } levels[] = {{0, 3, "3"}, {1, 3, "-3"}, {2, 0, "\"Save\""}, {3, 0, "\"...Save...\""}, {4, 0, "\"Save...\""},
        {5, 0, "\"...Save\""}, {6, 0, ""}};
    for (const auto &c : levels) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(MenuShortcutData::labelForLevel(QStringLiteral("Save"), c.index, c.mode).toStdString(), c.label);
    }
}

TEST(FamilyData, OlderMenuModelsReadAsAddresses)
{
    const QVariantMap model1 {{"Action", 1}, {"MenuName", "File"}, {"MenuIndex", 3}, {"MenuSelection", 2},
        {"ItemName", "Close"}, {"ItemIndex", 4}, {"ItemSelection", 2}, {"OnlyDisplayMenu", true}};
    // The Menu and Item triples of name, index and selection each become one level, and the action
    // number becomes 3.
    const QVariantMap converted = MenuShortcutData::converted(model1);
    EXPECT_EQ(converted.value("Action"), 3);
    EXPECT_EQ(converted.value("Items").toList(),
        (QVariantList {MenuShortcutData::level("File", 3, 2), MenuShortcutData::level("Close", 4, 2)}));
    EXPECT_EQ(converted.value("OnlyDisplayMenu"), true);
    // A QVariantMap lists its keys in sorted order, so this also proves that none of the old keys
    // is left behind.
    EXPECT_EQ(converted.keys(), (QStringList {"Action", "Items", "OnlyDisplayMenu"}));

    QVariantMap model2 = model1;
    model2.insert("Action", 2);
    model2.insert("SubmenuName", "Recent");
    model2.insert("SubmenuIndex", 5);
    model2.insert("SubmenuSelection", 0);
    // Model 2 puts the submenu between the two: File, Recent, Close.
    const QVariantList levels = MenuShortcutData::converted(model2).value("Items").toList();
    ASSERT_EQ(levels.size(), 3);
    EXPECT_EQ(levels.at(1), MenuShortcutData::level("Recent", 5, 0));
    // Model 3 and unknown models pass unchanged.
    const QVariantMap model3 {{"Action", 3}, {"Items", QVariantList()}, {"Extra", "kept"}};
    // Even the extra key survives, so data that is already in the new form loses nothing.
    EXPECT_EQ(MenuShortcutData::converted(model3), model3);
}

TEST(FamilyData, WindowModelsAndTheirNewData)
{
    // The 25 models and the cases below mark the range: 24 still has a category, while 25 and -1
    // get category 0 and empty data.
    EXPECT_EQ(WindowShortcutData::models().size(), 25);
    const struct
    {
        int model;
        int category;
        // New data depends on the category: 2 and 3 start with zero offsets and origin, 5 with a
        // count of 1, and 1 and 4 hold the action number alone.
        QVariantMap data;
    } cases[] = {
        {0, 1, {{"Action", 0}}},
        {8, 2, {{"Action", 8}, {"XValue", 0}, {"YValue", 0}, {"Origin", 0}}},
        {23, 2, {{"Action", 23}, {"XValue", 0}, {"YValue", 0}, {"Origin", 0}}},
        {24, 3, {{"Action", 24}, {"XValue", 0}, {"YValue", 0}, {"Origin", 0}}},
        {14, 4, {{"Action", 14}}},
        {15, 5, {{"Action", 15}, {"Unit", 0}, {"Count", 1}}},
        {25, 0, {}},
        {-1, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(WindowShortcutData::categoryOfAction(c.model), c.category);
        EXPECT_EQ(WindowShortcutData::dataForAction(c.model), c.data);
    }
}

} // namespace
