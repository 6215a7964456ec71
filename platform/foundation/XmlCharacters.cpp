/*
 * Replaces what XML cannot hold in single texts and in whole property-list values. The text
 * version scans first and returns its argument when nothing needs replacing; the value version
 * recurses through lists and maps down to that text version. Counts are added to the caller's
 * counter, so nested calls sum up.
 */
#include "XmlCharacters.h"

#include <QVariantList>
#include <QVariantMap>

namespace qova {

namespace {

// Index of the first character XML cannot hold, or -1.
qsizetype firstNonXml(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = text.at(k).unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        // A valid surrogate pair encodes U+10000 or above, which XML allows, so both halves are
        // stepped over together.
        if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(text.at(k + 1).unicode())) {
            ++k;
            continue;
        }
        if (!isXmlCharacter(c) || QChar::isSurrogate(c))
            return k;
    }
    return -1;
}

} // namespace

QString withXmlCharacters(const QString &text, int *replaced)
{
    qsizetype k = firstNonXml(text);
    if (k < 0)
        return text;
    // Everything before the first hit is known to be good and is copied in one go. Each
    // replacement is one unit for one unit, so the reserved size is exact.
    QString out = text.left(k);
    out.reserve(text.size());
    int count = 0;
    const qsizetype n = text.size();
    for (; k < n; ++k) {
        const char16_t c = text.at(k).unicode();
        if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(text.at(k + 1).unicode())) {
            out.append(text.at(k));
            out.append(text.at(++k));
        } else if (!isXmlCharacter(c) || QChar::isSurrogate(c)) {
            out.append(QChar(QChar::ReplacementCharacter));
            ++count;
        } else {
            out.append(text.at(k));
        }
    }
    if (replaced)
        *replaced += count;
    return out;
}

QVariant withXmlCharacters(const QVariant &value, int *replaced)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        // A local count shows whether this value changed, even when the caller passed no counter;
        // if it did not, the original is returned instead of a rebuilt copy.
        int count = 0;
        QString text = withXmlCharacters(value.toString(), &count);
        if (count == 0)
            return value;
        if (replaced)
            *replaced += count;
        return text;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        int count = 0;
        for (QVariant &element : list)
            element = withXmlCharacters(element, &count);
        if (count == 0)
            return value;
        if (replaced)
            *replaced += count;
        return list;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QVariantMap out;
        int count = 0;
        // Keys are cleaned too. If two keys become equal, the later one in map order keeps its
        // value.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out.insert(withXmlCharacters(it.key(), &count), withXmlCharacters(it.value(), &count));
        if (count == 0)
            return value;
        if (replaced)
            *replaced += count;
        return out;
    }
    default:
        return value;
    }
}

} // namespace qova
