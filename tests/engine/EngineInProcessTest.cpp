// Engine classes inside the test process: the utility's alerts from worker threads, the hand-off
// of an action to the editor, the update checker against a feed served on loopback, and the
// feedback mail.
#include "EngineFixture.h"
#include "support/TempDir.h"

#include <QVAlertService.h>
#include <QVAppl.h>
#include <QVEditorLink.h>
#include <QVEngineFolders.h>
#include <QVUpdateChecker.h>
#include <QVUtility.h>

#include <Bundle.h>
#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <UserDefaults.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace qova::test;

namespace {

// Stands in for the user: hands out the queued answers in order, then 1 when none is left, and
// records each request with the thread it came on. The lists have no lock, so the alerts must come
// on one thread at a time.
class RecordingAlerts : public QVAlertService
{
public:
    int runAlert(const QVAlertRequest &request) override
    {
        threads.append(QThread::currentThread());
        shown.append(request);
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
    QList<int> answers;
    QList<QVAlertRequest> shown;
    QList<QThread *> threads;
};

bool editorOwnsItsName()
{
    return QDBusConnection::sessionBus()
        .interface()
        ->isServiceRegistered(QStringLiteral("org.qova.QovaEditor"))
        .value();
}

TEST(EngineUtility, AlertsOfAnyThreadAreShownOnTheMainThreadWithoutDeadlock)
{
    auto alerts = std::make_shared<RecordingAlerts>();
    // The 0 goes to the alert of the main thread below; the other three go to the workers in
    // whatever order their alerts are shown. After that the queue is empty.
    alerts->answers = {0, -1, 1, 0};
    QVAlertService::install(alerts);
    auto utility = QVUtility::sharedUtility();

    EXPECT_EQ(utility->runAlertPanelWithTitle(
                  QStringLiteral("main"), QStringLiteral("m"), QStringLiteral("A"), QStringLiteral("B")),
        0);
    // Workers wait for their answers while the main thread waits the engine's way (running its
    // event loop, as the quit sequence does for the editor).
    std::atomic<int> answered {0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&, i] {
            utility->runAlertPanel(QStringLiteral("worker %1").arg(i), QStringLiteral("m"), QStringLiteral("A"));
            ++answered;
        });
    // The wait has to run the event loop, since the workers' alerts are shown on this thread.
    // Joining the workers first would block it, and they would never get their answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered == 3; }, 10000));
    for (auto &worker : workers)
        worker.join();
    // One alert from the main thread and three from the workers.
    ASSERT_EQ(alerts->shown.size(), 4);
    for (QThread *thread : alerts->threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(utility->frontKeepingCount(), 0);

    // The engine quits while a worker waits for an alert the main thread will never show: the
    // worker is answered at once, and the queued alert does not show later.
    std::atomic<int> late {99};
    // The variable starts at 99, which none of the answers here uses, so the 1 expected later can
    // only come from a finished call.
    std::thread worker([&] {
        late = utility->runAlertPanel(
            QStringLiteral("late"), QStringLiteral("m"), QStringLiteral("A"), QStringLiteral("B"));
    });
    // A plain sleep, not QTest::qWait: the event loop must stand still here, or the alert would be
    // shown in the ordinary way. The 200 ms let the worker reach its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    utility->stopServingWorkers();
    worker.join();
    EXPECT_EQ(late, 1);
    // Runs the event loop again, so that an alert still in the queue would show now.
    QTest::qWait(50);
    // An alert that was shown would also have been answered 1, the queue being empty. The
    // unchanged count of 4 is what tells the two ways apart.
    EXPECT_EQ(alerts->shown.size(), 4);
    QVAlertService::install(nullptr);
}

TEST(EngineEditorLink, HandsAnActionToTheEditorByFileOrByNotification)
{
    TempDir temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.path(QStringLiteral("config")).toLocal8Bit());
    ScopedEnv local("QOVA_LOCAL_DOMAIN_DIR", temp.path(QStringLiteral("local")).toLocal8Bit());
    ScopedEnv log("QOVA_TEST_STANDIN_LOG", temp.path(QStringLiteral("standin.log")).toLocal8Bit());
    QDir().mkpath(temp.path(QStringLiteral("config")));
    auto standInLog = [&] {
        QFile file(temp.path(QStringLiteral("standin.log")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    };
    qova::Bundle::setMainBundlePath(makeEngineBundle(temp.path(QStringLiteral("with")), true));
    // Done after the environment and the bundle path are set, so that no folder worked out earlier
    // is used. The resources path is given after the reset and points to the build itself.
    QVEngineFolders::shared().resetForTests();
    QVEngineFolders::shared().setResourcesPath(QStringLiteral(QOVA_ENGINE_BUNDLE "/Contents/Resources"));
    const QString handOff = QVEngineFolders::shared().prefsPathForDataType(1) + QStringLiteral("/objecttoedit.plist");

    // No editor running: the hand-off file, then the editor.
    ASSERT_FALSE(editorOwnsItsName());
    ASSERT_TRUE(QVEditorLink::handActionToEditor(42));
    bool ok = false;
    const QVariantMap written = qova::PropertyList::readDictionaryFile(handOff, &ok);
    ASSERT_TRUE(ok);
    // The action number is stored as a list of one entry, here 42.
    EXPECT_EQ(written.value(QStringLiteral("actiontoedit")).toList(), QVariantList {42});
    EXPECT_TRUE(QTest::qWaitFor(editorOwnsItsName, 10000)) << qPrintable(standInLog());

    // The editor runs: it is told on the bus, and no file is written.
    QFile::remove(handOff);
    // The file of the first hand-off is gone by now, so the check for it below speaks for the
    // second hand-off alone.
    QVariantMap received;
    auto &center = qova::DistributedNotificationCenter::defaultCenter();
    // The test listens to the same notification as the editor would. The observer fills received
    // while the wait below runs the event loop.
    const auto token = center.addObserver(QStringLiteral("QVLauncherNotification"),
        [&](const QString &, const QVariantMap &userInfo) { received = userInfo; });
    ASSERT_TRUE(QVEditorLink::handActionToEditor(7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    // The observer refers to the local variable received, so it must not outlive this test.
    center.removeObserver(token);
    EXPECT_EQ(received.value(QStringLiteral("action")).toString(), QStringLiteral("editaction"));
    EXPECT_EQ(received.value(QStringLiteral("param0")).toLongLong(), 7);
    EXPECT_FALSE(QFile::exists(handOff));

    // Asked to quit, the editor leaves within the limit.
    EXPECT_TRUE(QVEditorLink::shared().quiteEditor());
    EXPECT_TRUE(standInLog().contains(QStringLiteral("quit asked")));
    EXPECT_FALSE(editorOwnsItsName());

    // No editor in the bundle: nothing is written or started.
    qova::Bundle::setMainBundlePath(makeEngineBundle(temp.path(QStringLiteral("without")), false));
    EXPECT_FALSE(QVEditorLink::handActionToEditor(9));
    EXPECT_FALSE(QFile::exists(handOff));
    // Only the hand-off of action 42 started an editor: action 7 went to the running one, and
    // action 9 found none in the bundle.
    EXPECT_EQ(standInLog().count(QStringLiteral("started")), 1);

    qova::Bundle::setMainBundlePath({});
    QVEngineFolders::shared().resetForTests();
}

// Serves one answer per connection: the status line and body given.
class FeedServer : public QObject
{
public:
    FeedServer()
    {
        // No port is named, so the system picks a free one and url() reports it.
        m_server.listen(QHostAddress::LocalHost);
        // The server lives on the thread of the test and answers only while that thread runs its
        // event loop, as it does during finished.wait().
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request may come in several pieces; the answer waits for the blank line
                    // that ends the headers.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes the connection only after the pending bytes of the answer have been
                    // written.
                    socket->disconnectFromHost();
                });
                // The deletion is left to the event loop because the socket is still emitting its
                // signal at this point.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort()); }
    // Read when a request is answered, so a test changes the feed by assigning a new body between
    // checks.
    QByteArray body;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

TEST(EngineUpdateChecker, TellsTheUserAboutANewerVersionFromTheFeed)
{
    TempDir temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.path(QStringLiteral("config")).toLocal8Bit());
    qova::UserDefaults::setSharedProgramName(QStringLiteral("QovaUpdateTest"));
    qova::Bundle::setMainBundlePath(QStringLiteral(QOVA_ENGINE_BUNDLE));
    auto alerts = std::make_shared<RecordingAlerts>();
    QVAlertService::install(alerts);
    auto &checker = QVUpdateChecker::shared();
    // A fixed version keeps the cases independent of the version that was built: 0.2.0 is newer,
    // 0.1.0 is the same.
    checker.setCurrentVersion(QStringLiteral("0.1.0"));
    FeedServer server;
    // Listens just long enough to be given a free port, then closes, which leaves an address where
    // nobody answers. The URL is made before close(), since the port is lost with it.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/feed.json").arg(closed.serverPort());
    closed.close();

    using Outcome = QVUpdateChecker::Outcome;
    struct Case
    {
        const char *name;
        QString address;
        QByteArray body;
        bool userRequested;
        Outcome outcome;
        QString alertTitle; // empty: no alert
    };
    const QByteArray newer = R"({"version": "0.2.0", "page": "https://example.org/qova/0.2.0"})";
    // A newer version is told even when the check was automatic; being up to date or failing is
    // told only when the user asked. The version "0.1" is expected to count as equal to "0.1.0".
    const Case cases[] = {
        {"newer version", server.url(), newer, false, Outcome::NewerAvailable,
            QStringLiteral("A new version of Qova is available")},
        {"same version", server.url(), R"({"version": "0.1.0", "page": "https://example.org/qova"})", false,
            Outcome::UpToDate, {}},
        {"same version, asked", server.url(), R"({"version": "0.1", "page": "https://example.org/qova"})", true,
            Outcome::UpToDate, QStringLiteral("Qova is up to date")},
        {"not a feed", server.url(), "<html>nothing here</html>", false, Outcome::Failed, {}},
        {"page not a web address", server.url(), R"({"version": "0.2.0", "page": "file:///etc/passwd"})", false,
            Outcome::Failed, {}},
        {"server gone, asked", closedUrl, {}, true, Outcome::Failed, QStringLiteral("The update check failed")},
        {"no address", QString(), {}, false, Outcome::NoFeed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qova::UserDefaults::shared().setObject(c.address, QStringLiteral("QVUpdateFeedURL"));
        server.body = c.body;
        alerts->shown.clear();
        alerts->answers = {0};
        // The spy has to exist before checkNow(), because the check may finish inside that call.
        QSignalSpy finished(&checker, &QVUpdateChecker::checkFinished);
        checker.checkNow(c.userRequested);
        // Accepts both a check that has already finished and one that ends within 10 seconds;
        // wait() alone would miss the first kind.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
        EXPECT_EQ(finished.at(0).at(0).value<Outcome>(), c.outcome) << qPrintable(finished.at(0).at(1).toString());
        if (c.alertTitle.isEmpty()) {
            EXPECT_TRUE(alerts->shown.isEmpty());
        } else {
            ASSERT_EQ(alerts->shown.size(), 1);
            EXPECT_EQ(alerts->shown.at(0).title, c.alertTitle);
        }
    }

    // Automatic checks switched on by the preferences: a check at start, then every 86400 s.
    qova::UserDefaults::shared().setObject(server.url(), QStringLiteral("QVUpdateFeedURL"));
    server.body = newer;
    // The queued answers are left as they are: the last case showed no alert, so its 0 serves the
    // check at start.
    alerts->shown.clear();
    checker.applyPreferencesAtStart(true);
    QSignalSpy finished(&checker, &QVUpdateChecker::checkFinished);
    checker.start();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(alerts->shown.size(), 1);
    EXPECT_TRUE(alerts->shown.at(0).message.contains(QStringLiteral("0.2.0")));
    EXPECT_EQ(checker.scheduledInterval(), 86400);
    // Once the check-at-start default exists, the preferences no longer change it.
    checker.applyPreferencesAtStart(false);
    EXPECT_TRUE(qova::UserDefaults::shared().boolForKey(QStringLiteral("QVUpdateCheckAtStart")));
    // "versioncheck" NO from the editor stops the schedule.
    checker.setCheckVersion(true);
    checker.setCheckVersion(false);
    EXPECT_EQ(checker.scheduledInterval(), 0);
    // Stopping the schedule removes the key altogether instead of storing a zero.
    EXPECT_FALSE(qova::UserDefaults::shared().objectForKey(QStringLiteral("QVUpdateCheckInterval")).isValid());

    QVAlertService::install(nullptr);
    qova::Bundle::setMainBundlePath({});
}

TEST(EngineExceptions, FeedbackMailCarriesTheReasonIntact)
{
    qova::Bundle::setMainBundlePath(QStringLiteral(QOVA_ENGINE_BUNDLE));
    // Holds the characters that have a meaning in a URL query, a letter outside ASCII and a line
    // break.
    const QString reason = QStringLiteral("bad & worse? 100% sûr\nsecond=line #1");
    const QUrl url = QVAppl::feedbackMailUrl(reason);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("feedback@qova.invalid"));
    const QUrlQuery query(url);
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(reason));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).contains(QStringLiteral("0.1")));
    // The one bare ampersand separates subject from body, so the one in the reason must be
    // encoded. A bare # would cut the text off as a fragment.
    EXPECT_EQ(url.toEncoded().count('&'), 1);
    EXPECT_EQ(url.toEncoded().count('#'), 0);
    qova::Bundle::setMainBundlePath({});
}

} // namespace
