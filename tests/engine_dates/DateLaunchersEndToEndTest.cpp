// Date launchers end to end: the engine started from (a copy of) its bundle with object files
// whose date launchers run command shortcuts that leave marks in a file, and a
// "LaunchersDate.plist" whose dates passed while the engine was not running.
#include "../engine/EngineFixture.h"
#include "support/TempDir.h"

#include <PropertyList.h>

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace qova;
using namespace qova::test;

namespace {

constexpr const char *kFileDate = "dd/MM/yyyy,HH:mm:ss";

struct DateBinding
{
    quint32 id;
    const char *mark;
    QTime time;
    int warnOver;
    QDateTime saved; // invalid: not in the file
};

QVariantMap objectFile(const char *arrayKey, const QVariantList &array)
{
    return {{"nextID", array.size() + 1}, {QLatin1String(arrayKey), array}};
}

// The next time of day after now, as the engine computes it.
QDateTime nextOccurrence(const QTime &time, const QDateTime &now)
{
    QDateTime candidate(now.date(), time);
    if (now > candidate)
        candidate = QDateTime(now.date().addDays(1), time);
    return candidate;
}

class DatesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bundle = makeEngineBundle(m_temp.path(), false);
        m_temp.writeFile("config/qova-defaults/Qova.conf", "[General]\ndebugTraceAppEng=true\n");
        m_marks = m_temp.path("marks.txt");
    }
    void TearDown() override
    {
        if (m_engine && m_engine->isRunning()) {
            m_engine->process().terminate();
            m_engine->waitForExit(10000);
        }
        if (HasFailure() && m_engine)
            std::cerr << qPrintable(m_engine->output()) << std::endl;
    }

    void writeObjects(const QList<DateBinding> &bindings)
    {
        QVariantList actions, launchers, shortcuts, savedIDs, savedDates;
        for (const DateBinding &b : bindings) {
            const QString command = QStringLiteral("printf '%1\\n' >> '%2'").arg(QLatin1String(b.mark), m_marks);
            actions << QVariantMap {{"actionID", b.id}, {"actionname", b.mark}, {"actionclass", "CommandShortcut"},
                {"actioneditorrect", "{{0, 0}, {0, 0}}"},
                {"actiondata", QVariantMap {{"Action", 1}, {"Source", command}, {"InTerminal", false}}}};
            const QVariantMap params {{"launcherdatetype", 0}, {"launcherdatetime", b.time.toString("HH:mm:ss")},
                {"launcherdatedays", QVariantList()}, {"launcherdatewarnover", b.warnOver}};
            launchers << QVariantMap {{"launcherID", b.id}, {"launchertype", 1}, {"launcherparams", params},
                {"launchereditorrect", "{{0, 0}, {0, 0}}"}};
            const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
            shortcuts << QVariantMap {
                {"cutID", b.id},
                {"cutname", b.mark},
                {"cutimage", QByteArray()},
                {"cuteditorrect", "{{0, 0}, {0, 0}}"},
                {"cutrunparams", once},
                {"cutactions",
                    QVariantList {
                        QVariantMap {{"cutactionID", b.id}, {"cutactionactive", true}, {"cutactionrunparams", once},
                            {"cutactionresultparams",
                                QVariantMap {{"resultsuccess", 0}, {"resultfailing", 0}, {"resultdelay", 5.0}}}}}},
                {"cutlaunchers", QVariantList {QVariantMap {{"cutlauncherID", b.id}, {"cutlauncheractive", true}}}},
                {"cutcontexts", QVariantList {QVariantMap {{"cutcontextID", 0}, {"cutcontextactive", true}}}},
            };
            if (b.saved.isValid()) {
                savedIDs << b.id;
                savedDates << b.saved.toString(kFileDate);
            }
        }
        const QVariantList contexts {QVariantMap {{"contextID", 0}, {"contextname", "Universal"}, {"contexttype", 0},
            {"contextparams", QVariantMap()}, {"contextrules", QVariantList()},
            {"contexteditorrect", "{{0, 0}, {0, 0}}"}}};
        const QList<std::pair<const char *, QVariantMap>> files {
            {"Actions.plist", objectFile("actionsarray", actions)},
            {"Launchers.plist", objectFile("launchersarray", launchers)},
            {"Shortcuts.plist", objectFile("shortcutsarray", shortcuts)},
            {"Contexts.plist", objectFile("contextsarray", contexts)},
            {"Menus.plist", objectFile("menusarray", {})},
            {"Palettes.plist", objectFile("palettesarray", {})},
            {"LaunchersDate.plist", {{"LauncherID", savedIDs}, {"LauncherDate", savedDates}}},
        };
        for (const auto &[name, content] : files)
            m_temp.writeFile(QStringLiteral("config/Qova/") + QLatin1String(name), PropertyList::toData(content));
    }

    void startEngine(const QString &alertAnswers)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QOVA_TEST_ALERT_ANSWERS", alertAnswers);
        m_engine = std::make_unique<ChildProcess>(m_bundle + "/Contents/MacOS/Qova", QStringList(), env);
        ASSERT_TRUE(m_engine->waitForOutput("QVAppl finishLaunching done", 30000)) << qPrintable(m_engine->output());
    }

    QStringList marks() const
    {
        QFile file(m_marks);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    TempDir m_temp;
    QString m_bundle;
    QString m_marks;
    std::unique_ptr<ChildProcess> m_engine;
};

TEST_F(DatesEndToEnd, PassedDatesAtStartTimerFiringAndDatesSavedAtQuit)
{
    // A daily time a few seconds from now must fall on today.
    const int toMidnight = QTime::currentTime().secsTo(QTime(23, 59, 59));
    if (toMidnight < 60)
        QTest::qWait((toMidnight + 2) * 1000);

    const QDateTime now = QDateTime::currentDateTime();
    const QTime earlier = now.addSecs(-3600).time();
    const QDateTime yesterday = QDateTime(now.date().addDays(-1), earlier);
    const QTime soon = now.addSecs(12).time();
    const QList<DateBinding> bindings {
        {1, "run-at-once", earlier, 2, yesterday},
        {2, "asked-yes", earlier, 1, yesterday},
        {3, "asked-no", earlier, 1, yesterday},
        {4, "skipped", earlier, 0, yesterday},
        {5, "timer", soon, 0, {}},
    };
    writeObjects(bindings);
    startEngine("1,0");

    (void)QTest::qWaitFor([&] { return marks().size() >= 2; }, 10000);
    QTest::qWait(500);
    EXPECT_EQ(marks(), (QStringList {"asked-yes", "run-at-once"}));
    EXPECT_EQ(m_engine->output().count("QVAlertService test hook: alert \""), 2) << qPrintable(m_engine->output());

    ASSERT_LT(QDateTime::currentDateTime(), QDateTime(now.date(), soon)) << "the engine started too late";
    (void)QTest::qWaitFor([&] { return marks().contains("timer"); }, 30000);
    QTest::qWait(1000);
    EXPECT_EQ(marks(), (QStringList {"asked-yes", "run-at-once", "timer"}));

    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(15000));
    const QVariantMap saved = PropertyList::readDictionaryFile(m_temp.path("config/Qova/LaunchersDate.plist"));
    const QDateTime after = QDateTime::currentDateTime();
    QVariantList expectedDates;
    for (const DateBinding &b : bindings)
        expectedDates << nextOccurrence(b.time, after).toString(kFileDate);
    EXPECT_EQ(saved.value("LauncherID").toList(), (QVariantList {1, 2, 3, 4, 5}));
    EXPECT_EQ(saved.value("LauncherDate").toList(), expectedDates);
}

} // namespace
