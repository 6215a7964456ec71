/*
 * Collects the action models of plug-in classes into a catalogue of dictionaries and serves
 * choosers from it. Loading a folder passes each accepted class to addClass, which appends one
 * entry per usable model. Menu entries are built from that catalogue, whereas the pasteboard
 * queries ask the classes themselves each time. Making the actions is left to the actions store.
 */
#include "QVEModelsManager.h"

#include "QVAction.h"
#include "QVActionClass.h"
#include "QVEActionsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"

#include "BundleLoader.h"
#include "UndoManager.h"

#include <QImage>
#include <exception>

using namespace QVEValues;

QVEModelsManager &QVEModelsManager::sharedManager()
{
    // Allocated once and never deleted, so it stays valid while other static objects are destroyed
    // at exit.
    static QVEModelsManager *manager = new QVEModelsManager();
    return *manager;
}

QVEModelsManager::QVEModelsManager()
    : m_undoManager(std::make_unique<qova::UndoManager>())
{
}

std::vector<qova::BundleLoadRecord> QVEModelsManager::loadPluginsInFolder(const QString &folder)
{
    // The callback's string is the reason for refusal; an empty one lets the principal class
    // through.
    auto records = qova::BundleLoader::loadBundlesInFolder(folder, [](const qova::ClassDescriptor &principal) {
        if (!dynamic_cast<const QVActionClass *>(&principal))
            return QStringLiteral("Bad plugin %1 - no familyID").arg(principal.className());
        return QString();
    });
    // Failed records contribute no class but stay in the returned list, so the caller can still
    // report them.
    for (const auto &record : records) {
        if (!record.ok)
            continue;
        auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(record.principalClass);
        if (!cls)
            continue;
        addClass(cls);
        // A family that builds no actions from foreign data answers no types: nothing to add and
        // nothing to report (the loader reports a class that is no action class at all).
        if (const std::optional<QStringList> types = cls->pasteboardTypes())
            QVEActionsManager::sharedManager().addActionsPboardTypes(*types);
    }
    return records;
}

void QVEModelsManager::addClass(const std::shared_ptr<QVActionClass> &actionClass)
{
    if (!actionClass)
        return;
    if (std::find(m_classes.begin(), m_classes.end(), actionClass) == m_classes.end())
        m_classes.push_back(actionClass);
    const int family = actionClass->familyID();
    for (int model : actionClass->modelsID()) {
        // The try block sits inside the loop so that an exception costs only the model that raised
        // it; the class's remaining models are still added.
        try {
            QString title = actionClass->titleOfModelID(model);
            // A string table without the title names the model by its key, as a lookup would.
            if (title.isEmpty())
                title = QStringLiteral("ActionTitle%1").arg(model);
            // 16 points drawn with 32 pixels: sharp in menus on a screen of two pixels per point.
            QImage image = actionClass->imageForModelIDWithSize(model, 32);
            image.setDevicePixelRatio(2);
            // A null image ignores the pixel ratio set above, so testing it afterwards is enough.
            if (image.isNull()) {
                qCWarning(lcEditorStores, "QVEModelsManager - addClass: %s (%d) has no image; the model is left out",
                    qPrintable(actionClass->className()), model);
                continue;
            }
            // Appended only once title and image are both in hand, so a model that fails earlier
            // leaves no partial entry.
            m_models << QVariantMap {{QStringLiteral("modelclass"), actionClass->className()},
                {QStringLiteral("modelID"), model}, {QStringLiteral("modeltitle"), title},
                {QStringLiteral("modelimage"), image}, {QStringLiteral("modelfamilyID"), family}};
        } catch (const std::exception &e) {
            qCWarning(lcEditorStores, "QVEModelsManager - addClass: %s (%d) exception reason: %s",
                qPrintable(actionClass->className()), model, e.what());
        } catch (...) {
            qCWarning(lcEditorStores, "QVEModelsManager - addClass: %s (%d) exception",
                qPrintable(actionClass->className()), model);
        }
    }
}

QVariantList QVEModelsManager::modelsWithFamilyIDArray(int family) const
{
    QVariantList found;
    for (const QVariant &entry : m_models) {
        if (intValue(entry.toMap().value(QStringLiteral("modelfamilyID"))) == family)
            found << entry;
    }
    return found;
}

QVariantList QVEModelsManager::modelsMenuEntries() const
{
    QVariantList families;
    // Models of families outside this range stay in the catalogue but get no menu entry.
    for (int family = 1000; family <= 1020; ++family) {
        QVariantList models = modelsWithFamilyIDArray(family);
        if (models.isEmpty())
            continue;
        // The stable sort keeps models that compare equal in catalogue order.
        std::stable_sort(models.begin(), models.end(),
            [](const QVariant &a, const QVariant &b) { return QVEActionsManager::sortModelsTitleAscending(a, b) < 0; });
        const QString title = QVEStrings::localized(
            QStringLiteral("FamilyName%1").arg(family), QStringLiteral("FamilyName%1").arg(family));
        const QVariantMap item {{QStringLiteral("title"), title}, {QStringLiteral("familyID"), family},
            {QStringLiteral("image"), QVAction::imageForFamilyIDWithSize(family, 16)},
            {QStringLiteral("models"), models}};
        // Before the first family whose title is not smaller: an equal title goes in front.
        qsizetype at = families.size();
        // Insertion into an already sorted list: with "Apps" and "Files" present, "Display" passes
        // index 0, stops at 1 and lands between them. When no title stops the loop, the family
        // goes to the end.
        for (qsizetype i = 0; i < families.size(); ++i) {
            if (QString::compare(
                    families.at(i).toMap().value(QStringLiteral("title")).toString(), title, Qt::CaseInsensitive)
                >= 0) {
                at = i;
                break;
            }
        }
        families.insert(at, item);
    }
    return families;
}

bool QVEModelsManager::canAddModelWithPasteboard(const QMimeData *pasteboard) const
{
    // Stops at the first class that offers a model, so no candidate list is built just to enable a
    // command.
    for (const auto &cls : m_classes) {
        if (!cls->modelsIDForPasteboard(pasteboard).isEmpty())
            return true;
    }
    return false;
}

QVariantList QVEModelsManager::candidatesForPasteboard(const QMimeData *pasteboard) const
{
    QVariantList candidates;
    // A class answering several models gives one candidate for each, so one piece of data can
    // produce several choices from the same class.
    for (const auto &cls : m_classes) {
        for (int model : cls->modelsIDForPasteboard(pasteboard)) {
            candidates << QVariantMap {{QStringLiteral("modelclass"), cls->className()},
                {QStringLiteral("modeltitle"), cls->titleOfModelID(model)}, {QStringLiteral("modelID"), model}};
        }
    }
    return candidates;
}

void QVEModelsManager::addActionsWithModels(const QVariantList &models)
{
    QVEActionsManager::sharedManager().addActionsWithModels(models, false);
}

void QVEModelsManager::clear()
{
    // Classes and entries go together because each entry refers to its class by name; the undo
    // history is emptied with them.
    m_classes.clear();
    m_models.clear();
    m_undoManager->removeAllActions();
}
