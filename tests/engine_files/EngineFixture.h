#pragma once

#include "QVEngineFolders.h"
#include "QVEngineStores.h"
#include "QVHostServices.h"
#include "QVReport.h"

#include "UserDefaults.h"
#include "support/TempDir.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace engine_test {

struct Alert
{
    QString title;
    QString message;
    QString button;
};

// Answers every alert with its first button and records it.
class RecordingHost : public QVHostServices
{
public:
    int runAlertPanel(
        const QString &title, const QString &message, const QString &button1, const QString &, const QString &) override
    {
        alerts.push_back({title, message, button1});
        if (onAlert)
            onAlert();
        return AlertFirstButton;
    }
    QString localizedHostString(const QString &, const QString &defaultValue) override { return defaultValue; }

    std::vector<Alert> alerts;
    std::function<void()> onAlert;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets empty user and all-users domains, fresh folders and report, plain stores and a
// host that records alerts. The engine's own defaults live in the folder the program started
// with (the shared object keeps its file), so the first-run flag is cleared here.
class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const qova::test::TempDir defaultsHome;
        {
            // The program's defaults object keeps the folder it first saw: a private one.
            qova::test::ScopedEnv home("XDG_CONFIG_HOME", defaultsHome.path().toUtf8());
            qova::UserDefaults::setSharedProgramName(QStringLiteral("Qova"));
            qova::UserDefaults::shared().fileName();
        }
        qova::UserDefaults::shared().removeObject(QString::fromLatin1(QVEngineFolders::kNewUserWindowKey));
        m_config.emplace("XDG_CONFIG_HOME", m_dir.path(QStringLiteral("config")).toUtf8());
        m_local.emplace("QOVA_LOCAL_DOMAIN_DIR", m_dir.path(QStringLiteral("local")).toUtf8());
        QVEngineFolders::shared().resetForTests();
        QVEngineFolders::shared().setResourcesPath(resources());
        QVEngineStores::install(nullptr);
        QVReport::shared().resetForTests();
        m_host = std::make_shared<RecordingHost>();
        QVHostServices::install(m_host);
    }

    void TearDown() override
    {
        QVReport::shared().resetForTests();
        QVEngineFolders::shared().resetForTests();
        QVEngineStores::install(nullptr);
        QVHostServices::install(nullptr);
    }

    static QString resources() { return QStringLiteral(QOVA_BUNDLE_RESOURCES); }
    QString userFolder() const { return m_dir.path(QStringLiteral("config/Qova")); }
    QString localFolder() const { return m_dir.path(QStringLiteral("local/Qova")); }

    qova::test::TempDir m_dir;
    std::optional<qova::test::ScopedEnv> m_config;
    std::optional<qova::test::ScopedEnv> m_local;
    std::shared_ptr<RecordingHost> m_host;
};

} // namespace engine_test
