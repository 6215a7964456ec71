// In-bar menus in real tray hosts from Debian on the private display and bus: the xfce panel
// with its status tray (a StatusNotifierWatcher and host reading the menus over dbusmenu), then,
// once it quits, trayer (a plain tray that embeds icon windows). The icons are found on the
// screen by their colours and clicked with XTest; the host's own menus are driven with keys.
#include "../engine/EngineEndToEnd.h"

#include <KeyCode.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include "MenuObjects.h"
#include "RecentDocuments.h"

using namespace qova;
using namespace qova::test;

namespace {

constexpr int kRunning = 3;
const QColor kSeveralColour(255, 0, 0);
const QColor kSingleColour(0, 0, 255);
// The menu calls whose answer a host waits for.
const QStringList kAnswered {QStringLiteral("GetLayout"), QStringLiteral("GetGroupProperties"),
    QStringLiteral("EventGroup"), QStringLiteral("Event")};

const char kPanelConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// The calls of one interface seen on the bus by dbus-monitor, each with how it was answered.
class BusMonitor
{
public:
    explicit BusMonitor(const QProcessEnvironment &env)
        : m_process(QStringLiteral("dbus-monitor"), {QStringLiteral("--session")}, env)
    {
    }
    bool started() { return m_process.waitForOutput(QStringLiteral("NameAcquired"), 10000); }

    // member -> the answers ("return" or the error's name), in the order of the calls.
    // member -> the answers ("return", the error's name, or "unanswered": a caller may ask for
    // none), in the order of the calls.
    QMap<QString, QStringList> calls(const QString &interface)
    {
        static const QRegularExpression callLine(
            QStringLiteral(R"(^method call .* sender=(\S+) .* serial=(\d+) .*interface=([\w.]+); member=(\w+))"));
        static const QRegularExpression answerLine(QStringLiteral(
            R"(^(method return|error) .* destination=(\S+) .*?(?:error_name=(\S+) )?reply_serial=(\d+))"));
        QList<std::pair<QString, QString>> order; // sender/serial, member
        QMap<QString, QString> answers; // sender/serial -> answer
        for (const QString &line : m_process.output().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch call = callLine.match(line);
            if (call.hasMatch()) {
                if (call.captured(3) == interface)
                    order.append({call.captured(1) + QLatin1Char('/') + call.captured(2), call.captured(4)});
                continue;
            }
            const QRegularExpressionMatch answer = answerLine.match(line);
            if (answer.hasMatch())
                answers.insert(answer.captured(2) + QLatin1Char('/') + answer.captured(4),
                    answer.captured(1) == QLatin1String("error") ? answer.captured(3) : QStringLiteral("return"));
        }
        QMap<QString, QStringList> calls;
        for (const auto &[key, member] : order)
            calls[member].append(answers.value(key, QStringLiteral("unanswered")));
        return calls;
    }
    // Whether every call was answered without an error; those of the members in mustAnswer
    // with a return.
    static bool allAnswered(const QMap<QString, QStringList> &calls, const QStringList &mustAnswer, QString *report)
    {
        bool good = true;
        for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
            *report += it.key() + QLatin1Char(' ') + it.value().join(QLatin1Char(',')) + QLatin1Char('\n');
            for (const QString &answer : it.value()) {
                if (answer != QLatin1String("return")
                    && (answer != QLatin1String("unanswered") || mustAnswer.contains(it.key())))
                    good = false;
            }
        }
        return good;
    }

private:
    ChildProcess m_process;
};

