#include "QVEStrings.h"

#include "Bundle.h"

#include <QLocale>
#include <QMutex>

namespace {

QMutex s_mutex;
QString s_bundlePath;
// Found once per path: looking a bundle up resolves its path on the disk.
std::shared_ptr<qova::Bundle> s_bundle;
QStringList s_tables {QStringLiteral("Localizable")};

std::shared_ptr<qova::Bundle> editorBundle()
{
    QMutexLocker lock(&s_mutex);
    if (!s_bundle)
        s_bundle = s_bundlePath.isEmpty() ? qova::Bundle::mainBundle() : qova::Bundle::bundleWithPath(s_bundlePath);
    return s_bundle;
}

} // namespace

QString QVEStrings::localized(const QString &key, const QString &defaultValue)
{
    const auto bundle = editorBundle();
    QStringList tables;
    {
        QMutexLocker lock(&s_mutex);
        tables = s_tables;
    }
    // A sentinel that no table holds tells "missing" apart from an empty text.
    static const QString missing = QStringLiteral("\x01missing\x01");
    for (const QString &table : tables) {
        const QString text = bundle->localizedString(key, missing, table);
        if (text != missing)
            return text;
    }
    return defaultValue;
}

QString QVEStrings::text(const char *key, const char *defaultValue)
{
    return localized(QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

QString QVEStrings::format(const QString &key, const QString &defaultFormat, const QStringList &arguments)
{
    // One pass over the format, so that an argument holding "%2" is never filled in again.
    const QString text = localized(key, defaultFormat);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'%' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            if (n >= 1 && n <= arguments.size()) {
                out += arguments.at(n - 1);
                ++i;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString QVEStrings::counted(
    const QString &key, qint64 n, const QString &oneDefault, const QString &otherDefault, const QStringList &arguments)
{
    const bool one = n == 1 || n == -1;
    // A table may write the count as "%1" too, when nothing else fills it.
    const QStringList filling = arguments.isEmpty() ? QStringList {QLocale().toString(n)} : arguments;
    QString form = format(one ? key + QStringLiteral("One") : key, one ? oneDefault : otherDefault, filling);
    return form.replace(QStringLiteral("%n"), QLocale().toString(n));
}

QString QVEStrings::asWritten(const QString &text)
{
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

void QVEStrings::setEditorBundlePath(const QString &path)
{
    QMutexLocker lock(&s_mutex);
    s_bundlePath = path;
    s_bundle.reset();
}

QString QVEStrings::editorBundlePath()
{
    return editorBundle()->bundlePath();
}

void QVEStrings::addTable(const QString &table)
{
    QMutexLocker lock(&s_mutex);
    if (!s_tables.contains(table))
        s_tables.append(table);
}
