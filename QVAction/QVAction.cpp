/*
 * Turns stored action dictionaries into live actions, writes them back, and serves both the editor
 * that changes them and the engine that runs them. The factory finds the class named in the
 * dictionary, falls back to a placeholder when there is none, then lets the new action read its
 * values. In the editor m_dict stays the full record. In the engine, values that fields give back
 * exactly are dropped from m_dict and marked in m_held, so readers and setters must look at m_held
 * first. A run happens on a thread that shares ownership of the action and ends in a report to a
 * runner.
 */
#include "QVAction.h"
#include "QVActionClass.h"
#include "QVActionEditorController.h"
#include "QVActionLog.h"
#include "QVActionRunner.h"
#include "QVMainThreadRelease.h"

#include <Bundle.h>
#include <ClassRegistry.h>
#include <DistributedNotificationCenter.h>
#include <TextForms.h>
#include <UndoManager.h>
#include <VariantTypes.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <array>
#include <dlfcn.h>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcQVAction, "qova.qvaction")

namespace {
// Keys of the stored dictionary. Dictionaries already written use these spellings, so a changed
// one would no longer find their values.
const QString kActionClass = QStringLiteral("actionclass");
const QString kActionName = QStringLiteral("actionname");
const QString kActionID = QStringLiteral("actionID");
const QString kActionData = QStringLiteral("actiondata");
const QString kActionEditorRect = QStringLiteral("actioneditorrect");
const QString kActionNotUsed = QStringLiteral("actionnotused");

std::atomic<quint32> s_nextActionID {0};
std::atomic<bool> s_suggestNameNew {false};
std::atomic<bool> s_suggestNameModified {false};

// Both ends are inclusive: 1000 to 1020 makes 21 images, and family 1003 sits at index 3 of the
// array.
constexpr int kFirstFamily = 1000;
constexpr int kLastFamily = 1020;

// Images of the framework, loaded once and never changed after.
struct FrameworkImages
{
    QImage defaultIcon;
    QImage unknownIcon;
    std::array<QImage, kLastFamily - kFirstFamily + 1> families;
};

const FrameworkImages &frameworkImages()
{
    // A function-local static is built once even when several threads arrive together. Since the
    // result is const, later readers need no lock.
    static const FrameworkImages images = [] {
        FrameworkImages result;
        const auto bundle = QVAction::frameworkBundle();
        result.defaultIcon = bundle->imageForResource(QStringLiteral("default"), QStringLiteral("tiff"));
        result.unknownIcon = bundle->imageForResource(QStringLiteral("unknown"), QStringLiteral("tiff"));
        for (int family = kFirstFamily; family <= kLastFamily; ++family)
            result.families[family - kFirstFamily]
                = bundle->imageForResource(QStringLiteral("family%1").arg(family), QStringLiteral("tiff"));
        return result;
    }();
    return images;
}

// The framework's images at the sizes asked for, each made once: every action that shows the
// default icon shares one image of it rather than holding a copy of its own.
QImage scaledTo(const QImage &image, int size)
{
    // A null image, a size that is not positive and an image already at that size come back as
    // they are, so the cache below holds none of them.
    if (image.isNull() || size <= 0 || image.size() == QSize(size, size))
        return image;
    static std::mutex mutex;
    static QHash<std::pair<qint64, int>, QImage> scaled;
    // Copies of a QImage share one cacheKey() until one is modified, so requests for the same
    // framework image and size meet at the same entry.
    const std::pair<qint64, int> key {image.cacheKey(), size};
    // The lock also covers the scaling, so two threads that want the same size do not both make
    // it. Entries are not evicted: the table grows with the number of distinct image and size
    // pairs.
    std::lock_guard lock(mutex);
    auto it = scaled.constFind(key);
    if (it == scaled.cend())
        it = scaled.insert(key, image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return *it;
}

// The family image, without the log line of a family that has none (initCommon() gives it).
QImage familyImage(int family, int size)
{
    const auto &images = frameworkImages();
    if (family < kFirstFamily || family > kLastFamily)
        return {};
    return scaledTo(images.families[family - kFirstFamily], size);
}

// Equal values of the same types all the way down: what writing them back would not change.
// QVariant's own comparison takes 1 and true, or 1 and 1.0, as equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // The type test comes first, so an int 1 and a bool true are already told apart here, before
    // QVariant's looser comparison can be reached.
    if (a.metaType() != b.metaType())
        return false;
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // Two maps on the same shared data are equal without a walk, which makes comparing an
        // unchanged dictionary cheap.
        if (x.isSharedWith(y))
            return true;
        if (x.size() != y.size())
            return false;
        // QVariantMap iterates in key order, so equal maps can be walked side by side. The size
        // check above keeps j from running past its end.
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
            if (i.key() != j.key() || !sameValue(i.value(), j.value()))
                return false;
        }
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i)))
                return false;
        }
        return true;
    }
    return a == b;
}

