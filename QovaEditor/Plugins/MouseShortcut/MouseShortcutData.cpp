/*
 * Reads the stored dictionary of a mouse action into a MouseShortcutData, builds the data of a new
 * action, and supplies the image and new data of the action class. categoryOfAction() decides, for
 * reading and building alike, whether a model carries "Movements". A step that is not a dictionary
 * costs only that step, while a "Movements" of the wrong type leaves the action without steps.
 */
#include "MouseShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVNameSuggestion.h>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kMovements = QStringLiteral("Movements");
} // namespace

MouseShortcutData MouseShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    MouseShortcutData d;
    d.action = int(reader.integer(kAction));
    if (categoryOfAction(d.action) != 1)
        return d;
    const QVariant list = data.value(kMovements);
    // A missing list adds nothing to problems; only a value of another type does.
    if (!list.isValid())
        return d;
    // The type must match exactly: a QStringList is refused too, although toList() could convert
    // it.
    if (list.typeId() != QMetaType::QVariantList) {
        if (problems)
            problems->append(
                QStringLiteral("\"Movements\" should be an array, not %1").arg(QString::fromLatin1(list.typeName())));
        return d;
    }
    const QVariantList steps = list.toList();
    // Problems count stored steps from 1, left-out ones included: if the second of three is
    // dropped, the third is still reported as step 3 but becomes movements[1].
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i).typeId() != QMetaType::QVariantMap) {
            if (problems)
                problems->append(QStringLiteral("step %1 of \"Movements\" is %2, not a dictionary; it is left out")
                                     .arg(i + 1)
                                     .arg(QString::fromLatin1(steps.at(i).typeName())));
            continue;
        }
        const QVariantMap stored = steps.at(i).toMap();
        // Collected apart so that each problem can be given its step number before it joins the
        // caller's list.
        QStringList stepProblems;
        const QVActionData step(stored, &stepProblems);
        MouseStep s;
        s.type = int(step.integer(QStringLiteral("Type")));
        s.x = int(step.integer(QStringLiteral("XValue")));
        s.y = int(step.integer(QStringLiteral("YValue")));
        s.origin = int(step.integer(QStringLiteral("Origin")));
        s.wheel = int(step.integer(QStringLiteral("Wheel")));
        s.pause = float(step.real(QStringLiteral("Pause")));
        s.stored = stored;
        if (problems) {
            for (const QString &problem : std::as_const(stepProblems))
                problems->append(QStringLiteral("step %1: %2").arg(i + 1).arg(problem));
        }
        d.movements.append(s);
    }
    return d;
}

int MouseShortcutData::categoryOfAction(int model)
{
    // Relies on the model numbers being contiguous: 1, 2 and 3 give 1, while 0 and 4 give 0.
    return model >= kModelScreen && model <= kModelFocusedWindow ? 1 : 0;
}

QVariantMap MouseShortcutData::dataForAction(int model)
{
    if (categoryOfAction(model) == 0)
        return {{kAction, model}};
    return {{kAction, model}, {kMovements, QVariantList()}};
}

MouseShortcutClass::MouseShortcutClass()
    : QVActionClass(QStringLiteral("MouseShortcut"), QStringLiteral("QVAction"))
{
}

QString MouseShortcutClass::nameOfImageForModelID(int model) const
{
    return MouseShortcutData::categoryOfAction(model) ? QStringLiteral("mouse.tiff") : QString();
}

QVariantMap MouseShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), MouseShortcutData::dataForAction(model));
    // The text key follows the model, so model 2 looks up "ActionName2".
    const QString name = localizedString(QStringLiteral("ActionName%1").arg(model));
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
