/*
 * Gathers the dictionaries that go with exported menus or palettes and builds the map written to
 * file. Everything enters through add(), which drops empties and repeats, so the order of calls
 * decides the order within each section. fileData() comes last and changes nothing.
 */
#include "QVMPExport.h"

#include "QVEValues.h"

// Compares by content, not by ID: A, B, A leaves A, B, while two versions of one object both stay.
void QVMPExport::add(QVariantList &list, const QVariantMap &dictionary)
{
    if (dictionary.isEmpty())
        return;
    for (const QVariant &present : std::as_const(list))
        if (QVEValues::plistEqual(present, dictionary))
            return;
    list.append(dictionary);
}

void QVMPExport::addShortcutExport(const QVariantMap &data)
{
    const auto section = [&data](const char *key) {
        return QVEValues::listValue(data.value(QLatin1String(key)));
    };
    for (const QVariant &dictionary : section("exportedcontexts"))
        add(m_contexts, QVEValues::mapValue(dictionary));
    for (const QVariant &dictionary : section("exportedlaunchers"))
        add(m_launchers, QVEValues::mapValue(dictionary));
    for (const QVariant &dictionary : section("exportedactions"))
        add(m_actions, QVEValues::mapValue(dictionary));
    for (const QVariant &dictionary : section("exportedshortcuts"))
        add(m_shortcuts, QVEValues::mapValue(dictionary));
}

QVariantMap QVMPExport::fileData(const QString &mainKey, const QVariantList &mainDictionaries) const
{
    // The main section is present even when empty. Its key must differ from the four below, whose
    // insert would replace it.
    QVariantMap data {{mainKey, mainDictionaries}};
    if (!m_contexts.isEmpty())
        data.insert(QStringLiteral("exportedcontexts"), m_contexts);
    if (!m_launchers.isEmpty())
        data.insert(QStringLiteral("exportedlaunchers"), m_launchers);
    if (!m_actions.isEmpty())
        data.insert(QStringLiteral("exportedactions"), m_actions);
    if (!m_shortcuts.isEmpty())
        data.insert(QStringLiteral("exportedshortcuts"), m_shortcuts);
    return data;
}
