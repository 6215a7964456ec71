#pragma once

#include <QVariantList>
#include <QVariantMap>

/// The sections of an exchange file that menus and palettes gather: every dictionary once, in
/// the order first met.
class QVMPExport
{
public:
    void addContext(const QVariantMap &dictionary) { add(m_contexts, dictionary); }
    void addLauncher(const QVariantMap &dictionary) { add(m_launchers, dictionary); }
    void addAction(const QVariantMap &dictionary) { add(m_actions, dictionary); }
    /// The contexts, launchers, actions and shortcuts of one shortcut's export data.
    void addShortcutExport(const QVariantMap &data);
    /// {mainKey: mainDictionaries} and each other section when not empty.
    QVariantMap fileData(const QString &mainKey, const QVariantList &mainDictionaries) const;

private:
    static void add(QVariantList &list, const QVariantMap &dictionary);

    QVariantList m_contexts;
    QVariantList m_launchers;
    QVariantList m_actions;
    QVariantList m_shortcuts;
};
