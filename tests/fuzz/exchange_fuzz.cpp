// The importer of exchange files on arbitrary bytes: it never crashes, a refusal always says why
// and changes nothing, and whatever it accepts leaves every store with one object per ID and
// shortcuts that name only objects of the stores or of the file.
#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEImporter.h"
#include "QVELaunchersManager.h"
#include "QVEShortcutsManager.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class SilentHost : public QVHostServices
{
public:
    int runAlertPanel(const QString &, const QString &, const QString &, const QString &, const QString &) override
    {
        return AlertFirstButton;
    }
};

template<typename Objects>
bool uniqueIDs(const Objects &objects)
{
    QSet<quint32> seen;
    for (const auto &object : objects) {
        if (seen.contains(object->IDValue()))
            return false;
        seen.insert(object->IDValue());
    }
    return true;
}

void reset()
{
    QVEShortcutsManager::sharedManager().removeAllObjects();
    QVEActionsManager::sharedManager().removeAllObjects();
    QVELaunchersManager::sharedManager().removeAllObjects();
    QVEContextsManager::sharedManager().removeAllObjects();
    QVAction::setNextActionID(0);
    QVShortcut::setNextShortcutID(0);
    QVLauncher::setNextLauncherID(0);
    QVContext::setNextContextID(0);
    // A store as a user has it: the universal context, a launcher, an action and a shortcut.
    QVEContextsManager::sharedManager().addContextObject({{"contextID", QVContext::nextContextID()}, {"contexttype", 0},
        {"contextname", "All"}, {"contextparams", QVariantMap()}});
    QVELaunchersManager::sharedManager().addLauncherObject(QVLauncher::newDataForType(0));
    QVEActionsManager::sharedManager().addActionObject(
        {{"actionID", QVAction::nextActionID()}, {"actionclass", "FuzzShortcut"}, {"actionname", "a"}});
    QVEShortcutsManager::sharedManager().addShortcutObject(QVShortcut::newData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    QVHostServices::install(std::make_shared<SilentHost>());
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    reset();
    const int before = QVEShortcutsManager::sharedManager().objectCount()
        + QVEActionsManager::sharedManager().objectCount() + QVELaunchersManager::sharedManager().objectCount()
        + QVEContextsManager::sharedManager().objectCount();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto result = QVEImporter::sharedImporter().importFromData(bytes, QStringLiteral("fuzz"));
    const int after = QVEShortcutsManager::sharedManager().objectCount()
        + QVEActionsManager::sharedManager().objectCount() + QVELaunchersManager::sharedManager().objectCount()
        + QVEContextsManager::sharedManager().objectCount();
    if (!result.ok && (result.error.isEmpty() || after != before))
        __builtin_trap(); // a refusal says why and changes nothing
    if (!uniqueIDs(QVEShortcutsManager::sharedManager().allShortcutsArray())
        || !uniqueIDs(QVEActionsManager::sharedManager().allActionsArray())
        || !uniqueIDs(QVELaunchersManager::sharedManager().allLaunchersArray())
        || !uniqueIDs(QVEContextsManager::sharedManager().allContextsArray()))
        __builtin_trap(); // never two objects under one ID
    for (const auto &shortcut : QVEShortcutsManager::sharedManager().allShortcutsArray()) {
        for (const QVariant &reference : shortcut->actionsDictArray()) {
            const quint32 id = reference.toMap().value(QStringLiteral("cutactionID")).toUInt();
            if (!QVEActionsManager::sharedManager().actionWithID(id))
                __builtin_trap(); // an imported reference names an object that is there
        }
        for (const QVariant &reference : shortcut->launchersDictArray()) {
            const quint32 id = reference.toMap().value(QStringLiteral("cutlauncherID")).toUInt();
            if (!QVELaunchersManager::sharedManager().launcherWithID(id))
                __builtin_trap();
        }
    }
    return 0;
}
