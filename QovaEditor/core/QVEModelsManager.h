#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

class QMimeData;
class QVActionClass;

#include "BundleLoader.h"

namespace qova {
class UndoManager;
} // namespace qova

/// The catalogue of action models: one entry per model of every accepted plug-in class, in the
/// order the classes were added, and the lookup of the models that can be made from foreign
/// pasteboard data.
///
/// Entry: {"modelclass": class name, "modelID": int, "modeltitle": the class's title of the
/// model, "modelimage": QImage, 16 points, "modelfamilyID": int}. A model whose title or image
/// cannot be had is left out with a log line. Chooser candidates are {"modelclass",
/// "modeltitle", "modelID"}.
///
/// Main thread only.
class QVEModelsManager
{
public:
    static QVEModelsManager &sharedManager();

    /// Loads the plug-in bundles of the editor's PlugIns folder: a principal class that is no
    /// action class is turned down ("Bad plugin %1 - no familyID"); each accepted class is added
    /// to the catalogue and its pasteboard types to the actions store.
    std::vector<qova::BundleLoadRecord> loadPluginsInFolder(const QString &folder);
    /// Accepts one plug-in class: its models join the catalogue.
    void addClass(const std::shared_ptr<QVActionClass> &actionClass);
    /// The accepted classes, in acceptance order.
    const std::vector<std::shared_ptr<QVActionClass>> &pluginsClass() const { return m_classes; }

    QVariantList allModelsArray() const { return m_models; }
    QVariantList modelsWithFamilyIDArray(int family) const;
    /// The families 1000 to 1020 that have models, sorted by their localized names
    /// (case-insensitive; a name equal to an earlier one goes in front of it), each
    /// {"title", "familyID", "image", "models": its entries sorted by "modeltitle"}.
    QVariantList modelsMenuEntries() const;

    /// Whether some accepted class can make actions from the data.
    bool canAddModelWithPasteboard(const QMimeData *pasteboard) const;
    /// Every (class, model) pair that can make actions from the data, in acceptance order.
    QVariantList candidatesForPasteboard(const QMimeData *pasteboard) const;

    /// One new action per entry, added by the actions store as a user command.
    void addActionsWithModels(const QVariantList &models);
    qova::UndoManager *undoManager() const { return m_undoManager.get(); }

    /// Forgets every class and entry (tests).
    void clear();

private:
    QVEModelsManager();

    std::vector<std::shared_ptr<QVActionClass>> m_classes;
    QVariantList m_models;
    std::unique_ptr<qova::UndoManager> m_undoManager;
};
