#pragma once

#include "QVActionExport.h"
#include "QVAuxObject.h"
#include "QVHostServices.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QWidget;
class QVActionClass;
class QVActionEditorController;
class QVActionRunner;

namespace qova {
class Bundle;
class UndoManager;
} // namespace qova

/// One stored action, and the base class of every action family's class.
///
/// An action wraps its action dictionary ("actionclass", "actionname", "actionID",
/// "actiondata", "actioneditorrect", "actionnotused"). The family's class (a plug-in's principal
/// class) reads its parameters from "actiondata" and gives them back in dataValue(). An action
/// whose class is not loaded is a QVAction itself, a placeholder that keeps "actiondata" as it
/// was read and writes it back unchanged.
///
/// Actions are made by actionWithDictionaryInEditor() / actionWithDictionaryInLauncher() and
/// live in shared pointers: a thread that runs an action keeps it alive.
class QVACTION_EXPORT QVAction : public QVAuxObject, public std::enable_shared_from_this<QVAction>
{
public:
    QVAction();
    ~QVAction() override;
    QVAction(const QVAction &) = delete;
    QVAction &operator=(const QVAction &) = delete;

    /// Where an action is made: the editor edits it, the engine runs it.
    enum class Host { Editor, Engine };

    /// Makes the action of the dictionary's "actionclass". A class that is not registered (or is
    /// not an action class) gives a placeholder QVAction and sets classMissing. Null only when
    /// the dictionary cannot be an action (the editor's initialiser refused it).
    static std::shared_ptr<QVAction> actionWithDictionary(
        const QVariantMap &dictionary, Host host, bool *classMissing = nullptr);
    static std::shared_ptr<QVAction> actionWithDictionaryInEditor(
        const QVariantMap &dictionary, bool *classMissing = nullptr)
    {
        return actionWithDictionary(dictionary, Host::Editor, classMissing);
    }
    static std::shared_ptr<QVAction> actionWithDictionaryInLauncher(
        const QVariantMap &dictionary, bool *classMissing = nullptr)
    {
        return actionWithDictionary(dictionary, Host::Engine, classMissing);
    }

    // ---- Initialisation (plug-ins call the base first, then read "actiondata") ----
    virtual bool initWithDictionaryInEditor(const QVariantMap &dictionary);
    /// Never fails: the engine accepts any action dictionary.
    virtual void initWithDictionaryInLauncher(const QVariantMap &dictionary);

    /// The class this action was made by (the placeholder's is QVAction's).
    std::shared_ptr<const QVActionClass> actionClass() const;
    /// The class name the dictionary names ("actionclass"), also for a placeholder.
    QString className() const;
    /// Whether this is a placeholder for an action whose plug-in is not loaded.
    bool isPlaceholder() const;