// The types in which an "actionID" may be held by m_id. An ID stored as text or as a double is not
// among them and stays in m_dict.
bool isIntegerType(int type)
{
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
        || type == QMetaType::ULongLong;
}

// The ID as a value of the type it was stored with.
QVariant idOfType(quint32 id, int type)
{
    // For example, ID 7 read as a LongLong becomes a LongLong 7 again, not the UInt that m_id
    // would give by itself.
    QVariant value(id);
    value.convert(QMetaType(type));
    return value;
}

// Runner of runObject(): nobody waits for the result, so an error is only logged.
class DetachedRunner : public QVActionRunner
{
public:
    void setActionTerminatesWithoutError(const std::shared_ptr<QVAction> &) override { }
    void setErrorWhenRunning(const QString &error, const std::shared_ptr<QVAction> &action) override
    {
        qCWarning(lcQVAction, "QVAction runObject: %s failed: %s", qPrintable(action->nameValue()), qPrintable(error));
    }
    bool canGoRunning() override { return true; }
    bool canGoRunningAfterError(const QString &) override { return false; }
};
} // namespace

QVAuxObject::~QVAuxObject() = default;
QVLinkingObject::~QVLinkingObject() = default;
QVActionRunner::~QVActionRunner() = default;
QVActionEditorController::~QVActionEditorController() = default;

namespace {
// A function-local static exists from its first use, so the authorization can be installed during
// start-up whatever the order in which other statics are built.
QVActionEditorController::Authorization &editorAuthorization()
{
    static QVActionEditorController::Authorization authorization;
    return authorization;
}
} // namespace

void QVActionEditorController::setAuthorization(Authorization authorization)
{
    editorAuthorization() = std::move(authorization);
}

bool QVActionEditorController::isAuthenticated()
{
    // With no check installed the answer is false: the user counts as not authenticated until the
    // editor supplies a check that says otherwise.
    const auto &check = editorAuthorization().isAuthenticated;
    return check && check();
}

void QVActionEditorController::requestAuthentication()
{
    const auto &request = editorAuthorization().requestAuthentication;
    if (request)
        request();
    else
        qCWarning(lcQVAction, "requestAuthentication: the editor has installed no authorisation");
}

// Held through m_editing and created by editing(). Code that merely asks for the editor or the
// undo manager reads m_editing directly, so asking does not create it.
struct QVAction::Editing
{
    std::shared_ptr<QVActionEditorController> editor;
    std::unique_ptr<qova::UndoManager> undoManager;
    QImage typeImage;
};

// Constructor and destructor are defined below Editing because the header merely declares that
// type, and the unique_ptr in m_editing needs the full definition to destroy it.
QVAction::QVAction() = default;
QVAction::~QVAction() = default;

QVAction::Editing &QVAction::editing()
{
    if (!m_editing)
        m_editing = std::make_unique<Editing>();
    return *m_editing;
}

// The caller receives a share of its own, so the controller stays alive through a call on it even
// if that call leads to releaseEditor().
std::shared_ptr<QVActionEditorController> QVAction::editor() const
{
    return m_editing ? m_editing->editor : nullptr;
}

// The pointer is borrowed: the action owns the manager through m_editing, so it must not be kept
// beyond the action's life.
qova::UndoManager *QVAction::undoManager() const
{
    return m_editing ? m_editing->undoManager.get() : nullptr;
}

