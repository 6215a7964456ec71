#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcQVContexts)

class QVContextsManager;
class QVLaunchable;
class QVShortcut;

/// A context of "Contexts.plist" in the running engine: when its objects (shortcuts, menus,
/// palettes) are active. The universal context always; the others while an application is in
/// front, not in front, running or not running. Switching it on activates every linked object
/// (which arms their launchers) and applies its rules, which hold hot keys off while it is
/// active.
///
/// A context remembers whether it is active: switching it to the state it is in already does
/// nothing, so the activation counts of its objects and the rules' hold on the hot keys move
/// exactly once per real change, whatever the events repeat.
///
/// Main thread only.
class QVContext
{
public:
    enum Type : int {
        Universal = 0,
        AppFrontmost = 1,
        AppNotFrontmost = 2,
        AppRunning = 3,
        AppNotRunning = 4,
    };

    /// Reads a context dictionary; null (logged) when it has no number for "contextID" or
    /// "contexttype": guessing would make a damaged entry the universal context. The rules are
    /// applied through manager (its launchers manager); endInit() asks it whether an
    /// application runs.
    static std::shared_ptr<QVContext> initWithDictionaryInLauncher(
        const QVariantMap &dictionary, QVContextsManager *manager);
    ~QVContext();
    QVContext(const QVContext &) = delete;
    QVContext &operator=(const QVContext &) = delete;

    quint32 IDValue() const { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString name() const { return m_name; }
    int contextType() const { return m_type; }
    /// The application's file name (types 1 to 4), without ".app".
    QString appName() const { return m_appName; }
    const QVariantList &rulesDictArray() const { return m_rules; }
    bool isUniversal() const { return m_type == Universal; }
    bool isActivated() const { return m_activated; }

    bool appActivatedIsEqual(const QString &name) const { return appIs(AppFrontmost, name); }
    bool appDeactivatedIsEqual(const QString &name) const { return appIs(AppNotFrontmost, name); }
    bool appRunningIsEqual(const QString &name) const { return appIs(AppRunning, name); }
    bool appNotRunningIsEqual(const QString &name) const { return appIs(AppNotRunning, name); }

    // Linked objects: plain observers in the order they linked themselves, duplicates kept (an
    // object that names the context twice is activated twice). They unlink themselves before
    // they are destroyed.
    const QList<QVLaunchable *> &linkedObjects() const { return m_linkedObjects; }
    void addLinkedObject(QVLaunchable *object);
    /// Removes the first occurrence.
    void removeLinkedObject(QVLaunchable *object);
    bool isLinkedToObject(const QVLaunchable *object) const { return m_linkedObjects.contains(object); }
    /// The linked objects that are plain shortcuts, in link order; made once, made again after
    /// the links change.
    const QList<QVShortcut *> &ZTorderedShortcuts();

    /// After all object files are read: a running-application context whose application runs,
    /// or a not-running one whose application does not, switches itself on.
    void endInit();
    /// Switches the context: each linked object, in order, is told, then the rules follow.
    /// Nothing when the context is in that state already.
    void setContextActivated(bool activated);
    /// Applies (or lifts) every active rule.
    void setRulesApplied(bool applied);

    /// "QVContext (<address>) { COID <id>, Name:'<name>' COType: <type>}" for trace lines.
    QString description() const;

private:
    explicit QVContext(QVContextsManager *manager);
    bool appIs(int type, const QString &name) const;

    quint32 m_id = 0;
    QString m_name;
    int m_type = Universal;
    QVariantList m_rules;
    QList<QVLaunchable *> m_linkedObjects;
    QString m_appName;
    std::optional<QList<QVShortcut *>> m_cutsArray;
    bool m_activated = false;
    QVContextsManager *m_manager;
};
