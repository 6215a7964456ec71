#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The clipboard family: copy or add a text (1) or the date (2), the edit models (3, 4, 5, 11,
/// 12), the case models (6, 7, 8), the replacement rules (9) and the selection (10).
struct ClipboardShortcutData
{
    static constexpr int kFamily = 1007;
    static constexpr int kModelText = 1;
    static constexpr int kModelDate = 2;
    static constexpr int kModelReplace = 9;

    /// 1 text, 2 date, 3 edit, 4 case, 5 replace, 6 selection; 0 not handled.
    static int categoryOfAction(int model);
    static QVariantMap dataForAction(int model, const QString &text, bool add, bool paste);
};

class ClipboardShortcutClass : public QVActionClass
{
public:
    ClipboardShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return ClipboardShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3, 4, 5, 11, 12, 6, 7, 8, 9, 10}; }
    int categoryOfAction(int model) const override { return ClipboardShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int) const override { return QStringLiteral("clipboard.tiff"); }
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    /// A string, or files that are all text files: [1]; anything else: none.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    QString nameForAction(int model, const QString &text, bool add, bool paste) const;

private:
    QVariantMap newData(int model, const QString &text, bool suggest) const;
};
