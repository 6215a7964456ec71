// The launcher editor's views and the rule panels on a private X server, each saved as a
// screenshot from the server into the test output folder.
#include "ContextEditorWindow.h"
#include "HidFixtures.h"
#include "KeyCode.h"
#include "LEDateView.h"
#include "LEKeyView.h"
#include "LauncherEditorWindow.h"
#include "LauncherTestHost.h"
#include "QVContext.h"
#include "QVEContextsManager.h"
#include "QVELaunchersManager.h"
#include "QVERuleEditor.h"
#include "QVERunParamsEditor.h"
#include "QVLauncher.h"
#include "QVUSBManager.h"
#include "testing/FakeHidSystem.h"

#include "QVEEditingWindows.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace qova;
using namespace qova::test;

namespace {

// Opens real editor windows with prepared data and saves pictures of them. Few values are checked;
// the pictures are there to be looked at.
class Walk : public EditorCoreTest
{
protected:
    void SetUp() override
    {
        EditorCoreTest::SetUp();
        QVEEditingWindows::shared().setDontAnimate(true);
        m_host = std::make_shared<LauncherTestHost>();
        QVHostServices::install(m_host);
        // The pictures go into the build folder and not the temporary one, so they remain after
        // the run. A later run writes over those of the same name.
        m_folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editor_launcher");
        QDir().mkpath(m_folder);
    }
    void TearDown() override
    {
        QVEModalPanel::setRunner(nullptr);
        EditorCoreTest::TearDown();
    }
    // Waits for the window to be exposed and then a little longer, so that painting can finish. An
    // ASSERT that fails here leaves only this function: the calling test goes on without the
    // picture.
    void shoot(QWidget *window, const QString &name)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::qWait(300);
        // Window 0 stands for the whole screen, so any other window still open is in the picture
        // too. That is why the tests abort each editor before they open the next.
        const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(m_folder + u'/' + name + ".png"));
    }
    std::shared_ptr<LauncherEditorWindow> open(int type, const QVariantMap &params)
    {
        QVariantMap data = QVLauncher::newDataForType(type);
        // This replaces the whole parameter map of the new launcher, so defaults from
        // newDataForType do not fill in keys that the caller leaves out.
        data.insert("launcherparams", params);
        QVELaunchersManager::sharedManager().addLaunchers({data}, true);
        const auto launcher = QVELaunchersManager::sharedManager().launcherWithID(data.value("launcherID").toUInt());
        auto window = LauncherEditorWindow::newEditor(&m_usb);
        launcher->editInEditor(window);
        return window;
    }

    std::shared_ptr<LauncherTestHost> m_host;
    // Must stay declared before m_usb: members are initialised in declaration order, and m_usb is
    // built from this pointer.
    std::shared_ptr<hid::FakeHidSystem> m_hid = std::make_shared<hid::FakeHidSystem>();
    QVUSBManager m_usb {m_hid};
    QString m_folder;
};

} // namespace

