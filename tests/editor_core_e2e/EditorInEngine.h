#pragma once

// The editor's stores in this process with the real engine from its bundle: the editor's texts
// and folders point at the test's, the stores start empty, and the engine this test starts is
// the one the editor finds running.
#include "../engine/EngineEndToEnd.h"

#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "support/TempDir.h"

#include <KeyCode.h>

#include <QStringList>
#include <gtest/gtest.h>

#include "../engine/XTestKeyboard.h" // last: Xlib's macros

namespace qova::test {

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

class EditorInEngine : public EngineEndToEnd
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
        // Each test reads its own folders into empty stores.
        QVEShortcutsManager::sharedManager().removeAllObjects();
        QVEActionsManager::sharedManager().removeAllObjects();
        QVELaunchersManager::sharedManager().removeAllObjects();
        QVEContextsManager::sharedManager().removeAllObjects();
    }

    // Stored command actions named as their marks, each leaving its mark: their IDs in order.
    QList<quint32> markingActions(const QStringList &marks) const
    {
        QVariantList dictionaries;
        for (const QString &mark : marks)
            dictionaries << QVariantMap {{"actionclass", "CommandShortcut"}, {"actionname", mark},
                {"actiondata", EngineObjects::command(EngineObjects::markCommand(mark, m_marks)).value("actiondata")}};
        QVEActionsManager::sharedManager().addActions(dictionaries, true, true);
        QList<quint32> ids;
        for (qsizetype i = marks.size(); i > 0; --i)
            ids << QVAction::currentActionID() - quint32(i);
        return ids;
    }
    // A launcher of Ctrl+Alt+J from the new-launcher menu's hot-key variant.
    static std::shared_ptr<QVLauncher> controlAltJLauncher()
    {
        QVariantMap variant = QVLauncher::datasForType(QVLauncher::HotKey).first().toMap();
        QVariantMap params = variant.value("launcherparams").toMap();
        params.insert("launcherkeycode", KeyFlag::kControl | KeyFlag::kOption | VirtualKey::J);
        variant.insert("launcherparams", params);
        return QVELaunchersManager::sharedManager().newLauncherWithDict(variant);
    }

    XTestKeyboard keyboard;
    std::unique_ptr<ScopedEnv> m_config;
    std::unique_ptr<ScopedEnv> m_local;
};

} // namespace qova::test
