// Peer process of the distributed-notification tests.
//   notify_peer <ping name> <answer name>: posts <ping name> with the shared nested userInfo, then
//     waits for <answer name> and checks that it carries the same userInfo back.
//   notify_peer <name> --exit: posts <name> and quits at once.
// Exit codes: 0 done (and answered with the same userInfo), 2 answered with another one, 3 the
// post failed, 4 no answer in time, 64 bad usage.
#include "DistributedNotificationCenter.h"
#include "PeerPayload.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: notify_peer <ping name> <answer name>|--exit\n");
        return 64;
    }
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    const QVariantMap expected = qova::test::nestedUserInfo();
    if (args.at(2) == QLatin1String("--exit"))
        return center.post(args.at(1), expected) ? 0 : 3;
    center.addObserver(args.at(2), [&](const QString &, const QVariantMap &userInfo) {
        const QString difference = qova::test::differenceBetween(userInfo, expected);
        if (!difference.isEmpty())
            std::fprintf(stderr, "notify_peer: answer differs at %s\n", qPrintable(difference));
        app.exit(difference.isEmpty() ? 0 : 2);
    });
    if (!center.post(args.at(1), expected))
        return 3;
    QTimer::singleShot(15000, &app, [&] {
        std::fprintf(stderr, "notify_peer: no answer\n");
        app.exit(4);
    });
    return app.exec();
}
