#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

/// The parameters of a pause action ("actiondata"), shared by both halves of the family.
/// Model 1 pauses for "Seconds"; models 2 to 8 wait for a condition on an application
/// ("Application", used by 2, 4, 6 and 8); models 9 to 14 wait for a condition on the front
/// window ("Title", "IgnoreCase", "InvertCondition").
struct PauseShortcutData
{
    static constexpr int kFamily = 1009;
    static constexpr int kModelPause = 1;
    // The application waits.
    static constexpr int kModelAppLaunched = 2;
    static constexpr int kModelFrontAppChanged = 3;
    static constexpr int kModelAppQuit = 4;
    static constexpr int kModelAnyAppLaunched = 5;
    static constexpr int kModelAppInFront = 6;
    static constexpr int kModelAnyAppQuit = 7;
    static constexpr int kModelAppNotInFront = 8;
    // The window waits.
    static constexpr int kModelWindowOpen = 9;
    static constexpr int kModelTitleIs = 10;
    static constexpr int kModelTitleContains = 11;
    static constexpr int kModelTitleBegins = 12;
    static constexpr int kModelTitleEnds = 13;
    static constexpr int kModelFrontWindowChanged = 14;

    int action = 0;
    double seconds = 0.0;
    QString application;
    QString title;
    bool ignoreCase = false;
    bool invertCondition = false;

    /// Reads the keys of the model's category (model 9 reads no title and no case switch);
    /// wrong types read as empty and are listed in problems.
    static PauseShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);
    /// 1 for model 1, 2 for models 2 to 8, 3 for models 9 to 14, 0 for any other.
    static int categoryOfAction(int model);
    /// Whether the application model names an application (2, 4, 6, 8).
    static bool modelNamesApplication(int model);
    /// The action data of a new action of the model.
    static QVariantMap dataForActionDelay(int model, double delay);
};

/// The class operations of the pause family, the same in both halves. Each half supplies
/// createInstance() with its own PauseShortcut.
class PauseShortcutClass : public QVActionClass
{
public:
    PauseShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return PauseShortcutData::kFamily; }
    QList<int> modelsID() const override;
    int categoryOfAction(int model) const override { return PauseShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;

    /// "ActionName<model>" filled with the delay, the application or the title by the model's
    /// category; empty for any other model.
    QString nameForActionDelayApplicationTitle(
        int model, double delay, const QString &application, const QString &title) const;
};
