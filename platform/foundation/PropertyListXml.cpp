// Reading XML property lists.
//
// The text is read in one pass straight into Qt values: no intermediate tree is built, and
// every check a damaged or hostile file needs (nesting depth, the text of numbers, dates and
// data, unknown elements, truncation) is made on the way. Where the format leaves room, the
// reader accepts what libplist accepts, so that files written by earlier versions, by hand or
// by other tools read as they always did: comments anywhere between elements, CDATA sections
// and character references in texts, attributes (ignored), a top-level value without <plist>,
// and anything after the first value of <plist>.
#include "PropertyList.h"
#include "PropertyListReading.h"

#include <QDateTime>
#include <QRegularExpression>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <utility>
#include <vector>

namespace qova::plistdetail {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Decimal or hexadecimal digits (no sign, no prefix) of a number up to `most`.
std::optional<quint64> numberValue(QByteArrayView digits, bool hex, quint64 most)
{
    if (digits.isEmpty())
        return std::nullopt;
    const quint64 base = hex ? 16 : 10;
    quint64 value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (isDigit(c))
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || value > (most - quint64(digit)) / base)
            return std::nullopt;
        value = value * base + quint64(digit);
    }
    return value;
}

// The plain forms that make up nearly every number of an object file ("0", "-12", "5.0"), known
// good at a glance; any other text goes through the full checks below.
bool isPlainInteger(QByteArrayView raw)
{
    qsizetype i = !raw.isEmpty() && (raw.front() == '+' || raw.front() == '-') ? 1 : 0;
    const qsizetype digits = raw.size() - i;
    if (digits < 1 || digits > 18 || (raw[i] == '0' && digits > 1))
        return false;
    for (; i < raw.size(); ++i) {
        if (!isDigit(raw[i]))
            return false;
    }
    return true;
}

bool isPlainReal(QByteArrayView raw)
{
    qsizetype i = !raw.isEmpty() && (raw.front() == '+' || raw.front() == '-') ? 1 : 0;
    const qsizetype start = i;
    while (i < raw.size() && isDigit(raw[i]))
        ++i;
    if (i == start)
        return false;
    if (i < raw.size() && raw[i] == '.')
        ++i;
    while (i < raw.size() && isDigit(raw[i]))
        ++i;
    return i == raw.size();
}