std::shared_ptr<QVAction> QVAction::actionWithDictionary(const QVariantMap &dictionary, Host host, bool *classMissing)
{
    const QString name = dictionary.value(kActionClass).toString();
    auto cls = qova::ClassRegistry::shared().classNamedAs<QVActionClass>(name);
    // Written on each call that passes the pointer, so a caller need not clear it beforehand. The
    // placeholder branch further down may still turn it to true.
    if (classMissing)
        *classMissing = !cls;
    if (!cls) {
        // Once per class: thousands of actions of one family would each say the same.
        static QMutex loggedLock;
        static QSet<QString> logged;
        // The set is shared by all threads that make actions. The lock lasts to the end of this
        // block and so covers the test and the insertion together.
        const QMutexLocker locker(&loggedLock);
        if (!logged.contains(name)) {
            logged.insert(name);
            qCInfo(lcQVAction,
                "QVAction actionWithDictionary: class '%s' is not loaded, its actions are kept as they are",
                qPrintable(name));
        }
        cls = QVActionClass::baseClass();
    }
    std::shared_ptr<QVAction> action;
    // An exception from createInstance() and a null result end alike: action stays null and the
    // placeholder branch takes over.
    try {
        action = cls->createInstance();
    } catch (const std::exception &e) {
        qCWarning(lcQVAction, "QVAction actionWithDictionary: class '%s' failed to make an action: %s",
            qPrintable(name), e.what());
    }
    if (!action) {
        // A plug-in that cannot make its actions: keep the dictionary in a placeholder.
        cls = QVActionClass::baseClass();
        action = cls->createInstance();
        if (classMissing)
            *classMissing = true;
    }
    // This must precede the initialisers: initCommon() asks the class for its family ID, and
    // keepOnlyWhatNoFieldHolds() compares the class name with the stored one.
    action->m_class = cls;
    // The order matters: the family has to read the whole dictionary first, because the trimming
    // asks its dataValue() what it can give back.
    if (host == Host::Engine) {
        action->initWithDictionaryInLauncher(dictionary);
        action->keepOnlyWhatNoFieldHolds(dictionary);
        return action;
    }
    // Null comes from an initialiser that returns false. The base returns true, so only a family's
    // override can refuse.
    return action->initWithDictionaryInEditor(dictionary) ? action : nullptr;
}

// Resets the action to what the dictionary says, dropping cached images and the link to an editor.
// An undo manager made earlier is left in place.
void QVAction::initCommon(const QVariantMap &dictionary)
{
    if (debugOn())
        qCInfo(lcQVAction, " QVAction %s - initWithDictionary %s", qPrintable(description()),
            qPrintable(QVariant(dictionary).toString()));
    m_dict = dictionary;
    // Zero means that m_dict holds the whole dictionary and no key has moved to a field. An editor
    // action stays in this state.
    m_held = 0;
    // Cleared here, so a family may call setDataValueIsActionDataAsRead() only after this base
    // step; set earlier, the flag would be lost.
    m_dataAsRead = false;
    if (!dictionary.contains(kActionName))
        qCWarning(lcQVAction, "QVAction initWithDictionary: action %s has no name",
            qPrintable(dictionary.value(kActionID).toString()));
    m_name = dictionary.value(kActionName).toString();
    m_id = dictionary.value(kActionID).toUInt();
    m_image = QImage();
    if (m_editing) {
        m_editing->editor.reset();
        m_editing->typeImage = QImage();
    }
    m_isNew = false;
    m_linkedObjects.clear();
    // typeid tests the exact class, so this block runs for a placeholder and not for a family's
    // class derived from QVAction.
    if (typeid(*this) == typeid(QVAction)) {
        const QVariant data = dictionary.value(kActionData);
        // A placeholder writes back exactly what it read, whatever its type.
        m_privateData = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
        // Set even when "actiondata" is absent or not a dictionary: a placeholder then answers an
        // empty map, while nullopt stays the mark of a family class that has not overridden
        // dataValue().
        m_hasPrivateData = true;
        if (data.isValid() && data.typeId() != QMetaType::QVariantMap)
            qCWarning(
                lcQVAction, "QVAction initWithDictionary: action %u has \"actiondata\" that is not a dictionary", m_id);
    }
    // The factory has set m_class already; this serves an action that was created and initialised
    // without it.
    if (!m_class)
        m_class = QVActionClass::baseClass();
    // Logs a family without an image once, here; familyImageValue() makes it again when asked.
    imageForFamilyIDWithSize(familyID(), 16);
    m_editorRect = qova::rectFromString(dictionary.value(kActionEditorRect).toString());
}

