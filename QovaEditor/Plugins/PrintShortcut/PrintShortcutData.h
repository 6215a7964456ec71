#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The printing family: the default printer (1), the printer menu (2), print the selection (3)
/// and print a folder (4). The model of an action never changes.
struct PrintShortcutData
{
    static constexpr int kFamily = 1016;
    static constexpr int kModelFolder = 4;

    static int categoryOfAction(int model) { return model >= 1 && model <= 4 ? model : 0; }
    static QVariantMap dataForAction(int model, const QString &printer, const QString &folder);
};

class PrintShortcutClass : public QVActionClass
{
public:
    PrintShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return PrintShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3, 4}; }
    int categoryOfAction(int model) const override { return PrintShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    /// Items that are all folders (after links are followed): [4]; else none.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    QString nameForAction(int model, const QString &printer, const QString &folder) const;

private:
    QVariantMap newData(int model, const QString &folder, bool suggest) const;
};
