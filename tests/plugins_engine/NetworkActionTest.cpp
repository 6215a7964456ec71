// The network action's engine half: locations against a stand-in NetworkManager
// (python-dbusmock's template) on a private system bus, the menu of locations in the engine's
// floating menu, and volumes mounted through the desktop's gvfs on the private session bus, with
// passwords in a gnome-keyring started for the test.
#include "../power/SystemBusFixture.h"
#include "NetworkShortcutData.h"
#include "ThreadedActionRun.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <Bundle.h>
#include <ClassRegistry.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVUtility.h>
#include <ServerAddress.h>
#include <SystemBus.h>
#include <linux/ServerPasswords.h>

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using qova::test::LogCapture;
using qova::test::TempDir;
using qova::test::ThreadedActionRun;

// The shared data model is compiled into the test as into each half; the test's copy of the
// class makes no actions (the plug-in's own does).
std::shared_ptr<QVAction> NetworkShortcutClass::createInstance() const
{
    return nullptr;
}

namespace {

std::shared_ptr<QVAction> networkAction(const QVariantMap &data)
{
    return QVAction::actionWithDictionaryInLauncher(
        {{QStringLiteral("actionclass"), QStringLiteral("NetworkShortcut")}, {QStringLiteral("actionID"), 5u},
            {QStringLiteral("actionname"), QStringLiteral("network")}, {QStringLiteral("actiondata"), data}});
}

// Runs the action on a thread of its own; the main thread serves its menu meanwhile.
struct NetworkRun : ThreadedActionRun
{
    explicit NetworkRun(const std::shared_ptr<QVAction> &action)
        : ThreadedActionRun(action, 30000)
    {
    }
    explicit NetworkRun(const QVariantMap &data)
        : NetworkRun(networkAction(data))
    {
    }
};

// A program run to its end; its output.
QString runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QByteArray utf16WithMark(const QString &text)
{
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

class NetworkAction : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        // The desktop's daemons (gvfs, the keyring) that the private session bus starts, and
        // GIO in this process, keep their files in the test's folders, never the user's.
        const QString home = s_dir->path(QStringLiteral("home"));
        const QString runtime = s_dir->path(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QMap<QString, QString> folders {{QStringLiteral("HOME"), home},
            {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
            {QStringLiteral("XDG_CACHE_HOME"), home + QLatin1String("/.cache")},
            {QStringLiteral("XDG_DATA_HOME"), home + QLatin1String("/.local/share")},
            {QStringLiteral("XDG_CONFIG_HOME"), home + QLatin1String("/.config")}};
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            qputenv(it.key().toLatin1().constData(), it.value().toLocal8Bit());
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QDBusMessage update = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("UpdateActivationEnvironment"));
        update.setArguments({QVariant::fromValue(folders)});
        const QDBusMessage updated = QDBusConnection::sessionBus().call(update);
        ASSERT_EQ(updated.type(), QDBusMessage::ReplyMessage) << qPrintable(updated.errorMessage());
        if (!qova::ClassRegistry::shared().classNamed(QStringLiteral("NetworkShortcut"))) {
            QString error;
            ASSERT_TRUE(qova::Bundle::bundleWithPath(QStringLiteral(QOVA_ENGINE_PLUGINS "/NetworkShortcut.bundle"))
                            ->load(&error))
                << qPrintable(error);
        }
        QVHostServices::install(QVUtility::sharedUtility());
        // First, so that no lookup starts a keyring of its own through the bus.
        ASSERT_NO_FATAL_FAILURE(startKeyring());
    }
    static void TearDownTestSuite()
    {
        for (QProcess *p : {s_networkManager, s_keyring}) {
            if (p) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
                delete p;
            }
        }
        s_networkManager = s_keyring = nullptr;
        QVHostServices::install(nullptr);
        delete s_dir;
    }

