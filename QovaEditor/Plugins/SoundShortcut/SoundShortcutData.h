/*
 * Declares the data helpers of the sound family and the class that describes its models and makes
 * its actions. The class takes its categories from the struct, so both sort models the same way.
 */
#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The sound family: play a sound file (1) and the volume models (14, 10, 11, 12).
struct SoundShortcutData
{
    static constexpr int kFamily = 1008;
    static constexpr int kModelFile = 1;

    // 1 for the sound file, 2 for the volume models, 0 for models not handled.
    static int categoryOfAction(int model);
    static QVariantMap dataForAction(int model, const QString &path);
};

class SoundShortcutClass : public QVActionClass
{
public:
    SoundShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return SoundShortcutData::kFamily; }
    // Each model listed here needs a category other than 0, or its new action would have empty
    // data.
    QList<int> modelsID() const override { return {1, 14, 10, 11, 12}; }
    int categoryOfAction(int model) const override { return SoundShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    /// Files that are all sound files (after links are followed): [1]; else none.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    // The path counts for model 1 only.
    QString nameForAction(int model, const QString &path) const;

private:
    QVariantMap newData(int model, const QString &path, bool suggest) const;
};
