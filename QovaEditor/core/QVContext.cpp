/*
 * Keeps one context, a condition on which application is in front or running, both as its stored
 * dictionary and as fields decoded from it. read() fills the two together; each setter refuses a
 * removed context, updates both and then announces the change to the contexts manager. Deletion
 * takes two steps: canDelete() asks the user, and willDelete() ends the editor and detaches the
 * context from the objects that use it. An open editor is held here from editInEditor() until it
 * is released or the context is deleted.
 */
#include "QVContext.h"

#include "QVEContextsManager.h"

#include "QVEHooks.h"
#include "QVEIDs.h"
#include "QVEImages.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"

#include "UndoManager.h"

using namespace QVEValues;

namespace {

// These keys belong to the stored data: with one renamed, read() would no longer find that value
// in dictionaries written before.
const QString kID = QStringLiteral("contextID");
const QString kName = QStringLiteral("contextname");
const QString kType = QStringLiteral("contexttype");
const QString kParams = QStringLiteral("contextparams");
const QString kRules = QStringLiteral("contextrules");
const QString kRect = QStringLiteral("contexteditorrect");
const QString kIcon = QStringLiteral("contexticon");
const QString kApp = QStringLiteral("contextactivatedapplication");

} // namespace

QVContext::~QVContext() = default;

std::shared_ptr<QVContext> QVContext::contextWithDictionaryInEditor(const QVariantMap &dictionary)
{
    // Owned by a shared pointer from the start, which shared_from_this() in editInEditor() depends
    // on.
    std::shared_ptr<QVContext> context(new QVContext());
    context->read(dictionary);
    return context;
}

void QVContext::read(const QVariantMap &dictionary)
{
    // The whole dictionary is kept, not just the keys decoded below, so entries this class does
    // not know are still there afterwards.
    m_dict = dictionary;
    m_name = stringValue(dictionary.value(kName));
    m_id = idOr0(dictionary.value(kID));
    m_type = int(intValue(dictionary.value(kType)));
    m_params = mapValue(dictionary.value(kParams));
    m_rules = listValue(dictionary.value(kRules));
    m_editorRect = rectFromValue(dictionary.value(kRect));

    QImage image;
    // The universal context has a fixed image. An application context takes its stored icon first,
    // then the icon of the application named in its parameters, then a generic one. Other types
    // are left with a null image.
    if (m_type == Universal) {
        image = QVEImages::imageWithName(QStringLiteral("system"));
    } else if (m_type >= AppFrontmost && m_type <= AppNotRunning) {
        const QVariant icon = dictionary.value(kIcon);
        if (icon.typeId() == QMetaType::QByteArray) {
            image = QVEImages::imageFromData(icon.toByteArray());
        } else {
            const QString path
                = QVEWindowServices::current()->applicationPathForName(stringValue(m_params.value(kApp)));
            if (!path.isEmpty())
                image = QVEWindowServices::current()->iconImageForPath(path, 32);
            if (!image.isNull()) {
                // Kept in the dictionary so that the next save keeps the icon found now.
                const QByteArray data = QVEImages::tiffData(image);
                if (!data.isEmpty())
                    m_dict.insert(kIcon, data);
            } else {
                // The generic icon is not put in the dictionary, so the next read looks for the
                // application's own icon again.
                image = QVEImages::unknownIconWithSize(32);
            }
        }
    }
    m_image = QVEImages::shownIcon(image);
}

quint32 QVContext::nextContextID()
{
    return QVEIDs::contexts().next();
}

quint32 QVContext::currentContextID()
{
    return QVEIDs::contexts().current();
}

void QVContext::setNextContextID(quint32 id)
{
    QVEIDs::contexts().set(id);
}

