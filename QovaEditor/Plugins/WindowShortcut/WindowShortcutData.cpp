/*
 * Describes the window actions by number: categoryOfAction() sorts a model into a group, and that
 * group decides its parameters, its image and how its name is filled in. newDataForAction()
 * combines these into the dictionary of a new action. A model outside the groups gets empty data,
 * no image and no name.
 */
#include "WindowShortcutData.h"

#include <QVAction.h>

namespace {
const QString kAction = QStringLiteral("Action");
} // namespace

QList<int> WindowShortcutData::models()
{
    // Models 23 and 24 stand beside their relatives of the move and resize groups, not at the end.
    // A new model needs an entry here and a range in categoryOfAction().
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 23, 11, 12, 24, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
}

int WindowShortcutData::categoryOfAction(int model)
{
    if (model >= 0 && model <= 7)
        return Show;
    if (model == 8 || model == 9 || model == kModelCentre)
        return Move;
    // 24 lies outside the run of resize models and has to be named separately.
    if ((model >= 10 && model <= 12) || model == 24)
        return Resize;
    if (model == 13 || model == 14)
        return Switch;
    if (model >= 15 && model <= 22)
        return Scroll;
    return None;
}

QVariantMap WindowShortcutData::dataForAction(int model)
{
    switch (categoryOfAction(model)) {
    case Show:
    case Switch:
        return {{kAction, model}};
    case Move:
    // Move and resize share one set of keys; only the model tells a position from a size.
    case Resize:
        return {{kAction, model}, {QStringLiteral("XValue"), 0}, {QStringLiteral("YValue"), 0},
            {QStringLiteral("Origin"), 0}};
    case Scroll:
        return {{kAction, model}, {QStringLiteral("Unit"), 0}, {QStringLiteral("Count"), 1}};
    default:
        return {};
    }
}

WindowShortcutClass::WindowShortcutClass()
    : QVActionClass(QStringLiteral("WindowShortcut"), QStringLiteral("QVAction"))
{
}

QString WindowShortcutClass::nameOfImageForModelID(int model) const
{
    return WindowShortcutData::categoryOfAction(model) != WindowShortcutData::None ? QStringLiteral("window.tiff")
                                                                                   : QString();
}

// The meaning of the two values depends on the category: x and y for move and resize, but unit and
// count for scroll. Show and switch ignore them.
QString WindowShortcutClass::nameForAction(int model, int value1, int value2) const
{
    const int category = WindowShortcutData::categoryOfAction(model);
    if (category == WindowShortcutData::None)
        return {};
    QString name = localizedString(QStringLiteral("ActionName%1").arg(model));
    // A text without the placeholders (centring) takes no values.
    if (category == WindowShortcutData::Move || category == WindowShortcutData::Resize) {
        // QString::arg() warns when it finds no placeholder to replace, so the text is checked
        // first.
        if (name.contains(QLatin1String("%2")))
            name = name.arg(value1).arg(value2);
    } else if (category == WindowShortcutData::Scroll && name.contains(QLatin1String("%2"))) {
        // The order is reversed on purpose: the count fills %1 and the unit's name %2. Unit 0 and
        // count 1 put "1" first, then the text of "UnitName0".
        name = name.arg(value2).arg(localizedString(QStringLiteral("UnitName%1").arg(value1)));
    }
    return name;
}

QVariantMap WindowShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    const QVariantMap data = WindowShortcutData::dataForAction(model);
    dict.insert(QStringLiteral("actiondata"), data);
    const bool scroll = WindowShortcutData::categoryOfAction(model) == WindowShortcutData::Scroll;
    // Only scroll needs its values read from the data; for move and resize the zeros equal the x
    // and y that dataForAction() has just set.
    const QString name = nameForAction(model, scroll ? data.value(QStringLiteral("Unit")).toInt() : 0,
        scroll ? data.value(QStringLiteral("Count")).toInt() : 0);
    if (QVAction::suggestNameNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
