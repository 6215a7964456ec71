#include "RtfText.h"

#include <QStringDecoder>

#include <array>
#include <vector>

namespace qova {

namespace {

// Windows-1252, the code page of nearly every RTF writer, for the bytes 0x80 to 0x9F where it
// differs from Latin-1 (0 where the code page has no character).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2014,
    0x2013,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// Groups whose text is not part of the document's body.
bool isSkippedDestination(const QByteArray &word)
{
    static const char *const kSkipped[] = {
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "object",
        "fldinst",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "filetbl",
        "revtbl",
        "bkmkstart",
        "bkmkend",
        "nonshppict",
        "private",
    };
    for (const char *name : kSkipped) {
        if (word == name)
            return true;
    }
    return false;
}

struct GroupState
{
    bool skip = false;
    int unicodeSkip = 1;
};

class Converter
{
public:
    explicit Converter(const QByteArray &rtf)
        : m_in(rtf)
    {
    }

    QString run()
    {
        std::vector<GroupState> stack;
        GroupState state;
        qsizetype i = 0;
        const qsizetype n = m_in.size();
        while (i < n) {
            const char c = m_in.at(i);
            if (c == '{') {
                stack.push_back(state);
                ++i;
            } else if (c == '}') {
                flushBytes();
                if (!stack.empty()) {
                    state = stack.back();
                    stack.pop_back();
                }
                ++i;
            } else if (c == '\\') {
                i = controlSequence(i + 1, state);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                if (!state.skip)
                    byte(uchar(c));
                ++i;
            }
        }
        flushBytes();
        return m_out;
    }

private:
    qsizetype controlSequence(qsizetype i, GroupState &state)
    {
        const qsizetype n = m_in.size();
        if (i >= n)
            return i;
        const char c = m_in.at(i);
        if (!isAsciiLetter(c)) {
            switch (c) {
            case '\\':
            case '{':
            case '}':
                if (!state.skip)
                    byte(uchar(c));
                return i + 1;
            case '\'': {
                const QByteArray digits = m_in.mid(i + 1, 2);
                bool ok = digits.size() == 2 && isHexDigit(digits.at(0)) && isHexDigit(digits.at(1));
                const uint value = ok ? digits.toUInt(&ok, 16) : 0;
                if (ok && !state.skip)
                    byte(uchar(value));
                return i + 3;
            }
            case '*':
                // An optional destination this reader does not know: its whole group goes.
                state.skip = true;
                return i + 1;
            case '~':
                text(state, QChar(0x00A0));
                return i + 1;
            case '_':
                text(state, QLatin1Char('-'));
                return i + 1;
            case '\r':
            case '\n':
                text(state, QLatin1Char('\n'));
                return i + 1;
            default:
                return i + 1;
            }
        }
        const qsizetype wordStart = i;
        while (i < n && isAsciiLetter(m_in.at(i)))
            ++i;
        const QByteArray word = m_in.mid(wordStart, i - wordStart);
        bool hasParameter = false;
        qint64 parameter = 0;
        const qsizetype numberStart = i;
        if (i < n && (m_in.at(i) == '-' || isDigit(m_in.at(i)))) {
            ++i;
            while (i < n && isDigit(m_in.at(i)) && i - numberStart < 12)
                ++i;
            parameter = m_in.mid(numberStart, i - numberStart).toLongLong(&hasParameter);
        }
        if (i < n && m_in.at(i) == ' ')
            ++i;
        return controlWord(word, hasParameter, parameter, i, state);
    }

    qsizetype controlWord(
        const QByteArray &word, bool hasParameter, qint64 parameter, qsizetype next, GroupState &state)
    {
        if (word == "bin") {
            // Raw binary data of the given length follows: never text.
            const qint64 length = hasParameter && parameter > 0 ? parameter : 0;
            return qMin<qint64>(m_in.size(), next + length);
        }
        if (isSkippedDestination(word)) {
            state.skip = true;
            return next;
        }
        if (word == "ansicpg" && hasParameter) {
            setCodePage(parameter);
            return next;
        }
        if (word == "uc" && hasParameter) {
            state.unicodeSkip = int(qBound(qint64(0), parameter, qint64(16)));
            return next;
        }
        if (word == "u" && hasParameter) {
            flushBytes();
            if (!state.skip)
                m_out.append(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
            return skipFallback(next, state.unicodeSkip);
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            text(state, QLatin1Char('\n'));
        else if (word == "tab" || word == "cell")
            text(state, QLatin1Char('\t'));
        else if (word == "emdash")
            text(state, QChar(0x2014));
        else if (word == "endash")
            text(state, QChar(0x2013));
        else if (word == "bullet")
            text(state, QChar(0x2022));
        else if (word == "lquote")
            text(state, QChar(0x2018));
        else if (word == "rquote")
            text(state, QChar(0x2019));
        else if (word == "ldblquote")
            text(state, QChar(0x201C));
        else if (word == "rdblquote")
            text(state, QChar(0x201D));
        return next;
    }

    // After a Unicode escape come that many characters for readers without Unicode; a hex
    // escape or a plain character counts as one.
    qsizetype skipFallback(qsizetype i, int count)
    {
        const qsizetype n = m_in.size();
        while (count > 0 && i < n) {
            const char c = m_in.at(i);
            if (c == '{' || c == '}')
                break;
            if (c == '\\') {
                if (i + 1 < n && m_in.at(i + 1) == '\'')
                    i += 4;
                else
                    break;
            } else {
                ++i;
            }
            --count;
        }
        return i;
    }

    void text(const GroupState &state, QChar ch)
    {
        if (state.skip)
            return;
        flushBytes();
        m_out.append(ch);
    }

    void byte(uchar b)
    {
        if (b < 0x80 && m_pending.isEmpty()) {
            m_out.append(QLatin1Char(char(b)));
            return;
        }
        m_pending.append(char(b));
    }

    void flushBytes()
    {
        if (m_pending.isEmpty())
            return;
        if (m_codePage.isValid()) {
            m_out.append(m_codePage.decode(m_pending));
        } else {
            for (const char b : std::as_const(m_pending)) {
                const uchar u = uchar(b);
                const char16_t mapped = u >= 0x80 && u < 0xA0 ? kCp1252High[u - 0x80] : char16_t(u);
                if (mapped)
                    m_out.append(QChar(mapped));
            }
        }
        m_pending.clear();
    }

    void setCodePage(qint64 number)
    {
        m_codePage = QStringDecoder();
        if (number == 1252 || number <= 0)
            return;
        const QByteArray name = "windows-" + QByteArray::number(number);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            m_codePage = std::move(decoder);
    }

    static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    const QByteArray &m_in;
    QString m_out;
    QByteArray m_pending;
    QStringDecoder m_codePage;
};

} // namespace

QString RtfText::toPlainText(const QByteArray &rtf, bool *ok)
{
    const bool isRtf = rtf.startsWith("{\\rtf");
    if (ok)
        *ok = isRtf;
    if (!isRtf)
        return {};
    return Converter(rtf).run();
}

} // namespace qova