QString QVContext::newNameValueForType(int type)
{
    static const char *const english[] = {
        "All applications", "When %1 is in front", "When %1 is not in front", "While %1 runs", "While %1 does not run"};
    // Type 1 looks up "NomContexte1" and falls back to "When %1 is in front", with "app" as the
    // argument for %1. A type outside 0 to 4 has no sentence, and its fallback is the argument
    // alone.
    const QString fallback = type >= 0 && type <= 4 ? QString::fromLatin1(english[type]) : QStringLiteral("%1");
    return QVEStrings::format(QStringLiteral("NomContexte%1").arg(type), fallback, {QStringLiteral("app")});
}

QVariantMap QVContext::newContextRefDictWithContextDict(const QVariantMap &context)
{
    // A reference carries the context's ID and a flag that starts as active; name, parameters and
    // rules stay with the context.
    return {{QStringLiteral("cutcontextID"), context.value(kID)}, {QStringLiteral("cutcontextactive"), true}};
}

QString QVContext::descriptionForContextType(int type)
{
    return QVEStrings::localized(QStringLiteral("ContextDescription%1").arg(type));
}

QString QVContext::typeName()
{
    // Looked up at the first call and kept, so a later change of language does not reach it.
    static const QString name = QVEStrings::localized(QStringLiteral("Context"), QStringLiteral("Context"));
    return name;
}

QVariantMap QVContext::newDataForType(int type)
{
    const quint32 id = nextContextID();
    QVariantMap params;
    // Application types start with the application key present but empty; other types get no
    // parameters. No icon is stored, which leaves read() to find one.
    if (type >= AppFrontmost && type <= AppNotRunning)
        params.insert(kApp, QString());
    return {{kID, idVariant(id)}, {kName, newNameValueForType(type)}, {kType, type}, {kParams, params},
        {kRules, QVariantList()}, {kRect, rectString(QRectF())}};
}

QImage QVContext::imageValueWithSize(int size) const
{
    return QVEImages::scaled(m_image, size);
}

void QVContext::setNameValue(const QString &name)
{
    if (refuseWhenRemoved("QVContext", "setNameValue", m_id))
        return;
    // Dictionary and field change together, because comparisons here use the fields while the
    // dictionary holds the stored form. The announcement comes last, so whoever reacts to it finds
    // the new value in both.
    m_dict.insert(kName, name);
    m_name = name;
    changed();
}

void QVContext::setParamsDict(const QVariantMap &params)
{
    if (refuseWhenRemoved("QVContext", "setParamsDict", m_id))
        return;
    // The icon is not looked up again for a new application; it stays as it was until
    // setImageValue() or another read.
    m_dict.insert(kParams, params);
    m_params = params;
    changed();
}

void QVContext::setRulesDictArray(const QVariantList &rules)
{
    if (refuseWhenRemoved("QVContext", "setRulesDictArray", m_id))
        return;
    m_dict.insert(kRules, rules);
    m_rules = rules;
    changed();
}

void QVContext::setImageValue(const QImage &image)
{
    if (refuseWhenRemoved("QVContext", "setImageValue", m_id))
        return;
    // The dictionary gets the image as given, and the field gets the form prepared for showing.
    m_dict.insert(kIcon, QVEImages::tiffData(image));
    m_image = QVEImages::shownIcon(image);
    changed();
}

void QVContext::setEditorRect(const QRectF &rect)
{
    if (refuseWhenRemoved("QVContext", "setEditorRect", m_id))
        return;
    m_editorRect = rect;
    // The editor's place is stored data like the rest, so a new rectangle is announced as a change
    // too.
    m_dict.insert(kRect, rectString(rect));
    changed();
}

// Universal contexts match whatever their parameters are, while application contexts need equal
// parameters as well. A type outside these never matches, not even one with the same number and
// parameters.
bool QVContext::isEqualContextType(int type, const QVariantMap &params) const
{
    if (type != m_type)
        return false;
    if (type == Universal)
        return true;
    if (type >= AppFrontmost && type <= AppNotRunning)
        return plistEqual(m_params, params);
    return false;
}

