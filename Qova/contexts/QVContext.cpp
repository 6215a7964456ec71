/*
 * Builds a context from a dictionary and switches its linked objects and rules on and off
 * together. Objects link themselves after the context is read, and endInit() then switches on the
 * contexts that depend on whether an application runs. Changes of state go through
 * setContextActivated(), which drops repeats, tells the objects first and then passes the rules to
 * the manager. The context owns neither the manager nor the objects, so the manager must outlive
 * its use here and objects must unlink before they go.
 */
#include "QVContext.h"

#include "QVAppl.h"
#include "QVContextsManager.h"
#include "QVLaunchable.h"
#include "QVShortcut.h"

#include <VariantTypes.h>

#include <typeinfo>

Q_LOGGING_CATEGORY(lcQVContexts, "qova.engine.contexts")

namespace {

// A whole number of the dictionary, or nothing (logged when present with another type).
std::optional<qint64> wholeNumber(const QVariantMap &map, const char *key, const QString &where)
{
    // A missing key is silent and a wrong type is logged, but both return nothing, so the caller
    // treats them alike.
    const QVariant value = map.value(QString::fromLatin1(key));
    if (!value.isValid())
        return std::nullopt;
    if (!qova::isNumberVariant(value, true)) {
        qCWarning(lcQVContexts, "QVContext %s: \"%s\" is a %s, not a number", qPrintable(where), key, value.typeName());
        return std::nullopt;
    }
    return value.toLongLong();
}

QString textValue(const QVariantMap &map, const char *key, const QString &where)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.isValid() && value.typeId() != QMetaType::QString) {
        qCWarning(lcQVContexts, "QVContext %s: \"%s\" is a %s, not a text; read as empty", qPrintable(where), key,
            value.typeName());
        return {};
    }
    return value.toString();
}

} // namespace

QVContext::QVContext(QVContextsManager *manager)
    : m_manager(manager)
{
}

QVContext::~QVContext() = default;

