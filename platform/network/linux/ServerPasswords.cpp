/*
 * Looks up and saves file server passwords through libsecret. Both calls describe an item by the
 * same attribute table, so lookup() finds what store() saved when server, scheme, port and user
 * agree.
 */
#include "ServerPasswords.h"

#include <libsecret/secret.h>

namespace qova {

namespace {

GHashTable *attributesFor(const QUrl &server, const QString &user)
{
    GHashTable *attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    const auto put = [attributes](const char *key, const QString &value) {
        if (!value.isEmpty())
            g_hash_table_insert(attributes, g_strdup(key), g_strdup(value.toUtf8().constData()));
    };
    put("server", server.host());
    put("protocol", server.scheme());
    put("user", user);
    if (server.port() > 0)
        put("port", QString::number(server.port()));
    return attributes;
}

QString takeMessage(GError *error)
{
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

} // namespace

std::optional<QString> ServerPasswords::lookup(const QUrl &server, const QString &user, QString *error)
{
    GHashTable *attributes = attributesFor(server, user);
    GError *gerror = nullptr;
    gchar *secret = secret_password_lookupv_sync(SECRET_SCHEMA_COMPAT_NETWORK, attributes, nullptr, &gerror);
    g_hash_table_unref(attributes);
    if (gerror) {
        const QString message = takeMessage(gerror);
        if (error)
            *error = message;
        return std::nullopt;
    }
    // Null without a GError means that nothing matched; error is left untouched.
    if (!secret)
        return std::nullopt;
    const QString password = QString::fromUtf8(secret);
    secret_password_free(secret);
    return password;
}

bool ServerPasswords::store(const QUrl &server, const QString &user, const QString &password, QString *error)
{
    GHashTable *attributes = attributesFor(server, user);
    const QString label = QStringLiteral("%1@%2").arg(user, server.host());
    GError *gerror = nullptr;
    const bool stored = secret_password_storev_sync(SECRET_SCHEMA_COMPAT_NETWORK, attributes, SECRET_COLLECTION_DEFAULT,
        label.toUtf8().constData(), password.toUtf8().constData(), nullptr, &gerror);
    g_hash_table_unref(attributes);
    // takeMessage() frees gerror; when the caller wants no message, the other branch does.
    if (!stored && error)
        *error = gerror ? takeMessage(gerror) : QStringLiteral("the keyring refused the password");
    else if (gerror)
        g_error_free(gerror);
    return stored;
}

} // namespace qova
