#pragma once

#include <QVActionClass.h>

#include <QVariantMap>

/// The parameters of a menu-item action ("actiondata"): the address of a menu item as levels
/// from a menu of the front application's menu bar down to the item ("Items", each level a
/// title, a position and a mode), and whether the engine is only to show the menu.
struct MenuShortcutData
{
    static constexpr int kFamily = 1013;
    static constexpr int kModel = 3;

    static int categoryOfAction(int model) { return model >= 1 && model <= 3 ? model : 0; }
    /// The data of a new action: no level, the menu not only shown.
    static QVariantMap dataForAction(int model);
    /// A level: "ItemName", "ItemIndex", "ItemSelection".
    static QVariantMap level(const QString &name, int index, int mode);
    /// Data of the older models 1 (menu and item) and 2 (menu, submenu and item) read as the
    /// address it names, as model 3; other data is given back unchanged.
    static QVariantMap converted(const QVariantMap &data);
    /// How the list shows a level: mode 0 the position, 1 minus the position, 2 to 5 the title
    /// quoted as equal, containing, beginning and ending; empty for another mode.
    static QString labelForLevel(const QString &name, int index, int mode);
};

/// The class operations of the menu-item family.
class MenuShortcutClass : public QVActionClass
{
public:
    MenuShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return MenuShortcutData::kFamily; }
    QList<int> modelsID() const override { return {MenuShortcutData::kModel}; }
    int categoryOfAction(int model) const override { return MenuShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName3" with the level's label; empty for another model.
    QString nameForAction(int model, const QString &name, int index, int mode) const;
};