    static bool waitForName(const QDBusConnection &bus, const QString &name)
    {
        return QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(name).value(); }, 20000);
    }

    // The stand-in NetworkManager on the private system bus the code under test is pointed at.
    static void startNetworkManager()
    {
        if (s_networkManager)
            return;
        const QString address = qova::test::privateSystemBusAddress();
        qputenv(qova::SystemBus::kAddressVariable, address.toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("NM_BUS_ADDRESS"), address);
        s_nmEnv = env;
        s_networkManager = new QProcess;
        s_networkManager->setProcessEnvironment(env);
        s_networkManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_networkManager->start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"), QStringLiteral("--template"),
                QStringLiteral("networkmanager")});
        const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("nm-test"));
        ASSERT_TRUE(waitForName(bus, QStringLiteral("org.freedesktop.NetworkManager")));
    }
    static QString nm(const QStringList &arguments)
    {
        return runProgram(QStringLiteral("/usr/bin/python3"),
            QStringList {QStringLiteral(QOVA_TEST_DATA_DIR "/nm.py")} + arguments, s_nmEnv);
    }

    // A keyring of the test's own, unlocked, owning the Secret Service name on the session bus.
    static void startKeyring()
    {
        if (s_keyring)
            return;
        const QString home = s_dir->path(QStringLiteral("keyring"));
        QDir().mkpath(home + QLatin1String("/run"));
        QFile::setPermissions(home + QLatin1String("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QLatin1String("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QLatin1String("/run"));
        s_keyring = new QProcess;
        s_keyring->setProcessEnvironment(env);
        s_keyring->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_keyring->start(QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
        ASSERT_TRUE(s_keyring->waitForStarted(10000));
        s_keyring->write("keyring password");
        s_keyring->closeWriteChannel();
        ASSERT_TRUE(waitForName(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.secrets")));
    }

    static TempDir *s_dir;
    static QProcess *s_networkManager;
    static QProcess *s_keyring;
    static QProcessEnvironment s_nmEnv;
};

TempDir *NetworkAction::s_dir = nullptr;
QProcess *NetworkAction::s_networkManager = nullptr;
QProcess *NetworkAction::s_keyring = nullptr;
QProcessEnvironment NetworkAction::s_nmEnv;

TEST(ServerAddresses, JoinedWithOneSlashAndShownWithoutPasswords)
{
    const struct
    {
        const char *address;
        const char *directory;
        const char *joined;
    } joins[] = {
        {"smb://host/share/", "/dir", "smb://host/share/dir"},
        {"smb://host/share", "dir", "smb://host/share/dir"},
        {"smb://host/share/", "dir", "smb://host/share/dir"},
        {"smb://host/share", "/dir", "smb://host/share/dir"},
        {"smb://host/share", "", "smb://host/share"},
        {"smb://host", "50%", "smb://host/50%"},
    };
    for (const auto &j : joins) {
        EXPECT_EQ(qova::ServerAddress::join(QString::fromUtf8(j.address), QString::fromUtf8(j.directory)),
            QString::fromUtf8(j.joined));
    }
    // Addresses alone and inside messages, valid or not, with passwords that hold the characters
    // that end a user part.
    const struct
    {
        const char *text;
        const char *shown;
    } shown[] = {
        {"sftp://me:pw@host:22/dir", "sftp://me@host:22/dir"},
        {"smb://me:p%w@host/%", "smb://me@host/%"},
        {"smb://me:s3cret@host:99999/share", "smb://me@host:99999/share"},
        {"smb://me:s3/cr@et@host/share", "smb://me@host/share"},
        {"smb://me:s3cr et@fi les/share", "smb://me@fi les/share"},
        {"me:s3cret@host/share", "me@host/share"},
        {"cannot mount \"smb://me:s3cret@host/a\" or ftp://you:pw2@other/b: refused",
            "cannot mount \"smb://me@host/a\" or ftp://you@other/b: refused"},
        {"smb://host/share: no such share for admin@example.org",
            "smb://host/share: no such share for admin@example.org"},
        {"smb://me@host/share", "smb://me@host/share"},
        {"Invalid port or port number out of range", "Invalid port or port number out of range"},
    };
    for (const auto &c : shown)
        EXPECT_EQ(qova::ServerAddress::forDisplay(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
    QString reason;
    EXPECT_FALSE(qova::ServerAddress::parse(QStringLiteral("smb://me:s3cret@host:99999/s3cret"), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(QLatin1String("s3cret"))) << qPrintable(reason);
    EXPECT_TRUE(qova::ServerAddress::parse(QStringLiteral("smb://host/a%20b")));
    EXPECT_FALSE(qova::ServerAddress::parse(QStringLiteral("smb://host/a%2")));
    EXPECT_FALSE(qova::ServerAddress::parse(QStringLiteral("smb:///share")));
}

TEST_F(NetworkAction, LocationsAreNetworkManagerProfilesMadeCurrentOverTheBus)
{
    ASSERT_NO_FATAL_FAILURE(startNetworkManager());
    nm({QStringLiteral("add"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")});

    EXPECT_FALSE(NetworkRun(QVariantMap {{"Action", 1}, {"Config", "A"}}).result());
    EXPECT_EQ(nm({QStringLiteral("active")}), QStringLiteral("A\n"));
    // The current location again: nothing is asked of NetworkManager.
    EXPECT_FALSE(NetworkRun(QVariantMap {{"Action", 1}, {"Config", "A"}}).result());
    EXPECT_EQ(nm({QStringLiteral("active")}), QStringLiteral("A\n"));
    // Names compare exactly.
    const auto error = NetworkRun(QVariantMap {{"Action", 1}, {"Config", "a"}}).result();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, QStringLiteral("The network location a cannot be made current."));

    {
        SCOPED_TRACE("the menu lists the locations by name, the current one checked");
        NetworkRun run(QVariantMap {{"Action", 2}});
        QMenu *menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            20000));
        QStringList titles;
        QStringList checked;
        QAction *wanted = nullptr;
        for (QAction *item : menu->actions()) {
            titles.append(item->text());
            if (item->isChecked())
                checked.append(item->text());
            if (item->text() == QLatin1String("c"))
                wanted = item;
        }
        EXPECT_EQ(titles, (QStringList {"A", "b", "c"}));
        EXPECT_EQ(checked, QStringList {"A"});
        ASSERT_TRUE(wanted);
        menu->setActiveAction(wanted);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_FALSE(run.result());
        EXPECT_TRUE(nm({QStringLiteral("active")}).contains(QLatin1String("c\n")));
    }

    {
        SCOPED_TRACE("an engine menu shows the locations as the submenu of the action's item");
        const auto action = networkAction(QVariantMap {{"Action", 2}});
        const auto submenu = action->validateMenuItem();
        ASSERT_TRUE(submenu);
        QStringList titles;
        QStringList checked;
        int wanted = -1;
        for (const auto &item : submenu->items) {
            titles.append(item.title);
            if (item.checked)
                checked.append(item.title);
            if (item.title == QLatin1String("b"))
                wanted = item.tag;
        }
        EXPECT_EQ(titles, (QStringList {"A", "b", "c"}));
        EXPECT_EQ(checked.size(), 1) << qPrintable(checked.join(','));
        ASSERT_GE(wanted, 0);
        submenu->choose(wanted);
        EXPECT_TRUE(nm({QStringLiteral("active")}).contains(QLatin1String("b\n")));
        EXPECT_FALSE(networkAction(QVariantMap {{"Action", 1}, {"Config", "A"}})->validateMenuItem());
    }

    {
        SCOPED_TRACE("NetworkManager refuses");
        nm({QStringLiteral("refuse")});
        const auto refused = NetworkRun(QVariantMap {{"Action", 1}, {"Config", "b"}}).result();
        ASSERT_TRUE(refused);
        EXPECT_EQ(*refused, QStringLiteral("The network location b cannot be made current."));
    }
}

TEST_F(NetworkAction, AddressesAreCheckedBeforeMountingAndShownWithoutPasswords)
{
    const struct
    {
        const char *name;
        QVariantMap data;
        QString error;
    } cases[] = {
        {"a stray percent sign in the folder", {{"Action", 3}, {"Server", "smb://files/"}, {"Directory", "/100% done"}},
            QStringLiteral("The server address smb://files/100% done is not valid: a \"%\" that begins no escape.")},
        {"no scheme", {{"Action", 3}, {"Server", "files.example.org"}, {"Directory", "share"}},
            QStringLiteral("The server address files.example.org/share is not valid: no scheme")},
        {"credentials in a bad address", {{"Action", 3}, {"Server", "smb://bob:s3cret@files/%zz"}},
            QStringLiteral("The server address smb://bob@files/%zz is not valid")},
        {"credentials in a good address", {{"Action", 3}, {"Server", "nosuchscheme://bob:s3cret@files/share"}},
            QStringLiteral("The server nosuchscheme://bob@files/share could not be mounted")},
        {"nothing to unmount", {{"Action", 4}, {"Server", ""}}, QStringLiteral("unmountVolume error -1")},
        {"model 0 does nothing", {{"Action", 0}}, QString()},
        {"model 5 does nothing", {{"Action", 5}, {"Server", "smb://files/"}}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto error = NetworkRun(c.data).result();
        if (c.error.isEmpty()) {
            EXPECT_FALSE(error) << qPrintable(*error);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith(c.error)) << qPrintable(*error);
        EXPECT_FALSE(error->contains(QLatin1String("s3cret")));
        EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QLatin1String("s3cret")));
    }
}

TEST_F(NetworkAction, VolumesMountAndUnmountThroughTheDesktopsVirtualFileSystem)
{
    // gvfs's own test back-end mounts this computer's folders: a real mount through the
    // desktop's daemon, which this machine can run. Remote back-ends are not installed here:
    // mounting one answers the error the user would see.
    EXPECT_FALSE(NetworkRun(QVariantMap {{"Action", 3}, {"Server", "localtest://files"}, {"Directory", "/"}}).result());
    EXPECT_TRUE(runProgram(QStringLiteral("gio"), {QStringLiteral("mount"), QStringLiteral("-l")})
                    .contains(QLatin1String("localtest")));
    EXPECT_FALSE(NetworkRun(QVariantMap {{"Action", 4}, {"Server", "localtest:///tmp"}}).result());
    EXPECT_FALSE(runProgram(QStringLiteral("gio"), {QStringLiteral("mount"), QStringLiteral("-l")})
                     .contains(QLatin1String("localtest")));

    const auto notMounted = NetworkRun(QVariantMap {{"Action", 4}, {"Server", "localtest:///tmp"}}).result();
    ASSERT_TRUE(notMounted);
    EXPECT_TRUE(notMounted->startsWith(QLatin1String("unmountVolume error"))) << qPrintable(*notMounted);
    const auto missing
        = NetworkRun(QVariantMap {{"Action", 4}, {"Server", s_dir->path(QStringLiteral("nothing/here"))}}).result();
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->startsWith(QLatin1String("unmountVolume error"))) << qPrintable(*missing);

    const auto remote
        = NetworkRun(QVariantMap {{"Action", 3}, {"Server", "ftp://127.0.0.1:9/"}, {"User", "bob"}}).result();
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->startsWith(QLatin1String("The server ftp://127.0.0.1:9/ could not be mounted (error ")))
        << qPrintable(*remote);
}

TEST_F(NetworkAction, AServerAsksForThePasswordTheKeyringKeeps)
{
    const QString password = QStringLiteral("ftp pass 7");
    s_dir->writeFile(QStringLiteral("ftp/readme.txt"), "served\n");
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(QOVA_TEST_DATA_DIR "/ftp.py"), s_dir->path(QStringLiteral("ftp")), password});
    ASSERT_TRUE(server.waitForReadyRead(20000)) << "the FTP server did not start";
    const QString port = QString::fromUtf8(server.readLine()).trimmed();
    const QUrl address(QStringLiteral("ftp://127.0.0.1:%1/").arg(port));
    const auto stop = qScopeGuard([&] {
        server.kill();
        server.waitForFinished(5000);
    });

    LogCapture log;
    {
        SCOPED_TRACE("a wrong password is sent once and the mount fails");
        ASSERT_TRUE(qova::ServerPasswords::store(address, QStringLiteral("bob"), QStringLiteral("wrong")));
        const auto error
            = NetworkRun(QVariantMap {{"Action", 3}, {"Server", address.toString()}, {"User", "bob"}}).result();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith(QStringLiteral("The server %1 could not be mounted").arg(address.toString())))
            << qPrintable(*error);
    }
    ASSERT_TRUE(qova::ServerPasswords::store(address, QStringLiteral("bob"), password));
    EXPECT_FALSE(
        NetworkRun(QVariantMap {{"Action", 3}, {"Server", address.toString()}, {"Directory", "/"}, {"User", "bob"}})
            .result());
    // The volume is the user's on that server.
    const QString mounted = QStringLiteral("ftp://bob@127.0.0.1:%1/").arg(port);
    EXPECT_TRUE(
        runProgram(QStringLiteral("gio"), {QStringLiteral("list"), mounted}).contains(QLatin1String("readme.txt")));
    EXPECT_FALSE(NetworkRun(QVariantMap {{"Action", 4}, {"Server", mounted + QLatin1String("readme.txt")}}).result());
    EXPECT_FALSE(runProgram(QStringLiteral("gio"), {QStringLiteral("mount"), QStringLiteral("-l")})
                     .contains(QLatin1String("ftp")));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(password) || line.contains(QLatin1String("wrong"))) << qPrintable(line);
}

