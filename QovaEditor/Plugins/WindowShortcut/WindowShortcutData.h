#pragma once

#include <QVActionClass.h>

#include <QList>
#include <QVariantMap>

/// The parameters of a window action ("actiondata"): the model, and by its category a point or
/// size with the corner it is measured from (move, resize) or a unit and a count (scroll).
struct WindowShortcutData
{
    static constexpr int kFamily = 1014;
    enum Category { None = 0, Show = 1, Move = 2, Resize = 3, Switch = 4, Scroll = 5 };
    /// The model whose two values are switches (centre horizontally, vertically).
    static constexpr int kModelCentre = 23;

    /// The models in the order the editor lists them.
    static QList<int> models();
    static int categoryOfAction(int model);
    /// The data of a new action: x 0, y 0, corner 0 (move, resize); unit 0, count 1 (scroll).
    static QVariantMap dataForAction(int model);
};

/// The class operations of the window family.
class WindowShortcutClass : public QVActionClass
{
public:
    WindowShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return WindowShortcutData::kFamily; }
    QList<int> modelsID() const override { return WindowShortcutData::models(); }
    int categoryOfAction(int model) const override { return WindowShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName<model>": as it stands (show, switch), with x and y (move, resize), with the
    /// count and the unit's name (scroll); empty for a model the family does not handle.
    QString nameForAction(int model, int value1, int value2) const;
};
