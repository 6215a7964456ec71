// Writing XML property lists.
//
// The text is written straight from the Qt values into one growing buffer: no intermediate tree
// is built and nothing is freed piece by piece afterwards. The layout is the usual one (XML
// declaration, Apple's document type, one element per line indented with tabs), so files read
// in any property-list reader, ours and libplist among them.
#include "PropertyList.h"
#include "PropertyListReading.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qova::plistdetail {

namespace {

constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n";
constexpr char kFooter[] = "</plist>\n";

// Base64 lines of data hold this many characters.
constexpr qsizetype kDataLine = 68;

class XmlWriter
{
public:
    QByteArray write(const QVariant &value, QString *error, qsizetype sizeHint)
    {
        m_out.resize(std::max<qsizetype>(64 * 1024, sizeHint));
        m_p = m_out.data();
        m_end = m_p + m_out.size();
        put(kHeader);
        if (!writeValue(value, 0)) {
            if (error)
                *error = m_error;
            return {};
        }
        put(kFooter);
        m_out.truncate(m_p - m_out.constData());
        return std::move(m_out);
    }

private:
    bool fail(const QString &problem)
    {
        if (m_error.isEmpty())
            m_error = problem;
        return false;
    }

    // Room for n more bytes.
    char *reserve(qsizetype n)
    {
        if (m_end - m_p < n) {
            const qsizetype used = m_p - m_out.constData();
            m_out.resize(std::max(2 * m_out.size(), used + n));
            m_p = m_out.data() + used;
            m_end = m_out.data() + m_out.size();
        }
        return m_p;
    }

    void put(const char *text, qsizetype n)
    {
        std::memcpy(reserve(n), text, size_t(n));
        m_p += n;
    }

    template<qsizetype N>
    void put(const char (&text)[N])
    {
        put(text, N - 1);
    }

    void indent(int depth)
    {
        std::memset(reserve(depth), '\t', size_t(depth));
        m_p += depth;
    }

    // One line of the form <tag>text</tag> around what `body` writes.
    template<qsizetype N, typename Body>
    void element(int depth, const char (&tag)[N], Body body)
    {
        indent(depth);
        put("<");
        put(tag);
        put(">");
        body();
        put("</");
        put(tag);
        put(">\n");
    }

    template<typename Number>
    void putNumber(Number number)
    {
        char *at = reserve(32);
        m_p = std::to_chars(at, at + 32, number).ptr;
    }