bool QVContext::isSameContextAs(const QVariantMap &dictionary) const
{
    // Name, ID, icon and editor rectangle are not compared, so two contexts that differ only in
    // name count as the same.
    return isEqualContextType(int(intValue(dictionary.value(kType))), mapValue(dictionary.value(kParams)))
        && plistEqual(m_rules, listValue(dictionary.value(kRules)));
}

void QVContext::removeAllLinkedObject()
{
    // One call per reference: a user drops one reference per call.
    const QList<QVAuxObject *> self {this};
    // A copy of the list, since a user dropping its reference may change m_linked during the loop.
    const QList<QVLinkingObject *> users = m_linked.list();
    for (QVLinkingObject *user : users)
        user->removeAuxObjects(self);
}

// Only decides; nothing is removed here. The universal context is refused with an alert, an unused
// one passes without a question, and a used one passes only when the first button, Delete, is
// chosen. With three users the question says that it "is used by 3 objects".
bool QVContext::canDelete()
{
    const auto host = QVHostServices::current();
    if (m_type == Universal) {
        host->runAlertPanel(QVEStrings::format(QStringLiteral("PasSupprimerContexte"),
                                QStringLiteral("%1 cannot be deleted"), {m_name}),
            QVEStrings::localized(QStringLiteral("ContexteUniversel"),
                QStringLiteral("The context of all applications is always there.")),
            QStringLiteral("OK"));
        return false;
    }
    const int users = m_linked.size();
    if (users == 0)
        return true;
    const int answer = host->runAlertPanel(
        QVEStrings::counted(QStringLiteral("ContexteNameUtilise"), users, QStringLiteral("%1 is used by one object"),
            QStringLiteral("%1 is used by %2 objects"), {m_name, QString::number(users)}),
        QVEStrings::localized(
            QStringLiteral("ReellementSupprimerContexte"), QStringLiteral("Do you really want to delete it?")),
        QVEStrings::localized(QStringLiteral("Supprimer"), QStringLiteral("Delete")),
        QVEStrings::localized(QStringLiteral("Annuler"), QStringLiteral("Cancel")));
    return answer == QVHostServices::AlertFirstButton;
}

void QVContext::willDelete()
{
    // The window ends with the context, new or not; the store has taken it out already, so a new
    // one's Cancel deletes nothing.
    if (const auto editor = m_editor) {
        // The local pointer keeps the editor alive until abortEditing() returns, even if
        // releaseEditor() is called on the way.
        editor->abortEditing();
        m_editor.reset();
    }
    removeAllLinkedObject();
}

void QVContext::changed() const
{
    announceChangeIn(QVEContextsManager::sharedManager(), m_id);
}

qova::UndoManager *QVContext::undoManager()
{
    // Made at first use, so a context that is never edited carries none. The context owns it, and
    // callers must not keep the pointer beyond the context's life.
    if (!m_undoManager)
        m_undoManager = std::make_unique<qova::UndoManager>();
    return m_undoManager.get();
}

bool QVContext::edit()
{
    // False means that no editor is open, and the caller has to supply one through editInEditor().
    if (!m_editor)
        return false;
    m_editor->makeFront();
    return true;
}

void QVContext::editInEditor(const std::shared_ptr<QVEContextEditor> &editor)
{
    if (!editor)
        return;
    // Set before the window is displayed, so that a call to edit() made meanwhile brings this
    // editor forward. A null editor leaves the current one in place.
    m_editor = editor;
    m_editor->displayWithContext(shared_from_this());
}

void QVContext::closeEditor()
{
    // Only tells the editor to stop; dropping the pointer is left to releaseEditor().
    if (m_editor)
        m_editor->abortEditing();
}

void QVContext::releaseEditor()
{
    m_editor.reset();
}

bool QVContext::editorWantKeyEvent()
{
    // Without an editor the answer is false, and editorKeyEvent() likewise ignores the event.
    return m_editor && m_editor->wantKeyEvent();
}

void QVContext::editorKeyEvent(QKeyEvent *event)
{
    if (m_editor)
        m_editor->keyEvent(event);
}