void QVAction::keepOnlyWhatNoFieldHolds(const QVariantMap &dictionary)
{
    // The engine keeps thousands of actions for as long as it runs and never edits them: the
    // parsed dictionary, most of it copied into fields already, would be its largest part. A
    // key stays in m_dict unless its field gives back the very value read, type included.
    quint8 held = 0;
    QVariantMap rest;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        const bool isText = value.typeId() == QMetaType::QString;
        quint8 heldKey = 0;
        if (key == kActionClass) {
            // A placeholder's m_class is QVAction's own class, so the name of a family that is not
            // loaded differs from it. That name then stays in m_dict, where className() finds it.
            if (isText && m_class && value.toString() == m_class->className())
                heldKey = HeldClass;
        } else if (key == kActionName) {
            if (isText && value.toString() == m_name)
                heldKey = HeldName;
        } else if (key == kActionID) {
            // The ID must survive the trip through quint32 and back. A stored 7 does; a 64-bit
            // number beyond the range of quint32 does not come back equal, so it stays in m_dict
            // untouched.
            if (isIntegerType(value.typeId()) && sameValue(idOfType(m_id, value.typeId()), value)) {
                heldKey = HeldID;
                m_idType = quint8(value.typeId());
            }
        } else if (key == kActionEditorRect) {
            // Compares the text that would be written back, not the rectangle: a stored text that
            // stringFromRect() would spell differently is kept as it was.
            if (isText && qova::stringFromRect(m_editorRect) == value.toString())
                heldKey = HeldEditorRect;
        } else if (key == kActionData) {
            // The placeholder's dataValue() is "actiondata" when that is a dictionary.
            if (m_dataAsRead && value.typeId() == QMetaType::QVariantMap) {
                // The family has vouched for its dataValue(), so neither building it nor the deep
                // comparison is needed.
                heldKey = HeldData;
            } else {
                // Without that promise the parameters are built once and compared type by type. A
                // family that fills in a default or changes a number's type fails the comparison,
                // and the value read is kept.
                const auto data = dataValue();
                if (data && sameValue(QVariant(*data), value))
                    heldKey = HeldData;
            }
        } else if (key == kActionNotUsed) {
            // No comparison is needed, because the field takes the bool itself. A value of another
            // type stays in m_dict.
            if (value.typeId() == QMetaType::Bool) {
                heldKey = HeldNotUsed;
                m_notUsed = value.toBool();
            }
        }
        // Each key goes to one place: a bit in held, or an entry in rest. The source map runs in
        // ascending key order, so the end is the right insertion hint and no search is needed.
        if (heldKey)
            held |= heldKey;
        else
            rest.insert(rest.cend(), key, qova::ownCopy(value));
    }
    // Both members change only after the loop. Until then m_dict is complete, so a family's
    // dataValue() called above can still look into storedDictionary().
    m_held = held;
    m_dict = rest;
    // The name (and a placeholder's parameters) are the action's own, not a part of the file's
    // values: those are freed once every object is read, which they could not be while a piece
    // in their midst is still used.
    if (held & HeldName)
        m_name.detach();
    // Applies to the placeholder alone: a family class leaves m_hasPrivateData false and keeps its
    // parameters in fields of its own.
    if ((held & HeldData) && m_hasPrivateData)
        m_privateData = qova::ownCopy(m_privateData).toMap();
}

// Puts back what the fields hold, except for HeldData. The parameters come from the virtual
// dataValue(), so dictValue() and editedDictValue() add them themselves.
QVariantMap QVAction::fullDictionary() const
{
    // Returning m_dict itself keeps the data shared, since no insertion forces a copy.
    if (!m_held)
        return m_dict;
    QVariantMap dict = m_dict;
    if (m_held & HeldClass)
        dict.insert(kActionClass, m_class->className());
    if (m_held & HeldName)
        dict.insert(kActionName, m_name);
    if (m_held & HeldID)
        dict.insert(kActionID, idOfType(m_id, m_idType));
    if (m_held & HeldEditorRect)
        dict.insert(kActionEditorRect, qova::stringFromRect(m_editorRect));
    if (m_held & HeldNotUsed)
        dict.insert(kActionNotUsed, m_notUsed);
    return dict;
}

bool QVAction::initWithDictionaryInEditor(const QVariantMap &dictionary)
{
    initCommon(dictionary);
    return true;
}

void QVAction::initWithDictionaryInLauncher(const QVariantMap &dictionary)
{
    initCommon(dictionary);
}

std::shared_ptr<const QVActionClass> QVAction::actionClass() const
{
    return m_class ? m_class : QVActionClass::baseClass();
}

QString QVAction::className() const
{
    // For a placeholder this gives the family's stored name, not "QVAction", so messages can say
    // which plug-in is wanted.
    return (m_held & HeldClass) ? m_class->className() : m_dict.value(kActionClass).toString();
}

bool QVAction::isPlaceholder() const
{
    return typeid(*this) == typeid(QVAction);
}