    // Text as UTF-8 with the characters XML gives a meaning escaped; what is written is always
    // well-formed XML 1.0. A carriage return is written as a reference (as such it would read as
    // a line feed in a conforming parser). The characters XML 1.0 cannot hold at all (the other
    // control characters, U+FFFE and U+FFFF, a lone surrogate) become U+FFFD: the editor already
    // replaces them where text comes in, so this only guards the file.
    // False for a text holding a NUL character, which no property list can hold.
    bool putText(const QString &text)
    {
        const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        // At most five bytes for one UTF-16 unit (a reference "&#xD;" or "&amp;"); surrogate pairs
        // take four bytes for two units.
        char *out = reserve(5 * n);
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = s[k];
            if (c >= 0x80) {
                char32_t code = c;
                if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(s[k + 1])) {
                    code = QChar::surrogateToUcs4(c, s[k + 1]);
                    ++k;
                } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
                    code = 0xFFFD;
                }
                if (code < 0x800) {
                    *out++ = char(0xC0 | (code >> 6));
                    *out++ = char(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    *out++ = char(0xE0 | (code >> 12));
                    *out++ = char(0x80 | ((code >> 6) & 0x3F));
                    *out++ = char(0x80 | (code & 0x3F));
                } else {
                    *out++ = char(0xF0 | (code >> 18));
                    *out++ = char(0x80 | ((code >> 12) & 0x3F));
                    *out++ = char(0x80 | ((code >> 6) & 0x3F));
                    *out++ = char(0x80 | (code & 0x3F));
                }
                continue;
            }
            switch (c) {
            case '<':
                std::memcpy(out, "&lt;", 4);
                out += 4;
                break;
            case '>':
                std::memcpy(out, "&gt;", 4);
                out += 4;
                break;
            case '&':
                std::memcpy(out, "&amp;", 5);
                out += 5;
                break;
            case '\t':
            case '\n':
                *out++ = char(c);
                break;
            case 0:
                m_p = out;
                return false;
            default:
                if (c == '\r') {
                    std::memcpy(out, "&#xD;", 5);
                    out += 5;
                } else if (c < 0x20) {
                    std::memcpy(out, "\xEF\xBF\xBD", 3);
                    out += 3;
                } else {
                    *out++ = char(c);
                }
            }
        }
        m_p = out;
        return true;
    }

    bool writeDate(const QDateTime &date, int depth)
    {
        // Whole seconds, rounded down: a date before 2001 keeps its second rather than moving
        // to the next one.
        qint64 sincePlistEpoch = 0;
        qint64 ms = 0;
        QString problem;
        if (!splitDate(date, &sincePlistEpoch, &ms, &problem))
            return fail(problem);
        const qint64 seconds = sincePlistEpoch + kPlistEpochOffset;
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
        const QDate day = utc.date();
        const QTime time = utc.time();
        char text[21];
        auto two = [&](int at, int value) {
            text[at] = char('0' + value / 10);
            text[at + 1] = char('0' + value % 10);
        };
        two(0, day.year() / 100);
        two(2, day.year() % 100);
        text[4] = '-';
        two(5, day.month());
        text[7] = '-';
        two(8, day.day());
        text[10] = 'T';
        two(11, time.hour());
        text[13] = ':';
        two(14, time.minute());
        text[16] = ':';
        two(17, time.second());
        text[19] = 'Z';
        element(depth, "date", [&] { put(text, 20); });
        return true;
    }

    void writeData(const QByteArray &bytes, int depth)
    {
        const QByteArray base64 = bytes.toBase64();
        indent(depth);
        put("<data>\n");
        for (qsizetype at = 0; at < base64.size(); at += kDataLine) {
            indent(depth);
            put(base64.constData() + at, std::min(kDataLine, base64.size() - at));
            put("\n");
        }
        indent(depth);
        put("</data>\n");
    }

    void writeReal(double value, int depth)
    {
        element(depth, "real", [&] {
            // The texts libplist writes and reads for the values that are not numbers.
            if (std::isnan(value))
                put("nan");
            else if (std::isinf(value))
                value > 0 ? put("+infinity") : put("-infinity");
            else
                putNumber(value); // the shortest text that reads back as the same double
        });
    }

    bool writeList(const QVariantList &list, int depth)
    {
        if (list.isEmpty()) {
            indent(depth);
            put("<array/>\n");
            return true;
        }
        indent(depth);
        put("<array>\n");
        for (const QVariant &item : list) {
            if (!writeValue(item, depth + 1))
                return false;
        }
        indent(depth);
        put("</array>\n");
        return true;
    }

    template<typename Map>
    bool writeMap(const Map &map, int depth)
    {
        if (map.isEmpty()) {
            indent(depth);
            put("<dict/>\n");
            return true;
        }
        indent(depth);
        put("<dict>\n");
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            indent(depth + 1);
            put("<key>");
            if (!putText(it.key()))
                return fail(QStringLiteral("a dictionary key holds a NUL character"));
            put("</key>\n");
            if (!writeValue(it.value(), depth + 1))
                return false;
        }
        indent(depth);
        put("</dict>\n");
        return true;
    }

    bool writeValue(const QVariant &value, int depth)
    {
        // Depth counts the top level as 1, as in reading.
        if (depth + 1 > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth));
        switch (value.typeId()) {
        case QMetaType::Bool:
            indent(depth);
            value.toBool() ? put("<true/>\n") : put("<false/>\n");
            return true;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::SChar:
            element(depth, "integer", [&] { putNumber(value.toLongLong()); });
            return true;
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            element(depth, "integer", [&] { putNumber(value.toULongLong()); });
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            writeReal(value.toDouble(), depth);
            return true;
        case QMetaType::QString: {
            bool ok = true;
            element(depth, "string", [&] { ok = putText(*static_cast<const QString *>(value.constData())); });
            return ok || fail(QStringLiteral("a string holds a NUL character"));
        }
        case QMetaType::QByteArray:
            writeData(*static_cast<const QByteArray *>(value.constData()), depth);
            return true;
        case QMetaType::QDateTime:
            return writeDate(*static_cast<const QDateTime *>(value.constData()), depth);
        case QMetaType::QVariantList:
            return writeList(*static_cast<const QVariantList *>(value.constData()), depth);
        case QMetaType::QStringList:
            return writeList(value.toList(), depth);
        case QMetaType::QVariantMap:
            return writeMap(*static_cast<const QVariantMap *>(value.constData()), depth);
        case QMetaType::QVariantHash:
            // Written in key order, like a map, so the same values always give the same text.
            return writeMap(value.toMap(), depth);
        default: {
            const char *name = value.metaType().name();
            return fail(QStringLiteral("a value of type %1 has no property-list form")
                            .arg(name ? QString::fromLatin1(name) : QStringLiteral("invalid")));
        }
        }
    }

    QByteArray m_out;
    char *m_p = nullptr;
    char *m_end = nullptr;
    QString m_error;
};

} // namespace

QByteArray writeXml(const QVariant &value, QString *error, qsizetype sizeHint)
{
    return XmlWriter().write(value, error, sizeHint);
}

} // namespace qova::plistdetail
