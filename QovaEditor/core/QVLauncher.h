#pragma once

#include "QVAuxObject.h"
#include "QVEMainObject.h"
#include "QVEStore.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class QKeyEvent;
class QVELauncherEditor;

namespace qova {
class UndoManager;
}

/// The editor's model of one launcher: a trigger of one of eight types (hot key or two-key
/// sequence, date, application event, system event, context event, USB button or wheel,
/// calendar change, network change).
///
/// Launcher dictionary: "launcherID" (quint32), "launchertype" (0 to 7), "launcherparams" (the
/// type's parameters) and "launchereditorrect". Keys the editor does not know are kept as read.
///
/// Main thread only.
class QVLauncher : public QVAuxObject, public QVEStoreMembership, public std::enable_shared_from_this<QVLauncher>
{
public:
    enum Type : int {
        HotKey = 0,
        Date = 1,
        Application = 2,
        System = 3,
        Context = 4,
        USBDevice = 5,
        CalendarChange = 6,
        NetworkChange = 7,
    };

    static std::shared_ptr<QVLauncher> launcherWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVLauncher() override;
    QVLauncher(const QVLauncher &) = delete;
    QVLauncher &operator=(const QVLauncher &) = delete;

    // ---- Class ----
    static int objectIndex() { return 2; }
    static quint32 nextLauncherID();
    static quint32 currentLauncherID();
    static void setNextLauncherID(quint32 id);
    /// {"cutlauncherID": the launcher's ID, "cutlauncheractive": true}.
    static QVariantMap newLauncherRefDictWithLauncherDict(const QVariantMap &launcher);
    static QString descriptionForLauncherType(int type);
    static QString typeName();
    /// The display name of a launcher dictionary.
    static QString nameOfLauncherWithDict(const QVariantMap &launcher);
    /// A new launcher of the type, taking the next ID.
    static QVariantMap newDataForType(int type);
    /// A copy with the next ID and the zero editor frame.
    static QVariantMap newDataWithDict(const QVariantMap &launcher);
    /// The variants of the type the new-launcher menu offers (ID 0).
    static QVariantList datasForType(int type);

    // ---- Fields ----
    QVariantMap dictValue() override { return m_dict; }
    QVariantMap dictValue() const { return m_dict; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    int launcherType() const { return m_type; }
    int typeValue() const { return m_type; }
    QString nameValue() const override { return m_name; }
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const override;
    QVariantMap paramsDict() const { return m_params; }
    QString typeNameValue() const override { return typeName(); }
    QString descriptionValue() const override { return descriptionForLauncherType(m_type); }
    QRectF editorRect() const { return m_editorRect; }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }
    bool isValid() const { return m_isValid; }
    void setIsValid(bool valid) { m_isValid = valid; }
    /// "launcherkeycode", 0 when absent.
    int keycodeKeyEvent() const;
    /// "launcherkeysecondcode", -1 when absent.
    int secondKeycodeKeyEvent() const;
    /// System and context events have no editing window.
    bool canEdit() const { return m_type != System && m_type != Context; }

    /// Stores the parameters and names the launcher again; the type stays.
    void setParamsDict(const QVariantMap &params);
    void setEditorRect(const QRectF &rect);

    // ---- Equality ----
    /// Equal to a launcher of that type and those parameters (names, IDs and frames take no
    /// part; calendar and network launchers are never equal).
    bool isEqualLauncherType(int type, const QVariantMap &params) const;
    /// Equal and with the very same parameters (repeat, delays, USB settings): an import
    /// reuses only such a launcher.
    bool isSameLauncherAs(const QVariantMap &dictionary) const;

    // ---- Users ----
    const QVELinkedObjects &linkedObjects() const { return m_linked; }
    void addLinkedObject(QVLinkingObject *object) { m_linked.add(object); }
    void removeLinkedObject(QVLinkingObject *object) { m_linked.remove(object); }
    bool isLinkedToObject(const QVLinkingObject *object) const override { return m_linked.contains(object); }
    bool isUsed() const { return !m_linked.isEmpty(); }
    void removeAllLinkedObject();
    /// Without message: only when unused. With message: a used launcher after the user confirms.
    bool canDeleteWithMessage(bool ask);
    void willDelete();

    // ---- Editing ----
    qova::UndoManager *undoManager();
    bool edit();
    void editInEditor(const std::shared_ptr<QVELauncherEditor> &editor);
    void closeEditor();
    void releaseEditor();
    std::shared_ptr<QVELauncherEditor> editor() const { return m_editor; }
    bool editorWantKeyEvent();
    void editorKeyEvent(QKeyEvent *event);
    void HIDEvent(int value, const QVariantMap &element, const QVariantMap &device);
    void windowDidBecomeKey();
    void windowDidResignKey();

private:
    /// Tells the lists, when the launcher is in its store.
    void changed() const;
    QVLauncher() = default;
    void read(const QVariantMap &dictionary);

    QVariantMap m_dict;
    int m_type = 0;
    quint32 m_id = 0;
    QString m_name;
    QImage m_image;
    QVariantMap m_params;
    QRectF m_editorRect;
    QVELinkedObjects m_linked;
    bool m_isNew = false;
    std::shared_ptr<QVELauncherEditor> m_editor;
    std::unique_ptr<qova::UndoManager> m_undoManager;
    bool m_isValid = true;
};