class TrayHosts : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_keyboard.isValid());
        EngineEndToEnd::SetUp();
        m_hostEnv = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            m_hostEnv.insert(QString::fromLatin1(folder), m_temp.path(QStringLiteral("host/") + folder));
        m_hostEnv.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_hostEnv.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
        m_temp.writeFile(QStringLiteral("host/XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
            QByteArray(kPanelConfig));
    }
    void TearDown() override
    {
        saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("last"));
        if (HasFailure()) {
            for (ChildProcess *host : {m_panel.get(), m_trayer.get()}) {
                if (host)
                    std::cerr << qPrintable(host->output()) << std::endl;
            }
        }
        if (m_panel && m_panel->isRunning())
            quitPanel();
        m_trayer.reset();
        EngineEndToEnd::TearDown();
        m_settings.reset();
    }

    // The panel reads its layout from its settings service; one of the test's own, so that it
    // reads and writes the test's folders only.
    void startPanel()
    {
        if (!m_settings) {
            QString program;
            for (const QString &dir : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString candidate = QStringLiteral("/usr/lib/%1/xfce4/xfconf/xfconfd").arg(dir);
                if (QFileInfo::exists(candidate))
                    program = candidate;
            }
            ASSERT_FALSE(program.isEmpty()) << "xfconfd is not installed";
            m_settings = std::make_unique<ChildProcess>(program, QStringList(), m_hostEnv);
            ASSERT_TRUE(waitForName(QStringLiteral("org.xfce.Xfconf"), true)) << qPrintable(m_settings->output());
        }
        m_panel = std::make_unique<ChildProcess>(
            QStringLiteral("xfce4-panel"), QStringList {QStringLiteral("--disable-wm-check")}, m_hostEnv);
        ASSERT_TRUE(m_panel->isRunning()) << "xfce4-panel is not installed";
        ASSERT_TRUE(waitForName(QStringLiteral("org.kde.StatusNotifierWatcher"), true))
            << "the panel's status tray did not start\n"
            << qPrintable(m_panel->output());
    }
    void quitPanel()
    {
        QProcess::execute(QStringLiteral("xfce4-panel"), {QStringLiteral("--quit")});
        if (!m_panel->waitForExit(20000)) {
            m_panel->process().terminate();
            m_panel->waitForExit(10000);
        }
    }
    static bool waitForName(const QString &name, bool present)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        return QTest::qWaitFor([&] { return bus->isServiceRegistered(name).value() == present; }, 20000);
    }
    // The items registered with the panel's watcher, as it lists them.
    static QStringList watcherItems()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    }

    void start()
    {
        EngineObjects objects;
        const quint32 mail = objects.context(kRunning, QStringLiteral("MailApp_%1").arg(qApp->applicationPid()));
        auto shortcut = [&](const char *mark, QList<quint32> contexts) {
            return objects.shortcut(
                mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {}, contexts);
        };
        // beta waits for an application that never runs: its item shows, disabled, first.
        const quint32 beta = shortcut("beta", {mail});
        const quint32 alpha = shortcut("alpha", {0});
        const quint32 gamma = shortcut("gamma", {0});
        const quint32 single = shortcut("single", {0});
        QVariantMap several = menu(1, "Write & Send",
            {item(1, "menuitemshortcutID", beta), item(1, "menuitemshortcutID", alpha),
                item(1, "menuitemshortcutID", gamma)},
            true, {0});
        several.insert("menuimage", tiffOf(32, kSeveralColour));
        // A single item's button shows the item's own image.
        objects.setShortcutImage(single, tiffOf(32, kSingleColour));
        const QVariantMap one = menu(2, "One", {item(1, "menuitemshortcutID", single)}, true, {0});
        startWith(objects, {several, one});
    }
    void startWith(const EngineObjects &objects, const QVariantList &menus, const QMap<QString, QString> &env = {})
    {
        writeObjects(objects, {{"Menus.plist", QVariantMap {{"nextID", menus.size() + 1}, {"menusarray", menus}}}});
        startEngine(env);
        ASSERT_FALSE(HasFatalFailure());
    }

    // The middle of the icon drawn in that colour (a host may scale it), or a null point.
    static QPoint iconOf(const QImage &image, const QColor &colour)
    {
        QRect found;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                        + qAbs(pixel.blue() - colour.blue())
                    < 30)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found.width() >= 8 && found.height() >= 8 ? found.center() : QPoint();
    }
    // Opens the menu of the icon with a click; false when the host shows no menu.
    bool openHostMenu(const QPoint &icon)
    {
        clickAt(icon);
        // Keys reach the menu once it holds the keyboard.
        return m_screen.waitForPopup().isValid() && QTest::qWaitFor([&] { return m_screen.keyboardTaken(); }, 10000);
    }
    // Waits until both icons show; their places.
    std::pair<QPoint, QPoint> waitForIcons()
    {
        std::pair<QPoint, QPoint> icons;
        (void)QTest::qWaitFor(
            [&] {
                const QImage image = screenImage();
                icons = {iconOf(image, kSeveralColour), iconOf(image, kSingleColour)};
                return !icons.first.isNull() && !icons.second.isNull();
            },
            20000);
        return icons;
    }
    void clickAt(const QPoint &point)
    {
        m_screen.movePointer(point.x(), point.y());
        QTest::qWait(100);
        m_screen.click(1);
    }
    void press(KeySym sym)
    {
        m_keyboard.key(sym, true);
        m_keyboard.key(sym, false);
    }
    bool waitForMarks(const QStringList &expected)
    {
        const bool reached = QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 15000);
        QTest::qWait(300);
        return reached && marks() == expected;
    }

    XTestKeyboard m_keyboard;
    DisplayView m_screen;
    QProcessEnvironment m_hostEnv;
    std::unique_ptr<ChildProcess> m_settings, m_panel, m_trayer;
};

} // namespace

