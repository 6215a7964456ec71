/*
 * Builds the dictionaries for actions, launchers, shortcuts and contexts in memory and writes them
 * out as property lists. A test first makes launchers and contexts, then passes their IDs to
 * shortcut(), which stores the actions and refers to all three kinds by ID. Nothing reaches the
 * disk before write(), which changes no member and can be repeated after more objects were added.
 */
#include "EngineObjects.h"

#include <PropertyList.h>

#include <QDir>

namespace qova::test {

namespace {

const QString kNoRect = QStringLiteral("{{0, 0}, {0, 0}}");

QVariantMap objectFile(const char *arrayKey, const QVariantList &array)
{
    return {{"nextID", array.size() + 1}, {QLatin1String(arrayKey), array}};
}

// Takes the highest ID in use plus one, so gaps are not filled: 1 and 7 give 8, and an empty array
// gives 1.
quint32 nextID(const QVariantList &array, const char *key)
{
    quint32 last = 0;
    for (const QVariant &entry : array)
        last = std::max(last, entry.toMap().value(QLatin1String(key)).toUInt());
    return last + 1;
}

} // namespace

// Mark and path go between single quotes as they are, so neither may contain one. For mark a, path
// /tmp/m and a pause of 0.5 the source is: sleep 0.5; printf '%s\n' 'a' >> '/tmp/m'
QString EngineObjects::markCommand(const QString &mark, const QString &path, double sleepSeconds)
{
    QString source = QStringLiteral("printf '%s\\n' '%1' >> '%2'").arg(mark, path);
    if (sleepSeconds > 0)
        source.prepend(QStringLiteral("sleep %1; ").arg(sleepSeconds));
    return source;
}

QVariantMap EngineObjects::command(const QString &source)
{
    return {{"actionclass", "CommandShortcut"},
        {"actiondata", QVariantMap {{"Action", 1}, {"Source", source}, {"InTerminal", false}}}};
}

QVariantMap EngineObjects::message(const QString &title, const QString &text)
{
    return {{"actionclass", "MessageShortcut"},
        {"actiondata",
            QVariantMap {{"Action", 1}, {"Message1", title}, {"Message2", text}, {"Button1", "OK"}, {"Button2", ""},
                {"ButtonAction1", 0}, {"ButtonAction2", 0}}}};
}

// The key code is kept for type 1 only; other types get empty parameters.
QVariantMap EngineObjects::rule(int type, bool active, int excludedKeycode)
{
    return {{"ruletype", type}, {"ruleactive", active},
        {"ruleparams", type == 1 ? QVariantMap {{"ruleexcludekeycode", excludedKeycode}} : QVariantMap()}};
}

quint32 EngineObjects::context(int type, const QString &application, const QVariantList &rules)
{
    // Counting starts at 1 because write() adds the universal context as 0.
    const quint32 id = quint32(m_contexts.size() + 1);
    // A context of type 0 drops the application it was given.
    const QVariantMap params = type == 0 ? QVariantMap() : QVariantMap {{"contextactivatedapplication", application}};
    m_contexts << QVariantMap {{"contextID", id}, {"contextname", QStringLiteral("context %1").arg(id)},
        {"contexttype", type}, {"contextparams", params}, {"contextrules", rules}, {"contexteditorrect", kNoRect}};
    return id;
}

quint32 EngineObjects::launcher(int type, const QVariantMap &params, quint32 id)
{
    // Zero asks for the next free ID. Another value is taken as it is, without a check for
    // duplicates.
    if (id == 0)
        id = nextID(m_launchers, "launcherID");
    m_launchers << QVariantMap {
        {"launcherID", id}, {"launchertype", type}, {"launcherparams", params}, {"launchereditorrect", kNoRect}};
    return id;
}

quint32 EngineObjects::shortcut(const QString &name, const QVariantList &actions,
    const QList<std::pair<quint32, bool>> &launchers, const QList<quint32> &contexts, quint32 id, double resultDelay,
    int resultFailing)
{
    if (id == 0)
        id = nextID(m_shortcuts, "cutID");
    const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
    QVariantList actionRefs, launcherRefs, contextRefs;
    for (const QVariant &entry : actions) {
        // Asked anew for each action, since the one before has just been added: two actions in an
        // empty store get 1 and 2.
        const quint32 actionID = nextID(m_actions, "actionID");
        QVariantMap action = entry.toMap();
        action.insert("actionID", actionID);
        // The number in the name is the action's place in this shortcut, not its ID: the second
        // action of "Probe" is "Probe 2".
        action.insert("actionname", QStringLiteral("%1 %2").arg(name).arg(actionRefs.size() + 1));
        action.insert("actioneditorrect", kNoRect);
        m_actions << action;
        actionRefs << QVariantMap {{"cutactionID", actionID}, {"cutactionactive", true}, {"cutactionrunparams", once},
            {"cutactionresultparams",
                QVariantMap {{"resultsuccess", 0}, {"resultfailing", resultFailing}, {"resultdelay", resultDelay}}}};
    }
    // The launcher and context IDs are not looked up, so a test can also refer to objects that do
    // not exist.
    for (const auto &[launcher, active] : launchers)
        launcherRefs << QVariantMap {{"cutlauncherID", launcher}, {"cutlauncheractive", active}};
    for (quint32 context : contexts)
        contextRefs << QVariantMap {{"cutcontextID", context}, {"cutcontextactive", true}};
    m_shortcuts << QVariantMap {{"cutID", id}, {"cutname", name}, {"cutimage", QByteArray()},
        {"cuteditorrect", kNoRect}, {"cutrunparams", once}, {"cutactions", actionRefs}, {"cutlaunchers", launcherRefs},
        {"cutcontexts", contextRefs}};
    return id;
}

// Changes the shortcut already stored; an unknown ID changes nothing.
void EngineObjects::setShortcutImage(quint32 id, const QByteArray &image)
{
    for (QVariant &shortcut : m_shortcuts) {
        QVariantMap map = shortcut.toMap();
        if (map.value("cutID").toUInt() == id) {
            map.insert("cutimage", image);
            // toMap() gave a copy, so the changed map has to be put back.
            shortcut = map;
        }
    }
}

void EngineObjects::write(const QString &folder, const QList<std::pair<QString, QVariantMap>> &extra) const
{
    // Added here and not kept in m_contexts, so that repeated writes hold it once.
    QVariantList contexts {QVariantMap {{"contextID", 0}, {"contextname", "Universal"}, {"contexttype", 0},
        {"contextparams", QVariantMap()}, {"contextrules", QVariantList()}, {"contexteditorrect", kNoRect}}};
    contexts += m_contexts;
    QList<std::pair<QString, QVariantMap>> files {
        {"Actions.plist", objectFile("actionsarray", m_actions)},
        {"Launchers.plist", objectFile("launchersarray", m_launchers)},
        {"Shortcuts.plist", objectFile("shortcutsarray", m_shortcuts)},
        {"Contexts.plist", objectFile("contextsarray", contexts)},
        {"Menus.plist", objectFile("menusarray", {})},
        {"Palettes.plist", objectFile("palettesarray", {})},
    };
    // The extra files come after the six, so one that bears the same name is written last.
    files += extra;
    QDir().mkpath(folder);
    for (const auto &[name, content] : files)
        PropertyList::writeFile(QDir(folder).filePath(name), content);
}

} // namespace qova::test
