#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The typing family: type a text (1), the date in a format (2), a text file (3) or the
/// clipboard (4), each at "CharSecond" characters a second.
struct KeyboardShortcutData
{
    static constexpr int kFamily = 1011;
    static constexpr int kNewSpeed = 50;

    static int categoryOfAction(int model) { return model >= 1 && model <= 4 ? model : 0; }
    static QVariantMap dataForAction(int model, const QString &text, const QString &file);
};

class KeyboardShortcutClass : public QVActionClass
{
public:
    KeyboardShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return KeyboardShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3, 4}; }
    int categoryOfAction(int model) const override { return KeyboardShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    /// A string: [1]; files that are all text files: [1, 3]; anything else: none.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    QString nameForAction(int model, const QString &text, const QString &file) const;

private:
    QVariantMap newData(int model, const QString &text, const QString &file, bool suggest) const;
};
