#include "ServerVolumes.h"

#include "NetworkLog.h"

#include <QFile>
#include <QFileInfo>

#include <gio/gio.h>

namespace qova {

namespace {

// A main context of the calling thread's own, run until the operation's callback comes: GIO
// answers asynchronous operations in the thread-default context of the caller.
struct LocalLoop
{
    GMainContext *context = g_main_context_new();
    GMainLoop *loop = g_main_loop_new(context, FALSE);
    LocalLoop() { g_main_context_push_thread_default(context); }
    ~LocalLoop()
    {
        // GDBus frees what a signal subscription made in this context held (the proxies GIO and
        // gvfs create for an operation) from an idle source of the context: run what is pending,
        // or those blocks leak with the context (bounded: a source that keeps itself ready must
        // not hold the thread here).
        for (int i = 0; i < 100 && g_main_context_iteration(context, FALSE); ++i) { }
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
    void run() { g_main_loop_run(loop); }
    void quit() { g_main_loop_quit(loop); }
};

struct Credentials
{
    QByteArray user;
    QByteArray password;
    int asked = 0;
};

void askPassword(GMountOperation *op, const char *, const char *defaultUser, const char *defaultDomain,
    GAskPasswordFlags flags, gpointer data)
{
    auto *credentials = static_cast<Credentials *>(data);
    // A second question means the server refused what was sent: asking again would loop.
    if (credentials->asked++ > 0) {
        g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
        return;
    }
    if (flags & G_ASK_PASSWORD_NEED_USERNAME)
        g_mount_operation_set_username(op, credentials->user.isEmpty() ? defaultUser : credentials->user.constData());
    if (flags & G_ASK_PASSWORD_NEED_DOMAIN)
        g_mount_operation_set_domain(op, defaultDomain);
    if (flags & G_ASK_PASSWORD_NEED_PASSWORD)
        g_mount_operation_set_password(op, credentials->password.constData());
    if (flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED)
        g_mount_operation_set_anonymous(op, credentials->user.isEmpty() && credentials->password.isEmpty());
    g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
    g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

// Questions (an unknown host key, say) are the user's to answer, not a shortcut's.
void askQuestion(GMountOperation *op, const char *, const char **, gpointer)
{
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
}

struct Outcome
{
    LocalLoop *loop;
    ServerVolumes::Result result;
};

void take(GError *error, Outcome *outcome)
{
    if (error) {
        // A code of 0 is G_IO_ERROR_FAILED: keep failures apart from success.
        outcome->result.code = error->code == 0 ? -1 : error->code;
        outcome->result.message = QString::fromUtf8(error->message);
        g_error_free(error);
    }
    outcome->loop->quit();
}

void secureClear(QByteArray &bytes)
{
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

} // namespace

ServerVolumes::Result ServerVolumes::mount(const QUrl &url, const QString &user, const QString &password)
{
    LocalLoop loop;
    Credentials credentials {user.toUtf8(), password.toUtf8(), 0};
    GMountOperation *op = g_mount_operation_new();
    g_signal_connect(op, "ask-password", G_CALLBACK(askPassword), &credentials);
    g_signal_connect(op, "ask-question", G_CALLBACK(askQuestion), nullptr);
    // The address given to GIO carries no password.
    QUrl address = url;
    address.setPassword(QString());
    if (!user.isEmpty())
        address.setUserName(user);
    GFile *file = g_file_new_for_uri(address.toString(QUrl::FullyEncoded).toUtf8().constData());
    Outcome outcome {&loop, {}};
    g_file_mount_enclosing_volume(
        file, G_MOUNT_MOUNT_NONE, op, nullptr,
        [](GObject *source, GAsyncResult *result, gpointer data) {
            GError *error = nullptr;
            g_file_mount_enclosing_volume_finish(G_FILE(source), result, &error);
            take(error, static_cast<Outcome *>(data));
        },
        &outcome);
    loop.run();
    g_object_unref(file);
    g_object_unref(op);
    secureClear(credentials.password);
    return outcome.result;
}

ServerVolumes::Result ServerVolumes::unmount(const QString &pathOrAddress)
{
    if (pathOrAddress.isEmpty())
        return {-1, QStringLiteral("no path"), false};
    LocalLoop loop;
    GFile *file = QFileInfo(pathOrAddress).isAbsolute()
        ? g_file_new_for_path(QFile::encodeName(pathOrAddress).constData())
        : g_file_new_for_uri(pathOrAddress.toUtf8().constData());
    GError *error = nullptr;
    GMount *mount = g_file_find_enclosing_mount(file, nullptr, &error);
    g_object_unref(file);
    if (!mount) {
        Result result {error && error->code ? error->code : -1,
            error ? QString::fromUtf8(error->message) : QStringLiteral("no mount"), false};
        if (error)
            g_error_free(error);
        return result;
    }
    Outcome outcome {&loop, {}};
    g_mount_unmount_with_operation(
        mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
        [](GObject *source, GAsyncResult *result, gpointer data) {
            GError *error = nullptr;
            g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error);
            take(error, static_cast<Outcome *>(data));
        },
        &outcome);
    loop.run();
    g_object_unref(mount);
    return outcome.result;
}

} // namespace qova
