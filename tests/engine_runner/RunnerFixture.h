#pragma once

// Builders of the dictionaries the runner reads, for the scripted TestRunnerShortcut family.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace qova::test::runner {

inline QVariantMap actionDict(quint32 id, const QString &name, QVariantMap data = {},
    const QString &className = QStringLiteral("TestRunnerShortcut"))
{
    return {{QStringLiteral("actionclass"), className}, {QStringLiteral("actionID"), qint64(id)},
        {QStringLiteral("actionname"), name}, {QStringLiteral("actiondata"), data},
        {QStringLiteral("actionnotused"), false}};
}

// One behaviour of the scripted action (see the fixture).
inline QVariantMap behaviour(const char *key, const QVariant &value)
{
    return {{QString::fromLatin1(key), value}};
}

struct Ref
{
    quint32 actionID = 0;
    int success = 0;
    int failing = 0;
    double delay = 5;
    int repeat = 0;
    double pause = 0;
    bool active = true;
};

inline QVariantMap refDict(const Ref &r)
{
    return {{QStringLiteral("cutactionID"), qint64(r.actionID)}, {QStringLiteral("cutactionactive"), r.active},
        {QStringLiteral("cutactionrunparams"),
            QVariantMap {{QStringLiteral("runrepeatnum"), r.repeat}, {QStringLiteral("runrepeatpause"), r.pause}}},
        {QStringLiteral("cutactionresultparams"),
            QVariantMap {{QStringLiteral("resultsuccess"), r.success}, {QStringLiteral("resultfailing"), r.failing},
                {QStringLiteral("resultdelay"), r.delay}}}};
}

inline QVariantMap shortcutDict(
    quint32 id, const QString &name, const QList<Ref> &refs, int repeat = 0, double pause = 0)
{
    QVariantList actions;
    for (const Ref &r : refs)
        actions << refDict(r);
    return {{QStringLiteral("cutID"), qint64(id)}, {QStringLiteral("cutname"), name},
        {QStringLiteral("cutimage"), QByteArray()}, {QStringLiteral("cutactions"), actions},
        {QStringLiteral("cutlaunchers"), QVariantList()},
        {QStringLiteral("cutcontexts"),
            QVariantList {
                QVariantMap {{QStringLiteral("cutcontextID"), 0}, {QStringLiteral("cutcontextactive"), true}}}},
        {QStringLiteral("cutrunparams"),
            QVariantMap {{QStringLiteral("runrepeatnum"), repeat}, {QStringLiteral("runrepeatpause"), pause}}},
        {QStringLiteral("cuteditorrect"), QStringLiteral("{{0, 0}, {0, 0}}")}};
}

inline QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lines of the action log that begin with prefix ("start 3", "end 3").
inline int countLines(const QString &path, const QString &prefix)
{
    int n = 0;
    for (const QString &line : readLines(path))
        n += line.startsWith(prefix + QLatin1Char(' ')) || line == prefix ? 1 : 0;
    return n;
}

} // namespace qova::test::runner