std::shared_ptr<QVContext> QVContext::initWithDictionaryInLauncher(
    const QVariantMap &dictionary, QVContextsManager *manager)
{
    // The name is read first so that the later warnings can say which context they mean.
    const QString name = textValue(dictionary, "contextname", QStringLiteral("(no name)"));
    const QString where = QStringLiteral("'%1'").arg(name);
    const std::optional<qint64> id = wholeNumber(dictionary, "contextID", where);
    const std::optional<qint64> type = wholeNumber(dictionary, "contexttype", where);
    // The range is checked before the cast to int: 4294967297 would otherwise be cut down to 1 and
    // become AppFrontmost.
    if (!id || !type || *type < INT_MIN || *type > INT_MAX) {
        qCWarning(lcQVContexts,
            "QVContext initWithDictionaryInLauncher %s: no \"contextID\" or \"contexttype\" number, "
            "skipped",
            qPrintable(where));
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<QVContext> context(new QVContext(manager));
    context->m_id = quint32(*id);
    context->m_name = name;
    context->m_type = int(*type);
    // Relies on the four application types being consecutive, 1 to 4. Another type keeps an empty
    // m_appName, so appIs() cannot match it and endInit() leaves it alone.
    if (context->m_type >= AppFrontmost && context->m_type <= AppNotRunning) {
        const QVariant params = dictionary.value(QStringLiteral("contextparams"));
        if (params.isValid() && params.typeId() != QMetaType::QVariantMap)
            qCWarning(lcQVContexts, "QVContext %s: \"contextparams\" is a %s, not a dictionary", qPrintable(where),
                params.typeName());
        context->m_appName = textValue(params.toMap(), "contextactivatedapplication", where);
        if (context->m_appName.isEmpty())
            qCWarning(lcQVContexts, "QVContext %s: no application; the context is never switched", qPrintable(where));
    } else if (context->m_type != Universal) {
        qCWarning(
            lcQVContexts, "QVContext %s: unknown context type %d, never switched", qPrintable(where), context->m_type);
    }
    const QVariant rules = dictionary.value(QStringLiteral("contextrules"));
    if (rules.isValid() && rules.typeId() != QMetaType::QVariantList)
        qCWarning(lcQVContexts, "QVContext %s: \"contextrules\" is a %s, not an array; no rules", qPrintable(where),
            rules.typeName());
    else
        context->m_rules = rules.toList();
    if (QVAppl::TraceMgrEng())
        qCInfo(lcQVContexts, "QVContext initWithDictionaryInLauncher %s", qPrintable(context->description()));
    return context;
}

bool QVContext::appIs(int type, const QString &name) const
{
    // An empty name is no application: the front application's first report comes from one.
    return m_type == type && !name.isEmpty() && m_appName == name;
}

void QVContext::addLinkedObject(QVLaunchable *object)
{
    if (!object)
        return;
    m_linkedObjects.append(object);
    m_cutsArray.reset();
}

void QVContext::removeLinkedObject(QVLaunchable *object)
{
    if (m_linkedObjects.removeOne(object))
        m_cutsArray.reset();
}

// The returned reference lasts only until the links change, because addLinkedObject() and
// removeLinkedObject() destroy the kept list.
const QList<QVShortcut *> &QVContext::ZTorderedShortcuts()
{
    // Made again whenever the links changed: a kept list would point at shortcuts that left.
    if (!m_cutsArray) {
        QList<QVShortcut *> shortcuts;
        for (QVLaunchable *object : std::as_const(m_linkedObjects)) {
            // Compares the exact type, so an object of a class derived from QVShortcut is left
            // out; a dynamic_cast would let it in. The match is also what makes the static_cast
            // valid.
            if (typeid(*object) == typeid(QVShortcut))
                shortcuts.append(static_cast<QVShortcut *>(object));
        }
        m_cutsArray = std::move(shortcuts);
    }
    return *m_cutsArray;
}

void QVContext::endInit()
{
    // Without this check a not-running context that names no application could switch itself on.
    // The universal context stops here too, and the two front types match neither test below.
    if (m_appName.isEmpty())
        return;
    if (m_type == AppRunning && m_manager->isAppRunning(m_appName))
        setContextActivated(true);
    else if (m_type == AppNotRunning && !m_manager->isAppRunning(m_appName))
        setContextActivated(true);
}

void QVContext::setContextActivated(bool activated)
{
    if (m_activated == activated) {
        if (QVAppl::TraceMgrEng())
            qCInfo(lcQVContexts, "QVContext setContextActivated %s %s: already so", activated ? "YES" : "NO",
                qPrintable(description()));
        return;
    }
    // Set before the objects are told, so a nested call for the same state returns above instead
    // of activating them twice.
    m_activated = activated;
    if (QVAppl::TraceMgrEng())
        qCInfo(
            lcQVContexts, "QVContext setContextActivated %s %s", activated ? "YES" : "NO", qPrintable(description()));
    // An object may run (a context launcher) or unlink itself meanwhile: walk a snapshot.
    const QList<QVLaunchable *> objects = m_linkedObjects;
    // With A, B and C linked, suppose A unlinks C while it is being switched. The change gives
    // m_linkedObjects a buffer of its own, so the addresses differ, contains() does not find C and
    // the pointer is skipped without being followed. The snapshot keeps the old buffer alive, so
    // its address cannot be reused meanwhile. Objects linked during the walk are not told by it.
    for (QVLaunchable *object : objects) {
        // While the list still shares the snapshot's buffer, nothing has been unlinked.
        if (m_linkedObjects.constData() == objects.constData() || m_linkedObjects.contains(object))
            object->setObjectActivated(activated);
    }
    setRulesApplied(activated);
}

void QVContext::setRulesApplied(bool applied)
{
    // m_rules does not change after the context is read, so switching off hands the manager the
    // same rules, in the same order, as switching on did.
    for (const QVariant &item : std::as_const(m_rules)) {
        if (item.typeId() != QMetaType::QVariantMap) {
            qCWarning(lcQVContexts, "QVContext %s: a rule is a %s, not a dictionary; ignored",
                qPrintable(description()), item.typeName());
            continue;
        }
        m_manager->applyRule(item.toMap(), applied, *this);
    }
}

QString QVContext::description() const
{
    // One arg() call with all four texts fills the markers in a single pass, so a context name
    // that contains "%4" stays as it is.
    return QStringLiteral("QVContext (%1) { COID %2, Name:'%3' COType: %4}")
        .arg(QString::number(quintptr(this), 16), QString::number(m_id), m_name, QString::number(m_type));
}
