#pragma once

#include <QImage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class QVLinkingObject;

/// The launcher and context references of a menu or a palette, {"cutlauncherID", ...} and
/// {"cutcontextID", ...}: their texts and images in the lists, their links and their lookups.
namespace QVMPReferences {

/// The first name alone for one object, otherwise the counted format with it.
QString countedText(const QString &key, const QString &defaultFormat, const QString &first, qsizetype count);

/// "None", the first context's name, or "%1 and %2 contexts".
QString contextsValue(const QVariantList &contexts);
/// The first context's image (the empty image without contexts).
QImage contextsImageValue(const QVariantList &contexts);
/// "None", the first launcher's name, or "%1 and %2 launchers".
QString launchersValue(const QVariantList &launchers);
/// The first launcher's image (the empty image without launchers).
QImage launchersImageValue(const QVariantList &launchers);

/// Adds the object to (link) or removes it from the linked objects of each launcher
/// (launchers) or context the references name, once per reference.
void linkReferences(QVLinkingObject *object, const QVariantList &references, bool launchers, bool link);

/// Index of the first reference equal to the given one as a whole (both keys), or -1.
qsizetype indexOfReference(const QVariantList &references, const QVariantMap &reference);

/// The references with the first one equal to oldReference as a whole replaced by newReference;
/// nothing when none is.
std::optional<QVariantList> withReplacedReference(
    const QVariantList &references, const QVariantMap &oldReference, const QVariantMap &newReference);

/// The references without the first one naming the launcher (or context) ID, if any.
QVariantList withoutLauncherID(const QVariantList &references, quint32 id);
QVariantList withoutContextID(const QVariantList &references, quint32 id);

} // namespace QVMPReferences
