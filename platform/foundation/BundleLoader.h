#pragma once

#include "Bundle.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcBundles)

namespace qova {

class ClassDescriptor;

/// What became of one bundle of a folder.
struct BundleLoadRecord
{
    QString path;
    QString principalClass; ///< from its Info.plist; empty when that could not be read
    bool ok = false;
    QString reason; ///< why it was not taken; empty when ok
    Bundle::LoadFailure failure = Bundle::LoadFailure::None; ///< None also for a class the host rejected
    std::shared_ptr<Bundle> bundle;
};

/// Loads the plug-in bundles of a folder for a host.
class BundleLoader
{
public:
    /// Answers whether the host takes a loaded principal class: an empty text accepts it, any
    /// other text is the reason it is turned down.
    using ClassCheck = std::function<QString(const ClassDescriptor &principalClass)>;

    /// Loads every "*.<extension>" entry of folder, in name order, and gives one record per
    /// entry. A bundle that fails (or whose principal class check turns down) is logged with its
    /// reason and skipped; the others still load. A missing folder gives no records.
    static std::vector<BundleLoadRecord> loadBundlesInFolder(
        const QString &folder, const ClassCheck &check = {}, const QString &extension = QStringLiteral("bundle"));
};

} // namespace qova
