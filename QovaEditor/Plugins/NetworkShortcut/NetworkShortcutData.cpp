/*
 * Turns the stored parameters of a network action into typed fields, builds the map for a new
 * action, and carries a clear-text password from older data over to the keyring. The model's
 * category decides which keys are read and written and which image is shown. A password is decoded
 * by fromActionData(), saved by moveLegacyPassword(), and left out by withoutPassword() once that
 * save has succeeded.
 */
#include "NetworkShortcutData.h"

#include <QVAction.h>
#include <QVActionData.h>
#include <QVNameSuggestion.h>
#include <ServerAddress.h>
#include <linux/ServerPasswords.h>

#include <QStringDecoder>

namespace {
const QString kAction = QStringLiteral("Action");
const QString kConfig = QStringLiteral("Config");
const QString kServer = QStringLiteral("Server");
const QString kDirectory = QStringLiteral("Directory");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");
} // namespace

NetworkShortcutData NetworkShortcutData::fromActionData(const QVariantMap &data, QStringList *problems)
{
    const QVActionData reader(data, problems);
    NetworkShortcutData d;
    d.action = int(reader.integer(kAction));
    switch (categoryOfAction(d.action)) {
    case 1:
        d.config = reader.string(kConfig);
        break;
    case 3:
        d.server = reader.string(kServer);
        d.directory = reader.string(kDirectory);
        d.user = reader.string(kUser);
        // Absent or empty bytes leave legacyPassword unset, not set to an empty string. The engine
        // relies on the difference: a set value is used as it is, an unset one makes it ask the
        // keyring.
        if (data.contains(kPassword)) {
            const QByteArray stored = reader.data(kPassword);
            if (!stored.isEmpty())
                d.legacyPassword = decodePassword(stored);
        }
        break;
    default:
        break;
    }
    return d;
}

int NetworkShortcutData::categoryOfAction(int model)
{
    switch (model) {
    case kModelLocation:
        return 1;
    case kModelLocationMenu:
        return 2;
    case kModelMount:
    case kModelUnmount:
        return 3;
    default:
        return 0;
    }
}

QVariantMap NetworkShortcutData::dataForAction(int model)
{
    switch (categoryOfAction(model)) {
    case 1:
        return {{kAction, model}, {kConfig, QString()}};
    case 3:
        return {{kAction, model}, {kServer, QString()}, {kDirectory, QString()}, {kUser, QString()}};
    default:
        return {{kAction, model}};
    }
}

QString NetworkShortcutData::decodePassword(const QByteArray &data)
{
    // Honours a byte-order mark; without one, the byte order of this machine.
    QStringDecoder decoder(QStringConverter::Utf16);
    // The mark itself is not part of the result: the bytes FF FE 61 00 give "a", and so do FE FF
    // 00 61.
    return decoder.decode(data);
}

bool NetworkShortcutData::moveLegacyPassword(QString *error) const
{
    if (!legacyPassword)
        return true;
    QString reason;
    const auto url = qova::ServerAddress::parse(server, &reason);
    if (!url) {
        if (error)
            *error = QStringLiteral("the server address %1 is not valid: %2")
                         .arg(qova::ServerAddress::forDisplay(server), reason);
        return false;
    }
    // The user field wins over a name written in the address. Mounting picks its account by the
    // same rule, so both must change together.
    const QString account = user.isEmpty() ? url->userName() : user;
    const auto saved = qova::ServerPasswords::lookup(*url, account);
    // An equal entry lets a repeated call succeed without writing again. When the entry is
    // missing, unreadable or different, the password of the older data is stored.
    if (saved && *saved == *legacyPassword)
        return true;
    return qova::ServerPasswords::store(*url, account, *legacyPassword, error);
}

QVariantMap NetworkShortcutData::withoutPassword(QVariantMap data)
{
    data.remove(kPassword);
    return data;
}

NetworkShortcutClass::NetworkShortcutClass()
    : QVActionClass(QStringLiteral("NetworkShortcut"), QStringLiteral("QVAction"))
{
}

QString NetworkShortcutClass::nameOfImageForModelID(int model) const
{
    switch (NetworkShortcutData::categoryOfAction(model)) {
    case 1:
    case 2:
        return QStringLiteral("Config.tiff");
    case 3:
        return QStringLiteral("Mount.tiff");
    default:
        return QString();
    }
}

QVariantMap NetworkShortcutClass::newDataForAction(int model) const
{
    QVariantMap dict = newDataForClass();
    dict.insert(QStringLiteral("actiondata"), NetworkShortcutData::dataForAction(model));
    // Model 3 looks up "ActionName3"; an empty text leaves the new action without a suggested
    // name.
    const QString name = localizedString(QStringLiteral("ActionName%1").arg(model));
    if (QVSuggestNameForNew() && !name.isEmpty())
        dict.insert(QStringLiteral("actionname"), name);
    return dict;
}