TEST_F(NetworkAction, ClearPasswordsOfOlderDataMoveToTheSecretService)
{
    ASSERT_NO_FATAL_FAILURE(startKeyring());
    const QString password = QStringLiteral("pässwörd 42");
    const QVariantMap data {{"Action", 3}, {"Server", "ftp://files.example.org/"}, {"Directory", "pub"},
        {"User", "bob"}, {"Password", utf16WithMark(password)}};

    // The shared data model reads it for both halves.
    const NetworkShortcutData read = NetworkShortcutData::fromActionData(data);
    ASSERT_TRUE(read.legacyPassword);
    EXPECT_EQ(*read.legacyPassword, password);

    const auto action = networkAction(data);
    // Until it has moved, it stays in the data, so nothing is lost.
    EXPECT_TRUE(action->dataValue()->contains(QStringLiteral("Password")));
    LogCapture log;
    const auto error = NetworkRun(action).result();
    // The server does not exist; the password was moved on the way.
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->contains(password));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(password)) << qPrintable(line);
    EXPECT_FALSE(action->dataValue()->contains(QStringLiteral("Password")));
    EXPECT_FALSE(action->dictValue().value(QStringLiteral("actiondata")).toMap().contains(QStringLiteral("Password")));
    EXPECT_EQ(qova::ServerPasswords::lookup(QUrl(QStringLiteral("ftp://files.example.org/")), QStringLiteral("bob")),
        password);
}

} // namespace