// An integer's text: decimal or 0x-hexadecimal, optionally signed, within 64 bits. A leading
// zero (octal to some readers) is refused rather than guessed at. Negative numbers and
// positive ones up to INT64_MAX are qint64; only larger positive ones are quint64.
QVariant integerValue(QByteArrayView raw, QString *problem)
{
    const QByteArrayView text = raw.trimmed();
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == '-';
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-'))
        ++i;
    const bool hex = text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
    if (hex)
        i += 2;
    const QByteArrayView digits = text.sliced(i);
    // A leading zero (octal to some readers) is refused rather than guessed at.
    const bool leadingZero = !hex && digits.size() > 1 && digits.front() == '0';
    const std::optional<quint64> number
        = leadingZero ? std::nullopt : numberValue(digits, hex, std::numeric_limits<quint64>::max());
    bool ok = number.has_value();
    const quint64 magnitude = number.value_or(0);
    if (ok && negative && magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
        ok = false;
    if (!ok) {
        *problem = QStringLiteral("bad integer \"%1\"").arg(QString::fromUtf8(text).left(40));
        return {};
    }
    if (negative)
        return QVariant(qint64(~magnitude + 1));
    if (magnitude <= quint64(std::numeric_limits<qint64>::max()))
        return QVariant(qint64(magnitude));
    return QVariant(magnitude);
}

double cLocaleStrtod(const QByteArray &text)
{
    // The application runs in the user's locale, where the decimal point may be a comma.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text.constData(), nullptr, c);
}

QVariant realValue(QByteArrayView raw, QString *problem)
{
    const QByteArrayView text = raw.trimmed();
    if (!isPlainReal(text)) {
        static const QRegularExpression pattern(
            QStringLiteral("^[+-]?(([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|nan|inf|infinity)$"),
            QRegularExpression::CaseInsensitiveOption);
        if (!pattern.match(QString::fromUtf8(text)).hasMatch()) {
            *problem = QStringLiteral("bad real \"%1\"").arg(QString::fromUtf8(text).left(40));
            return {};
        }
    }
    return QVariant(cLocaleStrtod(text.toByteArray()));
}

int twoDigits(QByteArrayView text, qsizetype at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "YYYY-MM-DDTHH:MM:SS", with an optional fraction (dropped: XML keeps whole seconds) and "Z".
QVariant dateValue(QByteArrayView raw, QString *problem)
{
    const QByteArrayView text = raw.trimmed();
    auto bad = [&](const char *what) {
        *problem = QStringLiteral("%1 \"%2\"").arg(QLatin1String(what), QString::fromUtf8(text).left(40));
        return QVariant();
    };
    static const char shape[] = "dddd-dd-ddTdd:dd:dd";
    constexpr qsizetype kShape = sizeof(shape) - 1;
    if (text.size() < kShape)
        return bad("bad date");
    for (qsizetype k = 0; k < kShape; ++k) {
        if (shape[k] == 'd' ? !isDigit(text[k]) : text[k] != shape[k])
            return bad("bad date");
    }
    qsizetype end = kShape;
    if (end < text.size() && text[end] == '.') {
        ++end;
        const qsizetype digits = end;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        if (end == digits)
            return bad("bad date");
    }
    if (end < text.size() && text[end] == 'Z')
        ++end;
    if (end != text.size())
        return bad("bad date");
    const QDate day(twoDigits(text, 0) * 100 + twoDigits(text, 2), twoDigits(text, 5), twoDigits(text, 8));
    const QTime time(twoDigits(text, 11), twoDigits(text, 14), twoDigits(text, 17));
    if (!day.isValid() || !time.isValid())
        return bad("bad date");
    const qint64 seconds = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch() - kPlistEpochOffset;
    // What the binary form and the library can hold: 32-bit seconds either side of 2001.
    if (seconds < std::numeric_limits<qint32>::min() || seconds > std::numeric_limits<qint32>::max())
        return bad("date out of range");
    return QVariant(QDateTime::fromMSecsSinceEpoch((kPlistEpochOffset + seconds) * 1000, Qt::UTC));
}

QVariant dataValue(QByteArrayView raw, QString *problem)
{
    QByteArray compact;
    compact.reserve(raw.size());
    for (const char c : raw) {
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/' || c == '=';
        if (base64)
            compact.append(c);
        else if (!isSpace(c)) {
            *problem = QStringLiteral("bad base64 data");
            return {};
        }
    }
    if (compact.isEmpty())
        return QVariant(QByteArray(""));
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *problem = QStringLiteral("bad base64 data");
        return {};
    }
    return QVariant(decoded.decoded.isNull() ? QByteArray("") : decoded.decoded);
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

class XmlReader
{
public:
    XmlReader(const QByteArray &bytes, SharedTexts &texts)
        : m_begin(bytes.constData())
        , m_p(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
        , m_texts(texts)
    {
    }

    QVariant read(QString *error)
    {
        // The document is read in two steps. Reading makes the texts and other single values
        // one after the other, and notes the shape of the dictionaries and arrays around them;
        // the containers are then built from that note. The texts are what the objects made
        // from a file keep; the containers go once the objects are made. Made apart, the two
        // do not share memory pages, and the pages of the containers go back to the system as a
        // whole instead of each staying pinned by a few texts.
        // Every value and container starts with a '<' that is not a closing tag's: room for as
        // many as there are, so the notes are never moved while they grow (reserved room that
        // is never used is never touched either).
        const std::size_t elements = countOpeningTags();
        m_values.reserve(elements);
        m_shape.reserve(elements);
        if (!readDocument()) {
            if (error)
                *error = m_error.isEmpty() ? QStringLiteral("not a property list") : m_error;
            return {};
        }
        return build();
    }

private:
    std::size_t countOpeningTags() const
    {
        std::size_t count = 0;
        for (const char *p = m_begin; p < m_end; ++p) {
            p = static_cast<const char *>(std::memchr(p, '<', std::size_t(m_end - p)));
            if (!p)
                break;
            if (p + 1 == m_end || p[1] != '/')
                ++count;
        }
        return count;
    }

    // The shape of what was read, in document order: a single value (the next of m_values), or
    // a dictionary or array of `count` entries (a dictionary's entries are each a key, a single
    // value, followed by its value).
    struct Shape
    {
        enum Kind : quint8 { Value, Dict, Array } kind;
        quint32 count;
    };

    QVariant build()
    {
        const Shape shape = m_shape[m_nextShape++];
        switch (shape.kind) {
        case Shape::Value:
            return std::move(m_values[m_nextValue++]);
        case Shape::Array: {
            QVariantList list;
            list.reserve(shape.count);
            for (quint32 k = 0; k < shape.count; ++k)
                list.append(build());
            return QVariant(std::move(list));
        }
        case Shape::Dict: {
            QVariantMap map;
            for (quint32 k = 0; k < shape.count; ++k) {
                ++m_nextShape;
                const QString key = m_values[m_nextValue++].toString();
                // Files written from our own dictionaries hold their keys in order: the hint
                // makes each insertion constant time. A repeated key keeps its last value.
                map.insert(map.cend(), key, build());
            }
            return QVariant(std::move(map));
        }
        }
        return {};
    }

    void addValue(QVariant value)
    {
        m_values.push_back(std::move(value));
        m_shape.push_back({Shape::Value, 0});
    }

    struct Tag
    {
        QByteArrayView name;
        bool closing = false;
        bool empty = false; // <name/>
    };

    enum class Element { Dict, Array, String, Key, Integer, Real, Date, Data, True, False, Unknown };

    static Element element(QByteArrayView name)
    {
        static const struct
        {
            const char *name;
            Element element;
        } known[] = {{"dict", Element::Dict}, {"key", Element::Key}, {"string", Element::String},
            {"integer", Element::Integer}, {"real", Element::Real}, {"true", Element::True}, {"false", Element::False},
            {"array", Element::Array}, {"date", Element::Date}, {"data", Element::Data}};
        for (const auto &k : known) {
            if (name == k.name)
                return k.element;
        }
        return Element::Unknown;
    }

    bool fail(const QString &problem)
    {
        if (m_error.isEmpty())
            m_error = problem;
        m_failed = true;
        return false;
    }

    bool truncated() { return fail(QStringLiteral("truncated XML")); }

    bool at(const char *text) const
    {
        const size_t length = std::strlen(text);
        return size_t(m_end - m_p) >= length && std::memcmp(m_p, text, length) == 0;
    }

    // Moves past the next `text`; false (truncated) when there is none.
    bool skipPast(const char *text)
    {
        const size_t length = std::strlen(text);
        const QByteArrayView rest(m_p, m_end - m_p);
        const qsizetype found = rest.indexOf(QByteArrayView(text, qsizetype(length)));
        if (found < 0)
            return truncated();
        m_p += found + qsizetype(length);
        return true;
    }

    // A document type declaration, with its quoted literals and its internal subset in brackets
    // if any.
    bool skipDeclaration()
    {
        int brackets = 0;
        char quote = 0;
        for (m_p += 2; m_p < m_end; ++m_p) {
            if (quote) {
                if (*m_p == quote)
                    quote = 0;
            } else if (*m_p == '"' || *m_p == '\'')
                quote = *m_p;
            else if (*m_p == '[')
                ++brackets;
            else if (*m_p == ']' && brackets > 0)
                --brackets;
            else if (*m_p == '>' && brackets == 0) {
                ++m_p;
                return true;
            }
        }
        return truncated();
    }

    // White space, comments, processing instructions and declarations between elements. False
    // only when one of them is cut off.
    bool skipMisc()
    {
        while (true) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (at("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (at("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (at("<!") && !at("<![CDATA[")) {
                if (!skipDeclaration())
                    return false;
            } else {
                return true;
            }
        }
    }

    // At '<': an opening, closing or empty element tag. Attributes are passed over.
    bool readTag(Tag &tag)
    {
        ++m_p;
        tag = Tag();
        if (m_p < m_end && *m_p == '/') {
            tag.closing = true;
            ++m_p;
        }
        const char *name = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '/' && *m_p != '>')
            ++m_p;
        tag.name = QByteArrayView(name, m_p - name);
        // A '>' inside a double-quoted attribute value does not end the tag.
        const char *close = m_p;
        while (close < m_end && *close != '>') {
            if (*close == '"') {
                close = static_cast<const char *>(std::memchr(close + 1, '"', size_t(m_end - close - 1)));
                if (!close)
                    return truncated();
            }
            ++close;
        }
        if (close >= m_end)
            return truncated();
        tag.empty = !tag.closing && close > m_p && close[-1] == '/';
        if (tag.name.isEmpty())
            return fail(QStringLiteral("bad XML tag"));
        m_p = close + 1;
        return true;
    }

    // The next tag after white space and comments, which must be there.
    bool nextTag(Tag &tag)
    {
        if (!skipMisc())
            return false;
        if (m_p >= m_end)
            return truncated();
        if (*m_p != '<' || at("<![CDATA["))
            return fail(QStringLiteral("text between elements"));
        return readTag(tag);
    }

    bool readEntity(QByteArray &out)
    {
        const char *start = m_p + 1;
        const char *semicolon = start;
        while (semicolon < m_end && semicolon - start < 12 && *semicolon != ';' && *semicolon != '<')
            ++semicolon;
        if (semicolon >= m_end || *semicolon != ';')
            return fail(QStringLiteral("bad character reference"));
        const QByteArrayView name(start, semicolon - start);
        m_p = semicolon + 1;
        static const struct
        {
            const char *name;
            char c;
        } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto &n : named) {
            if (name == n.name) {
                out.append(n.c);
                return true;
            }
        }
        if (name.size() < 2 || name[0] != '#')
            return fail(QStringLiteral("unknown entity &%1;").arg(QString::fromUtf8(name)));
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const QByteArrayView digits = name.sliced(hex ? 2 : 1);
        const std::optional<quint64> code = numberValue(digits, hex, 0x10FFFF);
        if (!code || *code == 0)
            return fail(QStringLiteral("bad character reference &%1;").arg(QString::fromUtf8(name)));
        appendUtf8(out, char32_t(*code));
        return true;
    }

    // The text of an element up to its end tag, which must close `name`. Plain text comes back
    // as a view into the document; text with references, CDATA or comments is put together in
    // m_scratch.
    bool readText(QByteArrayView name, QByteArrayView &text)
    {
        const char *start = m_p;
        const char *stop = start;
        while (stop < m_end && *stop != '<' && *stop != '&')
            ++stop;
        if (stop + 1 < m_end && stop[0] == '<' && stop[1] == '/') {
            m_p = stop;
            text = QByteArrayView(start, stop - start);
            m_plainText = true;
            return readEndTag(name);
        }
        m_plainText = false;
        m_scratch.clear();
        m_p = start;
        while (true) {
            const char *run = m_p;
            while (m_p < m_end && *m_p != '<' && *m_p != '&')
                ++m_p;
            m_scratch.append(run, m_p - run);
            if (m_p >= m_end)
                return truncated();
            if (*m_p == '&') {
                if (!readEntity(m_scratch))
                    return false;
            } else if (at("<![CDATA[")) {
                const char *content = m_p + 9;
                if (!skipPast("]]>"))
                    return false;
                m_scratch.append(content, m_p - 3 - content);
            } else if (at("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (at("</")) {
                text = QByteArrayView(m_scratch);
                return readEndTag(name);
            } else {
                return fail(QStringLiteral("markup inside the text of <%1>").arg(QString::fromUtf8(name)));
            }
        }
    }

    bool readEndTag(QByteArrayView name)
    {
        Tag tag;
        if (!readTag(tag))
            return false;
        if (!tag.closing || tag.name != name)
            return fail(
                QStringLiteral("<%1> closed by <%2%3>")
                    .arg(QString::fromUtf8(name), QLatin1String(tag.closing ? "/" : ""), QString::fromUtf8(tag.name)));
        return true;
    }

    QString textValue(QByteArrayView text) { return m_texts.text(text.constData(), text.size()); }

    bool scalar(const Tag &tag, Element kind)
    {
        QByteArrayView text;
        if (!tag.empty && !readText(tag.name, text))
            return false;
        // Numbers, dates and data are plain text: a reference, a comment or a CDATA section in
        // one is damage, not a way of writing it.
        if (!m_plainText && !tag.empty && kind != Element::String && kind != Element::Key && kind != Element::True
            && kind != Element::False)
            return fail(QStringLiteral("bad %1 (markup in its text)").arg(QString::fromUtf8(tag.name)));
        QString problem;
        QVariant value;
        switch (kind) {
        case Element::String:
        case Element::Key:
            value = QVariant(textValue(text));
            break;
        case Element::Integer:
            value = isPlainInteger(text) ? QVariant(QByteArrayView(text).toLongLong()) : integerValue(text, &problem);
            break;
        case Element::Real:
            value = realValue(text, &problem);
            break;
        case Element::Date:
            value = dateValue(text, &problem);
            break;
        case Element::Data:
            value = dataValue(text, &problem);
            break;
        case Element::True:
        case Element::False:
            // The text of a boolean, if any, means nothing.
            value = QVariant(kind == Element::True);
            break;
        default:
            break;
        }
        if (!value.isValid())
            return fail(problem);
        addValue(std::move(value));
        return true;
    }

    // Notes a container whose entries follow; its count is set when it ends.
    std::size_t openContainer(Shape::Kind kind)
    {
        m_shape.push_back({kind, 0});
        return m_shape.size() - 1;
    }

    bool dictionary(const Tag &open, int depth)
    {
        const std::size_t at = openContainer(Shape::Dict);
        Tag tag;
        while (true) {
            if (!nextChild(open, tag))
                return !m_failed;
            if (tag.name != "key")
                return fail(QStringLiteral("<%1> where a dictionary key should be").arg(QString::fromUtf8(tag.name)));
            QByteArrayView keyText;
            if (!tag.empty && !readText(tag.name, keyText))
                return false;
            QString key = textValue(keyText);
            // A key with nothing after it is left out, as it always was.
            if (!nextChild(open, tag))
                return !m_failed;
            if (tag.name == "key")
                return fail(QStringLiteral("a dictionary key without a value"));
            addValue(QVariant(std::move(key)));
            if (!readValue(tag, depth + 1))
                return false;
            ++m_shape[at].count;
        }
    }

    bool array(const Tag &open, int depth)
    {
        const std::size_t at = openContainer(Shape::Array);
        Tag tag;
        while (true) {
            if (!nextChild(open, tag))
                return !m_failed;
            if (!readValue(tag, depth + 1))
                return false;
            ++m_shape[at].count;
        }
    }

    // The next element inside `open`: false at its end (or when reading failed, m_failed).
    bool nextChild(const Tag &open, Tag &tag)
    {
        if (open.empty)
            return false;
        if (!nextTag(tag))
            return false;
        if (!tag.closing)
            return true;
        if (tag.name != open.name)
            fail(QStringLiteral("<%1> closed by </%2>").arg(QString::fromUtf8(open.name), QString::fromUtf8(tag.name)));
        return false;
    }

    bool readValue(const Tag &tag, int depth)
    {
        if (depth > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nesting deeper than %1 levels").arg(PropertyList::kMaxDepth));
        if (tag.closing)
            return fail(QStringLiteral("</%1> where a value should be").arg(QString::fromUtf8(tag.name)));
        const Element kind = element(tag.name);
        switch (kind) {
        case Element::Dict:
            return dictionary(tag, depth);
        case Element::Array:
            return array(tag, depth);
        case Element::Unknown:
            return fail(QStringLiteral("unknown element <%1>").arg(QString::fromUtf8(tag.name).left(40)));
        default:
            return scalar(tag, kind);
        }
    }

    bool readDocument()
    {
        if (at("\xEF\xBB\xBF"))
            m_p += 3;
        if (!skipMisc())
            return false;
        if (m_p >= m_end || *m_p != '<')
            return fail(QStringLiteral("not a property list"));
        Tag tag;
        if (!readTag(tag))
            return false;
        if (tag.name == "plist" && !tag.closing) {
            if (tag.empty || !nextTag(tag) || tag.closing)
                return fail(QStringLiteral("an empty property list"));
        }
        // Whatever follows the first value is not read, as it never was.
        return readValue(tag, 1);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    SharedTexts &m_texts;
    QByteArray m_scratch;
    bool m_plainText = true;
    QString m_error;
    bool m_failed = false;
    std::vector<QVariant> m_values;
    std::vector<Shape> m_shape;
    std::size_t m_nextValue = 0;
    std::size_t m_nextShape = 0;
};

} // namespace

QVariant readXml(const QByteArray &bytes, QString *error)
{
    SharedTexts texts;
    return XmlReader(bytes, texts).read(error);
}

} // namespace qova::plistdetail
