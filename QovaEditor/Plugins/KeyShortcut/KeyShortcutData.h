#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The key-press family: three models that each hold one key combination ("Keycode", the key's
/// character byte "AsciiCode" and its label "String").
struct KeyShortcutData
{
    static constexpr int kFamily = 1011;

    static int categoryOfAction(int model) { return model >= 1 && model <= 3 ? 1 : 0; }
    static QVariantMap dataForAction(int model, quint32 keycode, int asciiCode, const QString &label);
};

class KeyShortcutClass : public QVActionClass
{
public:
    KeyShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return KeyShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3}; }
    int categoryOfAction(int model) const override { return KeyShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int) const override { return QStringLiteral("key.tiff"); }
    QVariantMap newDataForAction(int model) const override;
    /// "ActionName<model>" with the modifier names of the value followed by the label.
    QString nameForAction(int model, quint32 keycode, const QString &label) const;
};