QVariantMap QVAction::dictValue()
{
    // What is unchanged is left in place: the dictionary given out stays shared with the copies
    // kept of it (the editor's saved state), instead of being copied at every call.
    const bool heldData = m_held & HeldData;
    std::optional<QVariantMap> data;
    // The one case left out is a placeholder whose "actiondata" still lies in m_dict:
    // fullDictionary() returns it from there.
    if (!isPlaceholder() || heldData)
        data = dataValue();
    // A placeholder cannot change its parameters: "actiondata" goes back exactly as it was read,
    // whatever its type, or stays absent.
    if (!isPlaceholder()) {
        if (!data)
            qCWarning(lcQVAction, "QVAction dictValue: class %s gives no parameters, the stored ones are kept",
                qPrintable(className()));
        else if (!heldData && !sameValue(m_dict.value(kActionData), QVariant(*data)))
            m_dict.insert(kActionData, *data);
    }
    // With fields in use the flag moves to m_notUsed for good, and the entry in m_dict goes,
    // including one that was read with a type other than bool. An action without linked objects
    // gives true, one with a user gives false.
    if (m_held) {
        m_held |= HeldNotUsed;
        m_notUsed = !isUsed();
        m_dict.remove(kActionNotUsed);
    } else if (!sameValue(m_dict.value(kActionNotUsed), QVariant(!isUsed()))) {
        m_dict.insert(kActionNotUsed, !isUsed());
    }
    QVariantMap dict = fullDictionary();
    // Held parameters go into the dictionary given out and not into m_dict, which would otherwise
    // grow back to the size that the trimming saved.
    if (heldData && data)
        dict.insert(kActionData, *data);
    return dict;
}

// nullopt means that the class gives no parameters at all, which is different from an empty map:
// dictValue() then leaves the stored "actiondata" alone.
std::optional<QVariantMap> QVAction::dataValue() const
{
    if (!m_hasPrivateData)
        return std::nullopt;
    return m_privateData;
}

QString QVAction::nameValue() const
{
    return m_name;
}

namespace {

QVAction::ChangeHandler &changeHandler()
{
    static QVAction::ChangeHandler handler;
    return handler;
}

} // namespace

void QVAction::setChangeHandler(ChangeHandler handler)
{
    changeHandler() = std::move(handler);
}

void QVAction::changed() const
{
    // An empty std::function tests false, so without a handler the setters work silently.
    if (const auto &handler = changeHandler())
        handler(*this);
}

void QVAction::setNameValue(const QString &name)
{
    m_name = name;
    // A non-zero m_held marks an action whose fields hold keys: the name joins them and leaves
    // m_dict, so one place owns it. Otherwise m_dict is the record and must be updated along with
    // the field.
    if (m_held) {
        m_held |= HeldName;
        m_dict.remove(kActionName);
    } else {
        m_dict.insert(kActionName, name);
    }
    // Called last, so a handler that reads the name or the dictionary sees the new value in both.
    changed();
}

void QVAction::setEditorRect(const QRectF &rect)
{
    m_editorRect = rect;
    if (m_held) {
        m_held |= HeldEditorRect;
        m_dict.remove(kActionEditorRect);
    } else {
        m_dict.insert(kActionEditorRect, qova::stringFromRect(rect));
    }
    changed();
}

int QVAction::modelID() const
{
    return 0;
}

int QVAction::familyID() const
{
    return actionClass()->familyID();
}

int QVAction::familyValue() const
{
    // Family 1003 with model 2 gives 1003002. Kinds stay distinct as long as model IDs lie between
    // 0 and 999.
    return familyID() * 1000 + modelID();
}

QString QVAction::typeNameValue() const
{
    return typeName();
}

QString QVAction::descriptionValue() const
{
    return actionClass()->descriptionOfModelID(modelID());
}

QString QVAction::linkNameValue() const
{
    return host()->localizedHostString(QStringLiteral("ActionLinkName"), QStringLiteral("%1")).arg(m_name);
}

QImage QVAction::imageValue()
{
    // The virtual imageValueWithSize() supplies the icon, so a family's own one is cached too. A
    // null result is not remembered: the next call asks again.
    if (m_image.isNull())
        m_image = imageValueWithSize(32);
    return m_image;
}

QImage QVAction::imageValueWithSize(int size) const
{
    return scaledTo(defaultIcon(), size);
}

QImage QVAction::familyImageValue() const
{
    return familyImage(familyID(), 16);
}

QImage QVAction::typeImageValue()
{
    // Asking for this image creates the editing state, unlike editor() and undoManager(), which
    // leave it absent.
    QImage &image = editing().typeImage;
    if (image.isNull())
        image = actionClass()->imageForModelIDWithSize(modelID(), 16);
    return image;
}

