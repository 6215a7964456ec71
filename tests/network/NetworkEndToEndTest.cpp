// Network launchers end to end: the engine started from (a copy of) its bundle in a private
// network namespace (unshare); the test adds and removes IPv4 addresses there (nsenter, ip) and
// network launchers run command shortcuts that leave marks in a file. Where namespaces cannot
// be made, the test skips and says why.
#include "../engine/EngineEndToEnd.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::test;

namespace {

// Runs a command; answers its error text, empty on success.
QString run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        return program + QStringLiteral(" did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError()).trimmed()
            + QStringLiteral(" (exit %1)").arg(process.exitCode());
    return {};
}

class NetworkEndToEnd : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        const QString error = run("unshare", {"-rn", "true"});
        if (!error.isEmpty())
            GTEST_SKIP() << "cannot make a private network namespace here: " << qPrintable(error);
        EngineEndToEnd::SetUp();
    }

    void startInNamespace()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // unshare runs the engine in its own process: the engine's process ID names the namespace.
        m_engine
            = std::make_unique<ChildProcess>("unshare", QStringList {"-rn", m_bundle + "/Contents/MacOS/Qova"}, env);
        ASSERT_TRUE(m_engine->waitForOutput("QVAppl finishLaunching done", 30000)) << qPrintable(m_engine->output());
    }
    // ip(8) in the engine's namespace.
    QString ip(const QStringList &arguments, const QByteArray &input = {}) const
    {
        const QString pid = QString::number(m_engine->process().processId());
        return run("nsenter", QStringList {"-t", pid, "-U", "-n", "--preserve-credentials", "ip"} + arguments, input);
    }
    void addInterface(const QString &name)
    {
        if (!ip({"link", "add", name, "type", "dummy"}).isEmpty()) {
            ASSERT_EQ(ip({"link", "add", name, "type", "bridge"}), QString());
        }
        ASSERT_EQ(ip({"link", "set", name, "up"}), QString());
    }
    bool waitForMarks(const QStringList &expected) const
    {
        return QTest::qWaitFor([&] { return marks() == expected; }, 10000);
    }
};

TEST_F(NetworkEndToEnd, AddressAddedRemovedAndTwoInterfacesAtOnce)
{
    EngineObjects objects;
    const QList<std::tuple<quint32, int, QString>> triggers = {{1, 0, "up"}, {2, 0, "up again"}, {3, 1, "down"}};
    for (const auto &[id, event, mark] : triggers) {
        objects.launcher(7, {{"launchernetworktype", event}}, id);
        objects.shortcut(
            mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {{id, true}}, {0}, id, 10.0);
    }
    writeObjects(objects);
    startInNamespace();
    ASSERT_FALSE(HasFatalFailure());

    addInterface("qv0");
    addInterface("qv1");
    ASSERT_EQ(ip({"addr", "add", "10.80.0.1/24", "dev", "qv0"}), QString());
    ASSERT_TRUE(waitForMarks({"up"})) << qPrintable(marks().join(','));
    ASSERT_EQ(ip({"addr", "del", "10.80.0.1/24", "dev", "qv0"}), QString());
    ASSERT_TRUE(waitForMarks({"up", "down"})) << qPrintable(marks().join(','));

    // Two interfaces at once: one notification each. (The launcher runs its shortcut twice in a
    // row, and a second run of a shortcut still running stops it, so the log tells, not the marks.)
    ASSERT_EQ(ip({"-batch", "-"}, "addr add 10.81.0.1/24 dev qv0\naddr add 10.82.0.1/24 dev qv1\n"), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine->output().count("netorkChangeNotification") >= 4; }, 10000));
    QTest::qWait(500);
    const QString output = m_engine->output();
    EXPECT_EQ(output.count("netorkChangeNotification"), 4) << qPrintable(output);
    EXPECT_EQ(output.count("netorkChangeNotification State:/Network/Interface/qv0/IPv4: has a value"), 2);
    EXPECT_EQ(output.count("netorkChangeNotification State:/Network/Interface/qv1/IPv4: has a value"), 1);
    EXPECT_FALSE(marks().contains("up again"));
}

} // namespace
