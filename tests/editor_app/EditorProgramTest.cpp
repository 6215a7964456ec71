// The editor program from its bundle on a private X server and bus: it takes its bus name, shows
// its main window, consumes the engine's hand-off file, and a second start hands its files to it.
#include "support/TempDir.h"

#include <PropertyList.h>
#include <QVObjectFiles.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace qova::test;

namespace {

class EditorProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Object files without actions: no plug-in is missing, so start-up asks nothing.
        const QString objects = m_temp.path("config/Qova");
        QDir().mkpath(objects);
        for (QVObjectFiles::Kind kind : QVObjectFiles::kinds())
            ASSERT_TRUE(QVObjectFiles::writeObjectFile(objects, kind, {}, 1));
        ASSERT_TRUE(
            qova::PropertyList::writeFile(objects + "/Preferences.plist", QVariantMap {{"GEHotkeyConflict", false}}));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", m_temp.path("config"));
        m_env.insert("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local"));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override
    {
        if (m_editor.state() != QProcess::NotRunning) {
            m_editor.kill();
            m_editor.waitForFinished(10000);
        }
        if (HasFailure())
            std::cerr << m_editor.readAll().constData() << std::endl;
    }
    static bool editorOwnsItsName()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.qova.QovaEditor").value();
    }
    void saveScreenshot(const QString &name)
    {
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_app");
        QDir().mkpath(folder);
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    TempDir m_temp;
    QProcessEnvironment m_env;
    QProcess m_editor;
};

} // namespace

TEST_F(EditorProgram, OneInstanceTakesTheFilesOfASecondStart)
{
    const QString handOff = m_temp.path("config/Qova/objecttoedit.plist");
    ASSERT_TRUE(qova::PropertyList::writeFile(handOff, QVariantMap {{"actiontoedit", QVariantList {4242}}}));
    m_editor.setProcessEnvironment(m_env);
    m_editor.setProcessChannelMode(QProcess::MergedChannels);
    m_editor.start(QStringLiteral(QOVA_EDITOR_PROGRAM), {});
    ASSERT_TRUE(m_editor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return editorOwnsItsName(); }, 30000));
    // The hand-off file is read and deleted; an unknown action opens nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(handOff); }, 15000));
    QTest::qWait(500);
    saveScreenshot("main-window");

    // A second start with an exchange file hands it over and exits at once.
    const QString exchange = m_temp.writeFile("shared.qvex", "not an exchange file");
    QProcess second;
    second.setProcessEnvironment(m_env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(QOVA_EDITOR_PROGRAM), {exchange});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().constData();
    EXPECT_TRUE(m_editor.state() == QProcess::Running);
    // The running editor imports it: the damaged file is refused with its alert, shown on screen.
    QTest::qWait(1500);
    saveScreenshot("import-alert");

    // Quit from the bus (as the engine asks) brings the close question.
    QDBusMessage quit
        = QDBusMessage::createMethodCall("org.qova.QovaEditor", "/org/qova/QovaEditor", "org.qova.QovaEditor", "Quit");
    EXPECT_NE(QDBusConnection::sessionBus().call(quit, QDBus::Block, 10000).type(), QDBusMessage::ErrorMessage);
}

TEST(EditorDesktopEntry, PassesTheDesktopsValidator)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {QStringLiteral(QOVA_EDITOR_DESKTOP)});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
}