// The list holds plain pointers and owns nothing, so a user has to remove itself before it is
// destroyed. Adding the same user twice makes two entries, and removeLinkedObject() takes away one
// of them.
void QVAction::addLinkedObject(QVLinkingObject *object)
{
    m_linkedObjects.append(object);
}

void QVAction::removeLinkedObject(QVLinkingObject *object)
{
    m_linkedObjects.removeOne(object);
}

bool QVAction::isLinkedToObject(const QVLinkingObject *object) const
{
    // The cast merely matches the list's element type; the object is compared by address and not
    // changed.
    return object && m_linkedObjects.contains(const_cast<QVLinkingObject *>(object));
}

void QVAction::removeAllLinkedObject()
{
    // Each user unlinks itself while we walk, so walk a snapshot.
    const QList<QVLinkingObject *> users = m_linkedObjects;
    const QList<QVAuxObject *> self {this};
    for (QVLinkingObject *user : users)
        user->removeAuxObjects(self);
}

void QVAction::willDelete()
{
    // The window ends with the action, new or not: its OK would write into an action that is
    // gone. The editor's store takes the action out first, so a new one's Cancel deletes nothing.
    if (const auto controller = editor())
        controller->abortEditing();
    removeAllLinkedObject();
}

bool QVAction::isValid() const
{
    return true;
}

QString QVAction::notValidString() const
{
    return QString();
}

void QVAction::displayNotValid() const
{
    host()->runAlertPanel(frameworkString(QStringLiteral("RaccourciInvalide"), QStringLiteral("%1")).arg(m_name),
        notValidString(), frameworkString(QStringLiteral("OK"), QStringLiteral("OK")));
}

bool QVAction::isEqualActionOfClassWithParams(const QString &name, const QVariantMap &params) const
{
    if (name != className())
        return false;
    // This is the ordinary map comparison, not sameValue(): parameters that differ just in 1
    // against true count as equal. A class that gives no parameters matches nothing.
    const auto data = dataValue();
    return data && *data == params;
}

QString QVAction::description() const
{
    return QStringLiteral("%1 (%2) { Name:'%3' - ID = %4, isNew = %5 }")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(m_name)
        .arg(m_id)
        .arg(m_isNew ? 1 : 0);
}

// ---- Editing ----

bool QVAction::edit()
{
    // False tells the caller that no editor is attached and nothing was brought to the front.
    const auto controller = editor();
    if (!controller)
        return false;
    if (debugOn())
        qCInfo(lcQVAction, " QVAction - edit - %s", qPrintable(m_name));
    controller->makeFront();
    return true;
}

void QVAction::editInEditor(const std::shared_ptr<QVActionEditorController> &editor)
{
    // Stored before the window is displayed, so code that runs during displayWithAction() already
    // finds it through editor(). shared_from_this() requires that a shared pointer owns the
    // action.
    editing().editor = editor;
    if (editor)
        editor->displayWithAction(shared_from_this());
}

void QVAction::closeEditor()
{
    if (const auto controller = editor())
        controller->abortEditing();
}

// Drops the reference without telling the controller, whereas closeEditor() asks it to abort and
// leaves the reference as it is.
void QVAction::releaseEditor()
{
    if (m_editing)
        m_editing->editor.reset();
}

void QVAction::willEditInEditorWithAccessoryView(QVActionEditorController *, QWidget *)
{
    // Made at the first edit and reused at later ones; releaseEditor() does not discard it.
    auto &undoManager = editing().undoManager;
    if (!undoManager)
        undoManager = std::make_unique<qova::UndoManager>();
}

bool QVAction::willValidateEditing()
{
    // The edited parameters may call for another icon, so the next imageValue() has to make it
    // afresh. An override that skips this base call keeps showing the old one.
    m_image = QImage();
    return true;
}

void QVAction::abortEditing()
{
}

std::optional<QVariantMap> QVAction::editedDataValue() const
{
    if (!m_hasPrivateData)
        return std::nullopt;
    return m_privateData;
}

QVariantMap QVAction::editedDictValue() const
{
    // Works on a copy and leaves m_dict alone, so edits that are later cancelled leave no trace.
    // Unlike dictValue(), it does not recompute "actionnotused".
    QVariantMap dict = fullDictionary();
    // The edited parameters come first, then those that dataValue() holds. With neither,
    // "actiondata" remains as fullDictionary() gave it.
    if (const auto data = editedDataValue())
        dict.insert(kActionData, *data);
    else if (const auto held = (m_held & HeldData) ? dataValue() : std::nullopt)
        dict.insert(kActionData, *held);
    return dict;
}

