#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The system family: restart, shut down, sleep (with a wake-up), log out, screen saver, dock,
/// eject; models 7 and 8 are read but not offered.
struct SystemShortcutData
{
    static constexpr int kFamily = 1004;
    static constexpr int kModelSleep = 3;
    static constexpr int kModelScreenSaver = 5;

    /// 1 plain, 2 screen saver, 3 dock, 4 the two old models, 5 eject, 6 sleep; 0 not handled.
    static int categoryOfAction(int model);
    static QVariantMap dataForAction(int model);
};

class SystemShortcutClass : public QVActionClass
{
public:
    SystemShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return SystemShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3, 4, 5, 6, 9}; }
    int categoryOfAction(int model) const override { return SystemShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName<model>" for the handled models; empty otherwise.
    QString nameForAction(int model) const;
};
