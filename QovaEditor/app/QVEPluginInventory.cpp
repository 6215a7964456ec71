/*
 * Sorts action plug-in classes into those the editor loads, those the engine has and those stored
 * objects need but the editor lacks. load() fills the first two sets from bundle folders on disk,
 * and addMissingPlugin() then checks a class against the engine's set to choose between a log line
 * and an alert. Call load() first: until then the engine's set is empty and its classes would be
 * reported as missing.
 */
#include "QVEPluginInventory.h"

#include "QVEAppLog.h"
#include "QVEPromptService.h"

#include <Bundle.h>
#include <QVEModelsManager.h>
#include <QVEStrings.h>

#include <QDir>
#include <QFileInfo>

void QVEPluginInventory::load(const QString &editorBundlePath)
{
    // The path must not end in a slash: from /A/Contents/Resources/E.app the folder becomes
    // /A/Contents/Resources/../PlugIns, but a trailing slash would make it start inside E.app.
    if (editorBundlePath.isEmpty())
        return;
    // The engine's plug-ins lie beside its program, which holds the editor's bundle.
    const QDir enginePlugIns(QFileInfo(editorBundlePath).absolutePath() + QStringLiteral("/../PlugIns"));
    // Engine bundles are only asked for their class name; an unreadable one is skipped without a
    // log line.
    for (const QString &name : enginePlugIns.entryList({QStringLiteral("*.bundle")}, QDir::Dirs)) {
        const auto bundle = qova::Bundle::bundleWithPath(enginePlugIns.filePath(name));
        const QString className = bundle ? bundle->principalClassName() : QString();
        if (!className.isEmpty())
            m_engineClasses << className;
    }
    const QString folder = QDir(editorBundlePath).filePath(QStringLiteral("Contents/PlugIns"));
    m_records = QVEModelsManager::sharedManager().loadPluginsInFolder(folder);
    for (const auto &record : m_records) {
        if (record.ok) {
            qCInfo(
                lcEditorApp, "QVEController finishLaunching: plug-in %s accepted", qPrintable(record.principalClass));
            continue;
        }
        // A loaded class that is no action class answers neither of the two class questions.
        if (!record.principalClass.isEmpty() && record.failure == qova::Bundle::LoadFailure::None)
            qCWarning(lcEditorApp, "QVEController %s misisng pasteboardTypes", qPrintable(record.principalClass));
        qCWarning(lcEditorApp, "error loading bundle %s - %s", qPrintable(record.path), qPrintable(record.reason));
    }
}

void QVEPluginInventory::addMissingPlugin(const QString &className)
{
    if (m_missingPlugins.contains(className))
        return;
    // Recorded before the engine check, so missingPlugins() also lists classes the engine runs,
    // and repeated calls stay silent.
    m_missingPlugins << className;
    if (m_engineClasses.contains(className)) {
        // Not missing: the engine runs these actions; the editor keeps them as they are stored.
        qCInfo(lcEditorApp, "QVEController: %s has no editing half here; its actions are kept and run by the engine",
            qPrintable(className));
        return;
    }
    qCWarning(
        lcEditorApp, "QVEController: the plug-in %s is missing in the editor and in the engine", qPrintable(className));
    PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("PluginManquant"), QStringLiteral("The plug-in %1 is missing."), {className}),
        QVEStrings::text("RaccourciInactif", "Shortcuts using its actions do nothing until it is installed again."),
        {QVEStrings::text("OK", "OK")});
}