void QVAction::setPossibleNameValue(const QString &name)
{
    if (const auto controller = editor())
        controller->setPossibleActionName(name);
}

void QVAction::setPossibleImageValue(const QImage &image)
{
    if (const auto controller = editor())
        controller->setPossibleActionImage(image);
}

void QVAction::setPossibleDescriptionValue(const QString &description)
{
    if (const auto controller = editor())
        controller->setPossibleActionDescription(description);
}

std::optional<QString> QVAction::possibleNameValue() const
{
    // nullopt here means that no editor is attached.
    const auto controller = editor();
    if (!controller)
        return std::nullopt;
    return controller->possibleActionName();
}

bool QVAction::editorWantKeyEvent()
{
    const auto controller = editor();
    // Asks the attached controller, while wantKeyEvent() is the action's own answer, false in the
    // base. Without a controller the answer is false as well.
    return controller && controller->wantKeyEvent();
}

void QVAction::editorKeyEvent(QKeyEvent *event)
{
    if (const auto controller = editor())
        controller->keyEvent(event);
}

bool QVAction::wantKeyEvent() const
{
    return false;
}

void QVAction::keyEvent(QKeyEvent *)
{
}

bool QVAction::canTest() const
{
    return true;
}

void QVAction::test()
{
    if (!canTest())
        return;
    const auto services = host();
    // The test runs in another process, so that one must be up before anything is posted.
    // Otherwise the user gets an alert and the test ends here.
    if (!services->isProcessLaunchedWithPathName(QStringLiteral("Qova"))) {
        services->runAlertPanel(frameworkString(QStringLiteral("PasTesterAction")),
            frameworkString(QStringLiteral("QovaPasEnCours")),
            frameworkString(QStringLiteral("OK"), QStringLiteral("OK")));
        return;
    }
    // With an editor attached the dictionary carries the edits not yet committed, so they can be
    // tried without being saved.
    const QVariantMap dict = editor() ? editedDictValue() : dictValue();
    if (debugOn())
        qCInfo(lcQVAction, " QVAction - test - %s", qPrintable(QVariant(dict).toString()));
    qova::DistributedNotificationCenter::defaultCenter().post(QStringLiteral("QVEditorNotification"),
        {{QStringLiteral("action"), QStringLiteral("runaction")}, {QStringLiteral("param0"), dict}});
}

bool QVAction::canDeleteWithMessage(bool ask)
{
    const int users = m_linkedObjects.size();
    // Without ask, a used action is refused silently. An unused one may go in either case, with no
    // alert.
    if (!ask || users == 0)
        return users == 0;
    const int answer = host()->runAlertPanel(
        frameworkString(QStringLiteral("ActionNameUtilise"), QStringLiteral("%1 (%2)")).arg(m_name).arg(users),
        frameworkString(QStringLiteral("ReellementSupprimerAction")),
        frameworkString(QStringLiteral("Supprimer"), QStringLiteral("Delete")),
        frameworkString(QStringLiteral("Annuler"), QStringLiteral("Cancel")));
    // The first button is the delete one, in the order passed above; another answer keeps the
    // action. With three links the title's %2 becomes 3.
    return answer == QVHostServices::AlertFirstButton;
}

void QVAction::showHelp() const
{
    host()->showHelpWithSubject(actionClass()->localizedString(QStringLiteral("HelpSubject")));
}

// ---- Engine side ----

void QVAction::runActionFromObjectInThread(const std::shared_ptr<QVActionRunner> &runner)
{
    // Without a runner there is nobody to report to, so the action is not run at all.
    if (!runner)
        return;
    // Keeps the action alive for the whole run and serves as the argument of the report.
    const auto self = shared_from_this();
    std::optional<QString> error;
    // An exception that leaves a thread's function ends the whole process, so plug-in errors are
    // turned into error text here.
    try {
        error = runActionFromObject(*runner);
    } catch (const std::exception &e) {
        error = frameworkString(QStringLiteral("ActionException"), QStringLiteral("The action failed: %1"))
                    .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        error = frameworkString(QStringLiteral("ActionException"), QStringLiteral("The action failed: %1"))
                    .arg(QStringLiteral("unknown error"));
    }
    // The report stands outside the try block, so an exception thrown by the runner itself is not
    // caught and answered with a second report.
    if (error)
        runner->setErrorWhenRunning(*error, self);
    else
        runner->setActionTerminatesWithoutError(self);
}

