#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

namespace qova::test {

// The six object files of a test, built as the engine reads them. Context 0 is the universal
// context; every shortcut runs its actions once, in order. IDs are given out in order from 1
// unless the caller names one.
class EngineObjects
{
public:
    // Shell source that appends a line with mark to the file at path, after a pause of
    // sleepSeconds when that is above 0.
    static QString markCommand(const QString &mark, const QString &path, double sleepSeconds = 0);
    // An action of the command family running source with sh (an action dictionary without its
    // ID and name, for shortcut()).
    static QVariantMap command(const QString &source);
    static QVariantMap rule(int type, bool active, int excludedKeycode = 0);

    quint32 context(int type, const QString &application = {}, const QVariantList &rules = {});
    quint32 launcher(int type, const QVariantMap &params, quint32 id = 0);
    // A shortcut running the actions, triggered by the launchers (references to them, active or
    // not), in the contexts; each action may take up to resultDelay seconds, and a failing one
    // applies the result code resultFailing (0: go on).
    quint32 shortcut(const QString &name, const QVariantList &actions, const QList<std::pair<quint32, bool>> &launchers,
        const QList<quint32> &contexts = {0}, quint32 id = 0, double resultDelay = 5.0, int resultFailing = 0);
    // Gives the shortcut an image (TIFF data).
    void setShortcutImage(quint32 id, const QByteArray &image);
    // An action of the message family showing title and text with one "OK" button.
    static QVariantMap message(const QString &title, const QString &text);

    // Writes the six files into folder (created when missing), then the extra files there.
    void write(const QString &folder, const QList<std::pair<QString, QVariantMap>> &extra = {}) const;

private:
    QVariantList m_actions, m_launchers, m_shortcuts;
    QVariantList m_contexts;
};

} // namespace qova::test
