#pragma once

#include <QVActionClass.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

/// The parameters of a network action ("actiondata"), shared by both halves of the family.
/// Model 1 makes the location "Config" current, model 2 pops up a menu of the locations, model
/// 3 mounts the volume at "Server" joined to "Directory" as "User", model 4 unmounts the volume
/// that holds the path "Server".
///
/// Passwords belong in the Secret Service, saved for the server and the user. Older data kept a
/// "Password" in the clear (UTF-16): it is still read, moved to the Secret Service with
/// moveLegacyPassword(), and then left out of the data written back.
struct NetworkShortcutData
{
    static constexpr int kFamily = 1012;
    static constexpr int kModelLocation = 1;
    static constexpr int kModelLocationMenu = 2;
    static constexpr int kModelMount = 3;
    static constexpr int kModelUnmount = 4;

    int action = 0;
    QString config;
    QString server;
    QString directory;
    QString user;
    /// The clear-text password of older data; never logged.
    std::optional<QString> legacyPassword;

    /// Reads the model and the keys of its category; wrong types read as empty values and are
    /// listed in problems (which never quote a value).
    static NetworkShortcutData fromActionData(const QVariantMap &data, QStringList *problems = nullptr);
    /// 1 for model 1, 2 for model 2, 3 for models 3 and 4, else 0.
    static int categoryOfAction(int model);
    /// The action data of a new action of the model (no password: it goes to the keyring).
    static QVariantMap dataForAction(int model);
    /// UTF-16 text as older data stored it; a byte-order mark is honoured.
    static QString decodePassword(const QByteArray &data);
    /// Saves the legacy password in the Secret Service for the server and the user; true when
    /// it is there now (or there was none to move). The reason of a failure never holds it.
    bool moveLegacyPassword(QString *error = nullptr) const;
    /// The stored data without its clear-text password.
    static QVariantMap withoutPassword(QVariantMap data);
};

/// The class operations of the network family, the same in both halves. Each half supplies
/// createInstance() with its own NetworkShortcut.
class NetworkShortcutClass : public QVActionClass
{
public:
    NetworkShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return NetworkShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2, 3, 4}; }
    int categoryOfAction(int model) const override { return NetworkShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
};