TEST_F(TrayHosts, TheXfcePanelShowsTheItemsRunsTheirChoicesAndAPlainTrayTakesThemOver)
{
    startPanel();
    ASSERT_FALSE(HasFatalFailure());
    BusMonitor monitor(m_hostEnv);
    ASSERT_TRUE(monitor.started());
    start();

    // Both menus register with the panel's watcher and show in its tray.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcherItems().size() == 2; }, 20000))
        << watcherItems().join(QLatin1Char(' ')).toStdString();
    auto [several, single] = waitForIcons();
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("panel"));
    ASSERT_FALSE(several.isNull()) << "the menu's icon is not in the panel";
    ASSERT_FALSE(single.isNull()) << "the single item's icon is not in the panel";

    // The single item's button runs its shortcut.
    clickAt(single);
    EXPECT_TRUE(waitForMarks({"single"})) << marks().join(',').toStdString();

    // A click on the menu's icon opens the panel's own menu; the inactive shortcut's item is
    // disabled there, so the first Down lands on alpha.
    ASSERT_TRUE(openHostMenu(several)) << "the panel opened no menu";
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("panel-menu"));
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(waitForMarks({"single", "alpha"})) << marks().join(',').toStdString();

    // Every menu call the panel made was answered; it chooses with the grouped call.
    const QMap<QString, QStringList> calls = monitor.calls(QStringLiteral("com.canonical.dbusmenu"));
    QString report;
    EXPECT_TRUE(BusMonitor::allAnswered(calls, kAnswered, &report)) << qPrintable(report);
    EXPECT_TRUE(calls.contains(QStringLiteral("EventGroup"))) << qPrintable(report);

    // The panel quits; trayer, a plain tray, starts: the items come back as embedded icons.
    quitPanel();
    ASSERT_TRUE(waitForName(QStringLiteral("org.kde.StatusNotifierWatcher"), false));
    m_trayer = std::make_unique<ChildProcess>(QStringLiteral("trayer"),
        QStringList {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("left"),
            QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32"),
            QStringLiteral("--SetDockType"), QStringLiteral("false")},
        m_hostEnv);
    ASSERT_TRUE(m_trayer->isRunning()) << "trayer is not installed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screen.embeddedWindowsOf(m_engine->pid()) == 2; }, 20000))
        << m_screen.embeddedWindowsOf(m_engine->pid());
    std::tie(several, single) = waitForIcons();
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("trayer"));
    ASSERT_FALSE(several.isNull()) << "the menu's icon is not in trayer";
    ASSERT_FALSE(single.isNull()) << "the single item's icon is not in trayer";

    // A left click on the icon of several items opens the menu at the pointer.
    ASSERT_TRUE(openHostMenu(several)) << "a left click on the plain tray icon opened no menu";
    const QRect popup = m_screen.waitForPopup();
    EXPECT_LE((popup.topLeft() - several).manhattanLength(), 10) << popup.x() << "," << popup.y();
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("trayer-menu"));
    press(XK_Down);
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(waitForMarks({"single", "alpha", "gamma"})) << marks().join(',').toStdString();
    clickAt(single);
    EXPECT_TRUE(waitForMarks({"single", "alpha", "gamma", "single"})) << marks().join(',').toStdString();

    // trayer quits, the panel starts again: the items register with its new watcher.
    m_trayer.reset();
    startPanel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcherItems().size() == 2; }, 20000))
        << watcherItems().join(QLatin1Char(' ')).toStdString();
    std::tie(several, single) = waitForIcons();
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("panel-again"));
    EXPECT_FALSE(several.isNull() || single.isNull()) << "the icons are not back in the panel";

    // The engine quits: it takes its items out of the tray itself.
    m_engine->process().terminate();
    ASSERT_TRUE(m_engine->waitForExit(20000));
    for (int menuID : {1, 2})
        EXPECT_TRUE(m_engine->output().contains(
            QStringLiteral("QVStatusItemManager: item for menu %1 removed from the tray").arg(menuID)))
            << menuID;
}

