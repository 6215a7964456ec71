#pragma once

#include "SettingsPanels.h"

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The settings-panel family: open one of the desktop's settings panels (1, "Name" the panel's
/// desktop-file id); models 2 and 3 carry nothing.
struct PreferenceShortcutData
{
    static constexpr int kFamily = 1004;
    static constexpr int kModelOpen = 1;

    static int categoryOfAction(int model) { return model >= 1 && model <= 3 ? model : 0; }
    static QVariantMap dataForAction(int model, const QString &panelId);

    /// The panels of this desktop, scanned once per process at the first use (an installed
    /// list replaces them: tests, or a scan of other folders).
    static const QList<SettingsPanels::Panel> &panels();
    static void setPanels(const QList<SettingsPanels::Panel> &panels);
};

class PreferenceShortcutClass : public QVActionClass
{
public:
    PreferenceShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return PreferenceShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3}; }
    int categoryOfAction(int model) const override { return PreferenceShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;

    /// Model 1: "ActionName1" with the panel's name; models 2, 3: their names; empty otherwise.
    QString nameForAction(int model, const QString &panelName) const;
};
