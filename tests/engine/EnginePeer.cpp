// Peer process of the engine tests.
//   engine_peer [editor]: stands in for the editor. Owns the editor's bus name and obeys its Quit
//     method (unless QOVA_TEST_STANDIN_IGNORE_QUIT=1, like an editor stuck in a modal panel).
//     Appends what happens to the file named by QOVA_TEST_STANDIN_LOG: "started <pid>",
//     "quit asked", "quit ignored", "name taken".
//   engine_peer post <action>: posts "QVEditorNotification" {"action": <action>} and stays on the
//     bus long enough for receivers to learn who it is.
#include "DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace {

void note(const QByteArray &line)
{
    QFile file(qEnvironmentVariable("QOVA_TEST_STANDIN_LOG"));
    if (file.fileName().isEmpty() || !file.open(QIODevice::Append))
        return;
    file.write(line + '\n');
}

class StandInEditor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qova.QovaEditor")

public Q_SLOTS:
    Q_SCRIPTABLE void Quit()
    {
        if (qEnvironmentVariable("QOVA_TEST_STANDIN_IGNORE_QUIT") == QLatin1String("1")) {
            note("quit ignored");
            return;
        }
        note("quit asked");
        QTimer::singleShot(0, qApp, [] { qApp->exit(0); });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("post")) {
        auto &center = qova::DistributedNotificationCenter::defaultCenter();
        if (!center.post(QStringLiteral("QVEditorNotification"), {{QStringLiteral("action"), args.at(2)}}))
            return 3;
        QTimer::singleShot(1500, &app, &QCoreApplication::quit);
        return app.exec();
    }
    auto bus = QDBusConnection::sessionBus();
    StandInEditor editor;
    bus.registerObject(QStringLiteral("/org/qova/QovaEditor"), &editor, QDBusConnection::ExportScriptableSlots);
    if (!bus.registerService(QStringLiteral("org.qova.QovaEditor"))) {
        note("name taken");
        return 3;
    }
    note("started " + QByteArray::number(qint64(getpid())));
    return app.exec();
}

#include "EnginePeer.moc"
