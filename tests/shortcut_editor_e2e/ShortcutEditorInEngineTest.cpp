// The shortcut's editing window with the real engine: what Test, Cancel, OK and Save give it.
#include "../engine/EngineEndToEnd.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEFiles.h"
#include "QVEHooks.h"
#include "QVELaunchersManager.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutEditorWindow.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "support/TempDir.h"

#include <KeyCode.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros
#include <X11/Xutil.h>

using namespace qova;
using namespace qova::test;

namespace {

class EngineRunningHost : public QVHostServices
{
public:
    bool isProcessLaunchedWithPathName(const QString &name) override { return name == QLatin1String("Qova"); }
    int runAlertPanel(
        const QString &title, const QString &message, const QString &, const QString &, const QString &) override
    {
        alerts << title + " | " + message;
        return AlertFirstButton;
    }
    QStringList alerts;
};

class ShortcutWindows : public QVEWindowServices
{
public:
    std::shared_ptr<QVEShortcutEditor> newShortcutEditor() override { return QVEShortcutEditorWindow::make(); }
};

// The X server's picture of the screen, in the test output folder.
void saveScreenshot(const QString &name)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (XImage *image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
        QImage shot(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                shot.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000u);
        XDestroyImage(image);
        const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/shortcut_editor");
        QDir().mkpath(folder);
        shot.save(folder + "/" + name + ".png");
    }
    XCloseDisplay(display);
}

void showAndWait(QWidget *widget)
{
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget, 10000);
    QTest::qWait(200);
}

class ShortcutEditorInEngine : public EngineEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isValid());
        EngineEndToEnd::SetUp();
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", m_temp.path("config").toUtf8());
        m_local = std::make_unique<ScopedEnv>("QOVA_LOCAL_DOMAIN_DIR", m_temp.path("local").toUtf8());
        QVEStrings::setEditorBundlePath(QStringLiteral(QOVA_BUILD_DIR "/Qova.app/Contents/MacOS/Qova Editor.app"));
        QVEFiles::shared().setResourcesPath(m_bundle + "/Contents/Resources");
        QVEFiles::shared().forgetFolders();
    }
    void TearDown() override
    {
        QVEModalPanel::setRunner(nullptr);
        QVHostServices::install(nullptr);
        QVEWindowServices::install(nullptr);
        EngineEndToEnd::TearDown();
    }
    void clearMarks() const { QFile::remove(m_marks); }
    bool waitForMarks(const QStringList &expected)
    {
        const bool came = QTest::qWaitFor([&] { return marks().size() >= expected.size(); }, 20000);
        QTest::qWait(300); // nothing more comes
        return came && marks() == expected;
    }
    std::shared_ptr<QVEShortcutEditorWindow> open(quint32 id)
    {
        QVEShortcutsManager::sharedManager().editObjectsID({id});
        auto window = std::dynamic_pointer_cast<QVEShortcutEditorWindow>(
            QVEShortcutsManager::sharedManager().objectWithID(id)->editor());
        if (window)
            showAndWait(window.get());
        return window;
    }

    XTestKeyboard keyboard;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
};

} // namespace

// Reordered actions and a repeat of 3 in the window: Test runs them before anything is saved;
// Cancel leaves the saved shortcut to the hot key; OK and Save give the engine the new order.
TEST_F(ShortcutEditorInEngine, TestRunsTheWindowCancelKeepsTheSavedOneOKAndSaveGiveTheNewOne)
{
    ASSERT_TRUE(QVEFiles::shared().readPrefs().unreadable.isEmpty());
    auto &actions = QVEActionsManager::sharedManager();
    QVariantList marking;
    for (const char *mark : {"first", "second"})
        marking << QVariantMap {{"actionclass", "CommandShortcut"}, {"actionname", mark},
            {"actiondata", EngineObjects::command(EngineObjects::markCommand(mark, m_marks)).value("actiondata")}};
    actions.addActions(marking, true, true);
    const quint32 first = QVAction::currentActionID() - 2;
    const quint32 second = QVAction::currentActionID() - 1;
    QVariantMap variant = QVLauncher::datasForType(QVLauncher::HotKey).first().toMap();
    QVariantMap params = variant.value("launcherparams").toMap();
    params.insert("launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::J);
    variant.insert("launcherparams", params);
    auto launcher = QVELaunchersManager::sharedManager().newLauncherWithDict(variant);
    ASSERT_TRUE(launcher);
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    QVariantMap data = QVShortcut::newDataWithActionsDict(
        {actions.actionWithID(first)->dictValue(), actions.actionWithID(second)->dictValue()});
    data.insert("cutlaunchers", QVariantList {QVLauncher::newLauncherRefDictWithLauncherDict(launcher->dictValue())});
    shortcuts.addShortcuts({data}, false, true);
    const quint32 id = QVShortcut::currentShortcutID() - 1;
    ASSERT_TRUE(shortcuts.objectWithID(id));
    shortcuts.objectWithID(id)->setIsNew(false);
    ASSERT_TRUE(QVEFiles::shared().writePrefs().ok());
    startEngine();
    keyboard.settleFirstKey();

    const auto host = std::make_shared<EngineRunningHost>();
    QVHostServices::install(host);
    QVEWindowServices::install(std::make_shared<ShortcutWindows>());

    auto window = open(id);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->actionsList()->moveEntries(QVERowMove::dropAbove({1}, 0)));
    QVEModalPanel::setRunner([](QDialog *dialog) {
        auto &panel = static_cast<QVERunParamsEditor &>(*dialog);
        panel.timesField()->setText("3");
        panel.modifyTimes();
        showAndWait(dialog);
        saveScreenshot("run-parameters-panel");
        panel.stopPanel();
        return dialog->result();
    });
    window->modifyRunParameters();
    showAndWait(window.get());
    saveScreenshot("shortcut-editor");
    window->test();
    EXPECT_TRUE(waitForMarks({"second", "first", "second", "first", "second", "first"}))
        << marks().join(',').toStdString() << qPrintable(m_engine->output());

    window->abortEditing();
    clearMarks();
    keyboard.combo(XK_j);
    EXPECT_TRUE(waitForMarks({"first", "second"})) << marks().join(',').toStdString();

    window = open(id);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->actionsList()->moveEntries(QVERowMove::dropAbove({1}, 0)));
    // The result panel of a row, seen once.
    QVEModalPanel::setRunner([](QDialog *dialog) {
        showAndWait(dialog);
        saveScreenshot("run-result-parameters-panel");
        static_cast<QVERunParamsEditor *>(dialog)->abortPanel();
        return dialog->result();
    });
    window->actionsList()->editRunResultParametersAt(0);
    window->stopEditing();
    ASSERT_FALSE(window->isEdited());
    ASSERT_TRUE(QVEFiles::shared().MIUpdateNow().ok());
    ASSERT_TRUE(m_engine->waitForOutput("updateobjects: objects reloaded"));
    clearMarks();
    keyboard.combo(XK_j);
    EXPECT_TRUE(waitForMarks({"second", "first"})) << marks().join(',').toStdString();
    EXPECT_TRUE(host->alerts.isEmpty()) << qPrintable(host->alerts.join('\n'));
}
