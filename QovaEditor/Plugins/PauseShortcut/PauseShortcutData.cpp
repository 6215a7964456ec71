/*
 * Reads the stored parameters of a pause action into typed fields and builds the map and the
 * suggested name of a new one. Reading, creating and naming all go through categoryOfAction(), so
 * a model's category settles whether the delay, the application or the window title matters. A
 * model outside the known ranges has category 0 and gets neither parameters nor a name.
 */
#include "PauseShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVNameSuggestion.h>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kSeconds = QStringLiteral("Seconds");
const QString kApplication = QStringLiteral("Application");
const QString kTitle = QStringLiteral("Title");
const QString kIgnoreCase = QStringLiteral("IgnoreCase");
const QString kInvertCondition = QStringLiteral("InvertCondition");
} // namespace

PauseShortcutData PauseShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    PauseShortcutData d;
    d.action = int(reader.integer(kAction));
    switch (categoryOfAction(d.action)) {
    case 1:
        d.seconds = reader.real(kSeconds);
        break;
    case 2:
        d.application = reader.string(kApplication);
        break;
    case 3:
        if (d.action != kModelWindowOpen) {
            d.title = reader.string(kTitle);
            d.ignoreCase = reader.boolean(kIgnoreCase);
        }
        d.invertCondition = reader.boolean(kInvertCondition);
        break;
    default:
        break;
    }
    return d;
}

int PauseShortcutData::categoryOfAction(int model)
{
    if (model == kModelPause)
        return 1;
    // The range tests need the constants of each group to stay consecutive: 8 still falls in
    // category 2, 9 already in category 3. A new model numbered outside both ranges would get
    // category 0.
    if (model >= kModelAppLaunched && model <= kModelAppNotInFront)
        return 2;
    if (model >= kModelWindowOpen && model <= kModelFrontWindowChanged)
        return 3;
    return 0;
}

bool PauseShortcutData::modelNamesApplication(int model)
{
    return model == kModelAppLaunched || model == kModelAppQuit || model == kModelAppInFront
        || model == kModelAppNotInFront;
}

QVariantMap PauseShortcutData::dataForActionDelay(int model, double delay)
{
    switch (categoryOfAction(model)) {
    case 1:
        return {{kAction, model}, {kSeconds, delay}};
    case 2:
        return {{kAction, model}, {kApplication, QString()}};
    case 3:
        // Models 9 to 14 all start with the same keys, though reading model 9 back takes only the
        // inversion from them.
        return {{kAction, model}, {kTitle, QString()}, {kIgnoreCase, false}, {kInvertCondition, false}};
    default:
        return {};
    }
}

PauseShortcutClass::PauseShortcutClass()
    : QVActionClass(QStringLiteral("PauseShortcut"), QStringLiteral("QVAction"))
{
}

QList<int> PauseShortcutClass::modelsID() const
{
    // The order is deliberate and not numeric: 14 stands right after 9, ahead of the title models
    // 10 to 13.
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 10, 11, 12, 13};
}

QString PauseShortcutClass::nameOfImageForModelID(int) const
{
    return QStringLiteral("pause.tiff");
}

QString PauseShortcutClass::nameForActionDelayApplicationTitle(
    int model, double delay, const QString &application, const QString &title) const
{
    const QString format = localizedString(QStringLiteral("ActionName%1").arg(model));
    // A text without a place marker is complete as it stands, and calling arg() on it would only
    // log a warning. The category test keeps an unknown model from being named by whatever the
    // lookup returned.
    if (!format.contains(QLatin1String("%1")))
        return PauseShortcutData::categoryOfAction(model) ? format : QString();
    switch (PauseShortcutData::categoryOfAction(model)) {
    case 1:
        // With the text "Wait %1 s", a delay of 2.5 gives "Wait 2.5 s".
        return format.arg(delay);
    case 2:
        return format.arg(application);
    case 3:
        return format.arg(title);
    default:
        return QString();
    }
}

QVariantMap PauseShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), PauseShortcutData::dataForActionDelay(model, 0.0));
    // The name is built from the same starting values as the data, a delay of 0 and empty texts,
    // so a marker becomes "0" for model 1 and nothing for the others.
    const QString name = nameForActionDelayApplicationTitle(model, 0.0, QString(), QString());
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