TEST_F(TrayHosts, SubmenusOpenInThePanelsMenuFilledAsTheyOpen)
{
    startPanel();
    ASSERT_FALSE(HasFatalFailure());
    BusMonitor monitor(m_hostEnv);
    ASSERT_TRUE(monitor.started());

    writeRecorderForText(m_temp, m_temp.path(QStringLiteral("opened.txt")));
    const QString b = m_temp.writeFile(QStringLiteral("docs/b.txt"), "b\n");
    const QString a = m_temp.writeFile(QStringLiteral("docs/A.txt"), "a\n");
    writeRecentDocuments(m_temp, {b, a});
    EngineObjects objects;
    auto shortcut = [&](const char *mark) {
        return objects.shortcut(mark, {EngineObjects::command(EngineObjects::markCommand(mark, m_marks))}, {});
    };
    const quint32 alpha = shortcut("alpha");
    const quint32 gamma = shortcut("gamma");
    // The document action is the third action (the shortcuts above hold the first two).
    objects.shortcut(QStringLiteral("documents"),
        {QVariantMap {{"actionclass", "DocumentShortcut"}, {"actiondata", QVariantMap {{"Action", 3}, {"Order", 1}}}}},
        {});
    QVariantMap places = menu(1, "Places",
        {item(1, "menuitemshortcutID", alpha), item(3, "menuitemmenuID", 2), item(2, "menuitemactionID", 3u)}, true,
        {0});
    places.insert("menuimage", tiffOf(32, kSeveralColour));
    const QVariantMap sub = menu(2, "Sub", {item(1, "menuitemshortcutID", gamma)}, false, {0});
    startWith(objects, {places, sub}, desktopListsEnvironment(m_temp));
    ASSERT_FALSE(HasFatalFailure());
    QPoint icon;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            icon = iconOf(screenImage(), kSeveralColour);
            return !icon.isNull();
        },
        20000))
        << "the menu's icon is not in the panel";
    const auto opened = [&] {
        return linesOf(m_temp.path(QStringLiteral("opened.txt")));
    };

    // The menu's submenu: its item runs.
    ASSERT_TRUE(openHostMenu(icon)) << "the panel opened no menu";
    press(XK_Down);
    press(XK_Down);
    press(XK_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screen.popups().size() == 2; }, 10000)) << "no submenu";
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("submenu"));
    press(XK_Return);
    EXPECT_TRUE(waitForMarks({"gamma"})) << marks().join(',').toStdString();

    // The recent documents by name: A.txt, b.txt; the second one opens.
    ASSERT_TRUE(openHostMenu(icon));
    for (KeySym key : {XK_Down, XK_Down, XK_Down, XK_Right})
        press(key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screen.popups().size() == 2; }, 10000)) << "no submenu of documents";
    const int twoDocuments = m_screen.popups().value(1).height();
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("documents"));
    press(XK_Down);
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened() == QStringList {b}; }, 15000)) << qPrintable(opened().join(','));

    // The list changes between openings: the panel shows the new one.
    const QString first = m_temp.writeFile(QStringLiteral("docs/0.txt"), "0\n");
    writeRecentDocuments(m_temp, {b, a, first});
    // How often the panel has read the layout and the entries' properties.
    const auto reads = [&] {
        const QMap<QString, QStringList> calls = monitor.calls(QStringLiteral("com.canonical.dbusmenu"));
        return std::pair(
            calls.value(QStringLiteral("GetLayout")).size(), calls.value(QStringLiteral("GetGroupProperties")).size());
    };
    const auto before = reads();
    ASSERT_TRUE(openHostMenu(icon));
    // The engine tells the panel that the opening changed the menu; the panel reads it again,
    // then the new entries' properties, and shows them (a user is not faster than that).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto now = reads();
            return now.first > before.first && now.second > before.second;
        },
        10000))
        << "the panel kept the old menu";
    QTest::qWait(300);
    for (KeySym key : {XK_Down, XK_Down, XK_Down, XK_Right})
        press(key);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<QRect> popups = m_screen.popups();
            return popups.size() == 2 && popups.at(1).height() > twoDocuments;
        },
        10000))
        << "the submenu does not show the three documents";
    saveScreenshot(QStringLiteral("tray-hosts"), QStringLiteral("documents-changed"));
    press(XK_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return opened() == (QStringList {b, first});
        },
        15000))
        << qPrintable(opened().join(','));

    // Every menu call was answered, those the panel makes as a menu opens too; the changed list
    // above shows that it asks the engine as the menu opens.
    const QMap<QString, QStringList> calls = monitor.calls(QStringLiteral("com.canonical.dbusmenu"));
    QString report;
    EXPECT_TRUE(BusMonitor::allAnswered(calls, kAnswered, &report)) << qPrintable(report);
    EXPECT_TRUE(calls.contains(QStringLiteral("AboutToShowGroup"))) << qPrintable(report);
}
