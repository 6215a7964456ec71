#pragma once

#include <QVActionClass.h>

#include <QVariantMap>

/// The parameters of an interface action ("actiondata"): the elements of another application's
/// front window it acts on ("Items"), each as recorded: its kind, its point in the window, the
/// corner the point is measured from, a title and a value.
struct InterfaceShortcutData
{
    static constexpr int kFamily = 1014;
    static constexpr int kModel = 1;

    static int categoryOfAction(int model) { return model == kModel ? 1 : 0; }
    /// The data of a new action: no item.
    static QVariantMap dataForAction(int model);
    /// The key of an item's label: "ItemName" with 0, 1, 3 or 4 by its type, 20 plus the state
    /// for a check box; empty for an unknown type.
    static QString labelKeyForItem(const QVariantMap &item);
    /// The value the label is formatted with: the title (buttons, check boxes, radio buttons),
    /// the text (fields), the percentage (sliders).
    static QString labelArgumentForItem(const QVariantMap &item);
};

/// The class operations of the interface family.
class InterfaceShortcutClass : public QVActionClass
{
public:
    InterfaceShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return InterfaceShortcutData::kFamily; }
    QList<int> modelsID() const override { return {InterfaceShortcutData::kModel}; }
    int categoryOfAction(int model) const override { return InterfaceShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName1"; empty for another model.
    QString nameForAction(int model) const;
    /// How the list shows an item; empty for an item of an unknown type.
    QString labelForItem(const QVariantMap &item) const;
};
