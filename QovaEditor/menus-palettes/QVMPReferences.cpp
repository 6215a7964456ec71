/*
 * Reads the IDs out of launcher and context references, asks the stores for the objects, and turns
 * them into list texts, images and links. The lookups that replace or remove a reference return a
 * new list and change neither the caller's list nor the links; the caller's setter does both.
 */
#include "QVMPReferences.h"

#include "QVContext.h"
#include "QVEImages.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVLauncher.h"
#include "QVMPStores.h"

namespace {

const QString kLauncherRefID = QStringLiteral("cutlauncherID");
const QString kContextRefID = QStringLiteral("cutcontextID");

QVariantList withoutReferenceID(const QVariantList &references, const QString &key, quint32 id)
{
    QVariantList result = references;
    for (qsizetype i = 0; i < result.size(); ++i) {
        // A reference without a readable ID gives an empty optional, which equals no ID, so it is
        // kept. The search stops at the first match: removing 5 from 5, 8, 5 leaves 8, 5.
        if (QVEValues::idValue(QVEValues::mapValue(result.at(i)).value(key)) == id) {
            result.removeAt(i);
            break;
        }
    }
    return result;
}

} // namespace

namespace QVMPReferences {

QString countedText(const QString &key, const QString &defaultFormat, const QString &first, qsizetype count)
{
    // The count covers the whole list. Callers handle an empty list themselves, since zero would
    // take the counted format.
    if (count == 1)
        return first;
    return QVEStrings::format(key, defaultFormat, {first, QString::number(count)});
}

QString contextsValue(const QVariantList &contexts)
{
    if (contexts.isEmpty())
        return QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const auto context
        = QVMPStores::context(QVEValues::idOr0(QVEValues::mapValue(contexts.first()).value(kContextRefID)));
    // A context that its store no longer has gives an empty name, yet its reference still counts.
    return countedText(QStringLiteral("ContextValue2"), QStringLiteral("%1 and %2 contexts"),
        context ? context->nameValue() : QString(), contexts.size());
}

QImage contextsImageValue(const QVariantList &contexts)
{
    if (contexts.isEmpty())
        return QVEImages::emptyImage(16);
    const auto context
        = QVMPStores::context(QVEValues::idOr0(QVEValues::mapValue(contexts.first()).value(kContextRefID)));
    // A first context that is not found gives a null image, unlike an empty list, which gives the
    // empty image.
    return context ? context->imageValueWithSize(16) : QImage();
}

QString launchersValue(const QVariantList &launchers)
{
    if (launchers.isEmpty())
        return QVEStrings::localized(QStringLiteral("Aucun"), QStringLiteral("None"));
    const auto launcher
        = QVMPStores::launcher(QVEValues::idOr0(QVEValues::mapValue(launchers.first()).value(kLauncherRefID)));
    return countedText(QStringLiteral("LauncherValue2"), QStringLiteral("%1 and %2 launchers"),
        launcher ? launcher->nameValue() : QString(), launchers.size());
}

QImage launchersImageValue(const QVariantList &launchers)
{
    if (launchers.isEmpty())
        return QVEImages::emptyImage(16);
    const auto launcher
        = QVMPStores::launcher(QVEValues::idOr0(QVEValues::mapValue(launchers.first()).value(kLauncherRefID)));
    return launcher ? launcher->imageValue() : QImage();
}

void linkReferences(QVLinkingObject *object, const QVariantList &references, bool launchers, bool link)
{
    // Nothing here remembers earlier calls: to undo a link, pass the list that made it, before
    // replacing it.
    for (const QVariant &reference : references) {
        const QVariantMap map = QVEValues::mapValue(reference);
        if (launchers) {
            if (const auto id = QVEValues::idValue(map.value(kLauncherRefID)))
                if (const auto launcher = QVMPStores::launcher(*id))
                    link ? launcher->addLinkedObject(object) : launcher->removeLinkedObject(object);
        } else if (const auto id = QVEValues::idValue(map.value(kContextRefID))) {
            if (const auto context = QVMPStores::context(*id))
                link ? context->addLinkedObject(object) : context->removeLinkedObject(object);
        }
    }
}

qsizetype indexOfReference(const QVariantList &references, const QVariantMap &reference)
{
    // Two references with the same ID but another differing value are not equal, so the ID alone
    // is not enough to find one.
    for (qsizetype i = 0; i < references.size(); ++i)
        if (QVEValues::plistEqual(references.at(i), reference))
            return i;
    return -1;
}

std::optional<QVariantList> withReplacedReference(
    const QVariantList &references, const QVariantMap &oldReference, const QVariantMap &newReference)
{
    const qsizetype index = indexOfReference(references, oldReference);
    if (index < 0)
        return std::nullopt;
    // Works on a copy because the setter that receives the result still needs the old list to
    // unlink it.
    QVariantList replaced = references;
    replaced[index] = newReference;
    return replaced;
}

QVariantList withoutLauncherID(const QVariantList &references, quint32 id)
{
    return withoutReferenceID(references, kLauncherRefID, id);
}

QVariantList withoutContextID(const QVariantList &references, quint32 id)
{
    return withoutReferenceID(references, kContextRefID, id);
}

} // namespace QVMPReferences
