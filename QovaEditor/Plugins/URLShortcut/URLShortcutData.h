#pragma once

#include <QVActionClass.h>

#include <QString>
#include <QVariantMap>

/// The address family: open an address (model 1) or write a mail (model 2), each with the
/// default application or a chosen one.
struct URLShortcutData
{
    static constexpr int kFamily = 1005;
    static constexpr int kModelOpen = 1;
    static constexpr int kModelMail = 2;

    static int categoryOfAction(int model) { return model == kModelOpen || model == kModelMail ? model : 0; }
    /// Model 1: "Address", "Application"; model 2 also "Subject" and "Message" (empty texts).
    static QVariantMap dataForAction(int model, const QString &address);
};

/// The class operations of the address family.
class URLShortcutClass : public QVActionClass
{
public:
    URLShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return URLShortcutData::kFamily; }
    QList<int> modelsID() const override { return {URLShortcutData::kModelOpen, URLShortcutData::kModelMail}; }
    int categoryOfAction(int model) const override { return URLShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    /// Model 1: "ActionName1" with the address's last path component (the address itself when
    /// it does not parse); model 2: "ActionName2" with the address; empty otherwise.
    QString nameForAction(int model, const QString &address) const;

private:
    QVariantMap newData(int model, const QString &address, bool suggest) const;
};