    // ---- Dictionary and identity ----
    /// The stored dictionary with "actiondata" = dataValue() and "actionnotused" = !isUsed().
    QVariantMap dictValue() override;
    /// The family's parameters. The placeholder gives the kept "actiondata"; a family class
    /// must override it (a class that does not answers nullopt and its stored "actiondata"
    /// is kept as read).
    virtual std::optional<QVariantMap> dataValue() const;
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    QString nameValue() const override;
    void setNameValue(const QString &name);
    /// Called after each setter of any action (the editor's actions store tells its lists);
    /// none by default. Main thread only.
    using ChangeHandler = std::function<void(const QVAction &)>;
    static void setChangeHandler(ChangeHandler handler);
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }
    QRectF editorRect() const { return m_editorRect; }
    void setEditorRect(const QRectF &rect);

    // ---- Family and model ----
    virtual int modelID() const;
    int familyID() const;
    /// familyID * 1000 + modelID: the kind of action across families (the lists sort by it).
    int familyValue() const;
    int typeValue() const { return familyValue(); }
    QString typeNameValue() const override;
    QString descriptionValue() const override;
    /// The host's "ActionLinkName" format applied to the name.
    QString linkNameValue() const;

    // ---- Images ----
    /// The 32-point icon, made on first request and kept until editing is validated.
    QImage imageValue();
    /// The icon at size x size; the base gives the framework's default icon.
    QImage imageValueWithSize(int size) const override;
    QImage familyImageValue() const;
    QImage typeImageValue();

    // ---- Users of the action ----
    QList<QVLinkingObject *> linkedObjects() const { return m_linkedObjects; }
    void addLinkedObject(QVLinkingObject *object);
    void removeLinkedObject(QVLinkingObject *object);
    bool isLinkedToObject(const QVLinkingObject *object) const override;
    bool isUsed() const { return !m_linkedObjects.isEmpty(); }
    /// Asks every user, once and in order, to drop its references to this action.
    void removeAllLinkedObject();
    /// Called by the store before the action is deleted.
    void willDelete();

    // ---- Validity ----
    virtual bool isValid() const;
    virtual QString notValidString() const;
    void displayNotValid() const;
    /// The receiver is of the class named className and its parameters equal params.
    bool isEqualActionOfClassWithParams(const QString &className, const QVariantMap &params) const;
    QString description() const;

    // ---- Editing (the editor's action window) ----
    bool edit();
    void editInEditor(const std::shared_ptr<QVActionEditorController> &editor);
    void closeEditor();
    void releaseEditor();
    std::shared_ptr<QVActionEditorController> editor() const;
    virtual void willEditInEditorWithAccessoryView(QVActionEditorController *editor, QWidget *accessoryView);
    virtual bool willValidateEditing();
    virtual void abortEditing();
    /// The parameters as the editing controls show them now, not committed.
    virtual std::optional<QVariantMap> editedDataValue() const;
    QVariantMap editedDictValue() const;
    void setPossibleNameValue(const QString &name);
    void setPossibleImageValue(const QImage &image);
    void setPossibleDescriptionValue(const QString &description);
    std::optional<QString> possibleNameValue() const;
    bool editorWantKeyEvent();
    void editorKeyEvent(QKeyEvent *event);
    virtual bool wantKeyEvent() const;
    virtual void keyEvent(QKeyEvent *event);
    /// The action's undo manager, made at the first edit; null before.
    qova::UndoManager *undoManager() const;
    virtual bool canTest() const;
    /// Asks the engine to run the action (the edited parameters while its window is open).
    void test();
    void testEditedObject() { test(); }
    /// Whether the action may be deleted; with ask, a used action asks the user first.
    bool canDeleteWithMessage(bool ask);
    void showHelp() const;

    // ---- Engine side ----
    /// The body of the thread a run detaches: does the work and ends with exactly one report
    /// to the runner, success or error text. Exceptions count as errors.
    void runActionFromObjectInThread(const std::shared_ptr<QVActionRunner> &runner);
    /// Seconds the runner waits for the action; 0 = the reference's "resultdelay".
    virtual double runDelay() const;
    /// As a shortcut's first action: whether the run records the shortcut as last run.
    virtual bool addToRecent() const;
    /// Runs the action alone on a thread of its own (menu items, palette buttons); errors are
    /// logged.
    void runObject();

    // ---- Class-wide operations ----
    static quint32 nextActionID();
    static quint32 currentActionID();
    static void setNextActionID(quint32 id);
    static bool suggestNameNew();
    static void setSuggestNameNew(bool on);
    static bool suggestNameModified();
    static void setSuggestNameModified(bool on);
    /// The framework's "NewName" format; "%1" takes the ID.
    static QString newNameValue();
    /// The framework's "CommandName": the kind name of actions.
    static QString typeName();
    static QImage defaultIcon();
    static QImage unknownIconWithSize(int size);
    static QImage imageInBundle(const qova::Bundle &bundle, const QString &fileName);
    /// The 16-point images of the families 1000 to 1020; null (and a log line) for any other.
    static QImage imageForFamilyIDWithSize(int family, int size);
    static int objectIndex() { return 1; }
    /// The framework's own resources.
    static std::shared_ptr<qova::Bundle> frameworkBundle();
    static QString frameworkString(const QString &key, const QString &defaultValue = {});

    // Operations handed on to the host (see QVHostServices).
    static std::shared_ptr<QVHostServices> host() { return QVHostServices::current(); }
    static bool canRunAsAdmin() { return host()->canRunAsAdmin(); }
    static bool startRunAsAdmin() { return host()->startRunAsAdmin(); }
    static void stopRunAsAdmin() { host()->stopRunAsAdmin(); }
    static int systemVersion() { return host()->systemVersion(); }
    static void restoreModifierState() { host()->restoreModifierState(); }
    static void resetModifierState() { host()->resetModifierState(); }

protected:
    /// The work of one run: nullopt on success, else the error text. The base (a placeholder or
    /// a class without engine half) answers that its plug-in is missing.
    virtual std::optional<QString> runActionFromObject(QVActionRunner &runner);
    /// The dictionary as stored, with this action's edits. In the engine (an action made by
    /// actionWithDictionaryInLauncher) only the keys that no field of the action holds are kept
    /// here: a family reads its parameters in its initialiser and gives them in dataValue().
    const QVariantMap &storedDictionary() const { return m_dict; }
    /// Whether the debug switch of the framework is on.
    static bool debugOn();
    /// A family's initialiser tells that dataValue() gives "actiondata" exactly as it was read
    /// (a dictionary): the engine then keeps no copy of it without asking dataValue() to compare.
    void setDataValueIsActionDataAsRead() { m_dataAsRead = true; }

private:
    void changed() const;
    void initCommon(const QVariantMap &dictionary);
    /// Engine side, once the family has read the dictionary: keeps in m_dict only what no field
    /// gives back exactly (see storedDictionary()).
    void keepOnlyWhatNoFieldHolds(const QVariantMap &dictionary);
    /// m_dict with the keys that fields hold put back.
    QVariantMap fullDictionary() const;

    // The keys of the stored dictionary that fields hold instead of m_dict (engine side).
    enum HeldKey : quint8 {
        HeldClass = 0x01,
        HeldName = 0x02,
        HeldID = 0x04,
        HeldEditorRect = 0x08,
        HeldData = 0x10,
        HeldNotUsed = 0x20,
    };

    // What only editing uses, made at the first need: the engine keeps thousands of actions
    // that are never edited.
    struct Editing;
    Editing &editing();

    QVariantMap m_dict;
    QString m_name;
    quint32 m_id = 0;
    // The type "actionID" was stored with, while HeldID.
    quint8 m_idType = 0;
    quint8 m_held = 0;
    bool m_notUsed : 1 = false;
    bool m_isNew : 1 = false;
    // The placeholder's parameters are m_privateData.
    bool m_hasPrivateData : 1 = false;
    bool m_dataAsRead : 1 = false;
    QImage m_image;
    QVariantMap m_privateData;
    QList<QVLinkingObject *> m_linkedObjects;
    QRectF m_editorRect;
    std::shared_ptr<const QVActionClass> m_class;
    std::unique_ptr<Editing> m_editing;
};
