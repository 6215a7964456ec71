#pragma once

#include <BundleLoader.h>

#include <QStringList>
#include <vector>

/// The editor's action plug-ins (loaded from its bundle), the engine's (only named, from their
/// bundles' Info.plist) and the classes stored objects use that neither has.
class QVEPluginInventory
{
public:
    /// Loads the editor's plug-ins and reads the engine's classes; nothing without a bundle.
    void load(const QString &editorBundlePath);
    const std::vector<qova::BundleLoadRecord> &records() const { return m_records; }
    /// The classes of the engine's plug-ins: the engine runs their actions whether or not the
    /// editor has their editing half.
    QStringList engineClassNames() const { return m_engineClasses; }
    /// A class without an editing half: logged, and alerted once when the engine lacks it too.
    void addMissingPlugin(const QString &className);
    QStringList missingPlugins() const { return m_missingPlugins; }

private:
    std::vector<qova::BundleLoadRecord> m_records;
    QStringList m_missingPlugins;
    QStringList m_engineClasses;
};
