/*
 * Packs a list of object dictionaries into Qt mime data as a property list with a single key, and
 * unpacks it again. Reading checks each layer in turn: the format, the outer dictionary, the
 * array, then the elements. A fault in the first three gives nullopt, while a bad element costs
 * only itself.
 */
#include "QVEPasteboard.h"

#include "QVEditorLog.h"

#include "PropertyList.h"
#include "XmlCharacters.h"

#include <QMimeData>

namespace QVEPasteboard {

QMimeData *mimeDataWithDictionaries(const QString &type, const QString &key, const QVariantList &dictionaries)
{
    auto *data = new QMimeData;
    data->setData(type, qova::PropertyList::toData(QVariantMap {{key, dictionaries}}));
    return data;
}

std::optional<QVariantList> dictionariesFromMimeData(const QMimeData *data, const QString &type, const QString &key)
{
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    QString error;
    const QVariant plist = qova::PropertyList::fromData(data->data(type), &error);
    if (plist.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcEditorStores, "QVEPasteboard: %s data is not a property-list dictionary %s", qPrintable(type),
            qPrintable(error));
        return std::nullopt;
    }
    const QVariant array = plist.toMap().value(key);
    if (array.typeId() != QMetaType::QVariantList) {
        qCWarning(lcEditorStores, "QVEPasteboard: %s data has no array \"%s\"", qPrintable(type), qPrintable(key));
        return std::nullopt;
    }
    // An empty array, or one whose elements are all left out, comes back as an empty list and not
    // as nullopt, so callers have to test for both.
    QVariantList dictionaries;
    for (const QVariant &element : array.toList()) {
        if (element.typeId() == QMetaType::QVariantMap) {
            // Counted afresh for each element, so the log line gives the number for one object.
            int replaced = 0;
            dictionaries.append(qova::withXmlCharacters(element, &replaced));
            if (replaced > 0)
                qCWarning(lcEditorStores,
                    "QVEPasteboard: an object of %s held %d characters that no object file can hold; each became "
                    "U+FFFD",
                    qPrintable(type), replaced);
        } else {
            qCWarning(lcEditorStores, "QVEPasteboard: an element of %s that is not a dictionary is left out",
                qPrintable(type));
        }
    }
    return dictionaries;
}

} // namespace QVEPasteboard
