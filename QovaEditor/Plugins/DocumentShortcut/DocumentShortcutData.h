#pragma once

#include <QVActionClass.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

/// The parameters of a document action ("actiondata"), shared by both halves of the family.
/// Model 2 opens "DocPath" (followed by its reference "DocFSRef" when moved) with "AppName" or,
/// when that is empty, with the document's default application; model 3 pops up the recently
/// used documents in the order "Order" asks; model 5 opens the file manager's selection with
/// "AppName". Older data stored 1 for 2 and 4 for 5: they are read as the newer models.
struct DocumentShortcutData
{
    static constexpr int kFamily = 1003;
    static constexpr int kModelOpen = 2;
    static constexpr int kModelRecent = 3;
    static constexpr int kModelSelection = 5;

    int action = 0;
    QString docPath;
    QByteArray docFSRef;
    QString appName;
    int order = 0;

    /// Reads the model (1 read as 2, 4 as 5) and its keys; wrong types read as empty values and
    /// are listed in problems.
    static DocumentShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);
    /// The model that stored data means: 1 is 2, 4 is 5, any other as it is.
    static int currentModel(int stored);
    /// 1 for the models 2, 3 and 5 (and their older numbers), else 0.
    static int categoryOfAction(int model);
    /// The action data of a new action of the model.
    static QVariantMap dataForAction(int model);
};

/// The class operations of the document family, the same in both halves. Each half supplies
/// createInstance() with its own DocumentShortcut.
class DocumentShortcutClass : public QVActionClass
{
public:
    DocumentShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return DocumentShortcutData::kFamily; }
    QList<int> modelsID() const override { return {2, 3, 5}; }
    int categoryOfAction(int model) const override { return DocumentShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
};