std::optional<QString> QVAction::runActionFromObject(QVActionRunner &)
{
    return frameworkString(
        QStringLiteral("PluginManquantAction"), QStringLiteral("The plug-in of this action (%1) is not installed."))
        .arg(className());
}

double QVAction::runDelay() const
{
    return 0.0;
}

std::optional<QVAction::MenuItemSubmenu> QVAction::validateMenuItem()
{
    return std::nullopt;
}

bool QVAction::addToRecent() const
{
    return true;
}

void QVAction::runObject()
{
    // Returns at once while the detached thread holds its own share of the action. The lambda is
    // mutable so that self can really be moved: the thread then hands over its share instead of
    // dropping what may be the last one itself.
    std::thread([self = shared_from_this()]() mutable {
        self->runActionFromObjectInThread(std::make_shared<DetachedRunner>());
        qova::releaseOnMainThread(std::move(self));
    }).detach();
}

// ---- Class-wide ----

quint32 QVAction::nextActionID()
{
    // fetch_add returns the value from before the increment: at 41 the caller gets 41 and the next
    // one 42. Being atomic, it does not give two threads the same number.
    return s_nextActionID.fetch_add(1);
}

quint32 QVAction::currentActionID()
{
    // Reads the number that the next nextActionID() will hand out, without taking it.
    return s_nextActionID.load();
}

void QVAction::setNextActionID(quint32 id)
{
    // A plain overwrite: a number at or below IDs already in use would make nextActionID() give
    // those out again.
    s_nextActionID.store(id);
}

bool QVAction::suggestNameNew()
{
    return s_suggestNameNew.load();
}

void QVAction::setSuggestNameNew(bool on)
{
    s_suggestNameNew.store(on);
}

bool QVAction::suggestNameModified()
{
    return s_suggestNameModified.load();
}

void QVAction::setSuggestNameModified(bool on)
{
    s_suggestNameModified.store(on);
}

QString QVAction::newNameValue()
{
    return frameworkString(QStringLiteral("NewName"), QStringLiteral("Action %1"));
}

QString QVAction::typeName()
{
    // Looked up once and then kept, so a language change in the running process does not alter it.
    static const QString name = frameworkString(QStringLiteral("CommandName"), QStringLiteral("Action"));
    return name;
}

QImage QVAction::defaultIcon()
{
    return frameworkImages().defaultIcon;
}

QImage QVAction::unknownIconWithSize(int size)
{
    return scaledTo(frameworkImages().unknownIcon, size);
}

QImage QVAction::imageInBundle(const qova::Bundle &bundle, const QString &fileName)
{
    const QFileInfo info(fileName);
    // "icon.big.tiff" splits at the last dot into "icon.big" and "tiff". A name without a suffix
    // goes to imageNamed() instead.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? bundle.imageNamed(fileName) : bundle.imageForResource(info.completeBaseName(), suffix);
}

QImage QVAction::imageForFamilyIDWithSize(int family, int size)
{
    const auto &images = frameworkImages();
    // The range tests must stand before the array access: family 999 would otherwise index at -1.
    if (family < kFirstFamily || family > kLastFamily || images.families[family - kFirstFamily].isNull()) {
        qCWarning(lcQVAction, "Error misisng QVAction.framework icon family%d.tiff", family);
        return {};
    }
    return scaledTo(images.families[family - kFirstFamily], size);
}

std::shared_ptr<qova::Bundle> QVAction::frameworkBundle()
{
    // The framework's resources lie beside the shared library, in the bundle <Frameworks>/QVAction.framework.
    static const std::shared_ptr<qova::Bundle> bundle = [] {
        Dl_info info {};
        QString folder;
        // dladdr() tells which loaded library contains this very function, so the folder found is
        // the library's and not the executable's. canonicalPath() resolves symbolic links, so a
        // linked library leads to its real folder.
        if (dladdr(reinterpret_cast<void *>(&QVAction::frameworkBundle), &info) && info.dli_fname)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
        if (folder.isEmpty())
            qCWarning(lcQVAction, "QVAction frameworkBundle: cannot tell where the framework lies");
        return qova::Bundle::bundleWithPath(folder + QStringLiteral("/QVAction.framework"));
    }();
    return bundle;
}

QString QVAction::frameworkString(const QString &key, const QString &defaultValue)
{
    return frameworkBundle()->localizedString(key, defaultValue);
}

bool QVAction::debugOn()
{
    return host()->debugSwitch(QStringLiteral("QVActionDebug"));
}