TEST_F(Walk, EveryLauncherViewAndBothRulePanels)
{
    auto key = open(QVLauncher::HotKey,
        {{"launcherkeycode", VirtualKey::K | KeyFlag::kControl | KeyFlag::kOption}, {"launcherkeysecondcode", 38},
            {"launcherkeyrepeat", true}, {"launcherkeyrepeatdelay", 0.5}});
    EXPECT_EQ(key->keyView()->repeatDelayField()->text(), QStringLiteral("0.5"));
    shoot(key.get(), "walk-launcher-hot-key");
    key->abortEditing();

    auto date = open(QVLauncher::Date,
        {{"launcherdatetype", 1}, {"launcherdatetime", "9:30:00"}, {"launcherdatedays", QVariantList {1, 3, 5}},
            {"launcherdatewarnover", 1}});
    shoot(date.get(), "walk-launcher-date");
    date->abortEditing();

    // The host reports as running the same program that the launcher below names "sh".
    m_host->running = {QStringLiteral("/bin/sh")};
    auto app = open(QVLauncher::Application, {{"launcherapplicationapp", "sh"}, {"launcherapplicationtype", 2}});
    shoot(app.get(), "walk-launcher-application");
    app->abortEditing();

    // The vendor and product IDs equal those in the launcher's parameters, so the launcher's
    // device is present. It is added before the window opens.
    m_hid->addDevice({0x046d, 0xc077, "Wheel Mouse", descriptorFixture("wheel-mouse"), "hidraw0"});
    auto usb = open(QVLauncher::USBDevice,
        {{"launcherusbvendorid", 0x046d}, {"launcherusbproductid", 0xc077}, {"launcherusbproductname", "Wheel Mouse"},
            {"launcherusbtype", 1}, {"launcherusbcookie", 6}, {"launcherusbmodifiers", KeyFlag::kShift},
            {"launcherusbparamsdict", QVariantMap {{"launcherusbwheelincrement", -3}}}});
    shoot(usb.get(), "walk-launcher-usb-wheel");
    usb->abortEditing();

    // The network launcher has no view of its own.
    auto network = open(QVLauncher::NetworkChange, {});
    EXPECT_FALSE(network->currentView());
    shoot(network.get(), "walk-launcher-network");
    network->abortEditing();

    // The lambda uses shoot and so holds this fixture, which is why TearDown must clear the runner
    // before the fixture goes.
    QVEModalPanel::setRunner([&](QDialog *dialog) {
        QDialog &panel = *dialog;
        // Shown without a loop of its own, so that control comes back here for the picture. The
        // reject below then sets the result, which makes editRuleParameters return false.
        panel.show();
        // The two panels are told apart by object name alone; any name but "REOneKeyPanel" is
        // saved as the all-keys picture.
        shoot(&panel, panel.objectName() == "REOneKeyPanel" ? "walk-rule-one-key" : "walk-rule-all-keys");
        panel.reject();
        return panel.result();
    });
    QVariantMap oneKey = QVERuleEditor::newRuleDataForType(1);
    oneKey.insert("ruleparams", QVariantMap {{"ruleexcludekeycode", VirtualKey::Keypad1 | KeyFlag::kNumericPad}});
    EXPECT_FALSE(QVERuleEditor::sharedEditor().editRuleParameters(oneKey, "Rule of the context “Mail in front”"));
    EXPECT_FALSE(QVERuleEditor::sharedEditor().editRuleParameters(
        QVERuleEditor::newRuleDataForType(0), "Rule of the context “Mail in front”"));
    EXPECT_TRUE(m_host->alerts.isEmpty());
}

TEST_F(Walk, TheContextEditorWithItsRules)
{
    QVariantMap data = QVContext::newDataForType(QVContext::AppFrontmost);
    data.insert("contextname", "When sh is in front");
    data.insert("contextparams", QVariantMap {{"contextactivatedapplication", "sh"}});
    // Three rules cover the different rows: one of type 0, an active one-key rule and an inactive
    // one-key rule.
    data.insert("contextrules",
        QVariantList {QVERuleEditor::newRuleDataForType(0),
            QVariantMap {{"ruletype", 1}, {"ruleactive", true},
                {"ruleparams", QVariantMap {{"ruleexcludekeycode", VirtualKey::Keypad1 | KeyFlag::kNumericPad}}}},
            QVariantMap {{"ruletype", 1}, {"ruleactive", false},
                {"ruleparams",
                    QVariantMap {{"ruleexcludekeycode", VirtualKey::K | KeyFlag::kControl | KeyFlag::kOption}}}}});
    QVEContextsManager::sharedManager().addContexts({data}, true);
    const auto context = QVEContextsManager::sharedManager().contextWithID(data.value("contextID").toUInt());
    ASSERT_TRUE(context);
    auto window = ContextEditorWindow::newEditor();
    // This fixture installs no window services, so the window is made here and handed to the
    // context instead of being asked for by the store.
    context->editInEditor(window);
    shoot(window.get(), "walk-context-editor");
    window->abortEditing();
}
