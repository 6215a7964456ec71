/*
 * Translates the Exec value of a desktop entry into words and back. The value has two layers, and
 * their order matters: split() removes the string escapes first and then reads quotes, backslashes
 * and percent signs, while join() quotes first and adds the string escapes last. A backslash
 * inside a word therefore passes through both layers and stands as four backslashes in the file.
 */
#include "DesktopExec.h"

namespace qova::DesktopExec {

namespace {

// The string-level escapes of a desktop entry's value.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            // Not a string escape: kept for the command line's quoting.
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

bool isReserved(QChar c)
{
    // The percent sign is not listed: it is written double and needs no quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

QStringList split(const QString &value)
{
    const QString line = unescapeString(value);
    QStringList words;
    QString word;
    bool quoted = false;
    // Tells an empty argument from no argument: a pair of quotes with nothing between them sets
    // inWord and yields an empty word, while repeated spaces yield none.
    bool inWord = false;
    // Marks a word begun by a field code, which is dropped if it stays empty. "app %f" gives just
    // "app", whereas "--file=%f" keeps "--file=" because text came before the code.
    bool fieldCodeOnly = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes spaces are plain text, a backslash makes the next character literal, and a
        // field code is not removed: only "%%" is special there. If the closing quote is missing,
        // the rest of the line belongs to this word.
        if (quoted) {
            if (c == u'\\' && i + 1 < line.size())
                word += line.at(++i);
            else if (c == u'%' && i + 1 < line.size() && line.at(i + 1) == u'%')
                word += line.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord && !(fieldCodeOnly && word.isEmpty()))
                words << word;
            word.clear();
            inWord = false;
            fieldCodeOnly = false;
        } else if (c == u'%' && i + 1 < line.size()) {
            const QChar code = line.at(++i);
            if (code == u'%') {
                word += u'%';
            } else {
                // A field code stands for what the launcher passes: nothing here.
                fieldCodeOnly = !inWord || word.isEmpty();
            }
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it to end it, so the same test is repeated here.
    if (inWord && !(fieldCodeOnly && word.isEmpty()))
        words << word;
    return words;
}

QString join(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words) {
        QString argument;
        // An unquoted empty word would vanish between the spaces when read back.
        bool needsQuotes = word.isEmpty();
        for (const QChar c : word) {
            if (isReserved(c))
                needsQuotes = true;
            if (c == u'%')
                argument += QStringLiteral("%%");
            else if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += QStringLiteral("\\") + c;
            else
                argument += c;
        }
        quoted << (needsQuotes ? QStringLiteral("\"") + argument + QStringLiteral("\"") : argument);
    }
    return escapeString(quoted.join(u' '));
}

} // namespace qova::DesktopExec
