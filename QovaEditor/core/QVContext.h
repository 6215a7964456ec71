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
class QVEContextEditor;

namespace qova {
class UndoManager;
}

/// The editor's model of one context: when the shortcuts, menus and palettes that name it are
/// active (always, or while an application is frontmost, not frontmost, running, not running),
/// with its rules that switch hot keys off.
///
/// Context dictionary: "contextID" (quint32), "contextname", "contexttype" (0 to 4),
/// "contextparams" ({} or {"contextactivatedapplication": name}), "contextrules" (rule
/// dictionaries {"ruletype", "ruleactive", "ruleparams"}), "contexteditorrect" and, optionally,
/// "contexticon" (TIFF data). Keys the editor does not know are kept as read.
///
/// Main thread only.
class QVContext : public QVAuxObject, public QVEStoreMembership, public std::enable_shared_from_this<QVContext>
{
public:
    enum Type : int { Universal = 0, AppFrontmost = 1, AppNotFrontmost = 2, AppRunning = 3, AppNotRunning = 4 };

    static std::shared_ptr<QVContext> contextWithDictionaryInEditor(const QVariantMap &dictionary);
    ~QVContext() override;
    QVContext(const QVContext &) = delete;
    QVContext &operator=(const QVContext &) = delete;

    // ---- Class ----
    static int objectIndex() { return 3; }
    static quint32 nextContextID();
    static quint32 currentContextID();
    static void setNextContextID(quint32 id);
    static QString newNameValueForType(int type);
    /// {"cutcontextID": the context's ID, "cutcontextactive": true}.
    static QVariantMap newContextRefDictWithContextDict(const QVariantMap &context);
    static QString descriptionForContextType(int type);
    static QString typeName();
    /// A new context dictionary of the type, taking the next ID.
    static QVariantMap newDataForType(int type);

    // ---- Fields ----
    QVariantMap dictValue() override { return m_dict; }
    QVariantMap dictValue() const { return m_dict; }
    quint32 IDValue() const override { return m_id; }
    bool IDIsEqual(quint32 id) const { return m_id == id; }
    int contextType() const { return m_type; }
    int typeValue() const { return m_type; }
    QString nameValue() const override { return m_name; }
    QImage imageValue() const { return m_image; }
    QImage imageValueWithSize(int size) const override;
    QVariantMap paramsDict() const { return m_params; }
    QVariantList rulesDictArray() const { return m_rules; }
    int rulesValue() const { return int(m_rules.size()); }
    QString typeNameValue() const override { return typeName(); }
    QString descriptionValue() const override { return descriptionForContextType(m_type); }
    QRectF editorRect() const { return m_editorRect; }
    bool isNew() const { return m_isNew; }
    void setIsNew(bool isNew) { m_isNew = isNew; }

    void setNameValue(const QString &name);
    void setParamsDict(const QVariantMap &params);
    void setRulesDictArray(const QVariantList &rules);
    void setImageValue(const QImage &image);
    void setEditorRect(const QRectF &rect);

    // ---- Equality ----
    /// Same type and, for types 1 to 4, the same parameters; all universal contexts are equal.
    /// Names, rules, icons and IDs take no part.
    bool isEqualContextType(int type, const QVariantMap &params) const;
    /// Equal and with the same rules: an import reuses only such a context.
    bool isSameContextAs(const QVariantMap &dictionary) const;

    // ---- Users ----
    const QVELinkedObjects &linkedObjects() const { return m_linked; }
    void addLinkedObject(QVLinkingObject *object) { m_linked.add(object); }
    void removeLinkedObject(QVLinkingObject *object) { m_linked.remove(object); }
    bool isLinkedToObject(const QVLinkingObject *object) const override { return m_linked.contains(object); }
    bool isUsed() const { return !m_linked.isEmpty(); }
    /// Asks each user, once, to drop its references to this context.
    void removeAllLinkedObject();
    /// Never for the universal context (alert); a used context after the user confirms.
    bool canDelete();
    void willDelete();

    // ---- Editing ----
    qova::UndoManager *undoManager();
    bool edit();
    void editInEditor(const std::shared_ptr<QVEContextEditor> &editor);
    void closeEditor();
    void releaseEditor();
    std::shared_ptr<QVEContextEditor> editor() const { return m_editor; }
    bool editorWantKeyEvent();
    void editorKeyEvent(QKeyEvent *event);

private:
    /// Tells the lists, when the context is in its store.
    void changed() const;
    QVContext() = default;
    void read(const QVariantMap &dictionary);

    QVariantMap m_dict;
    quint32 m_id = 0;
    QString m_name;
    int m_type = 0;
    QVariantMap m_params;
    QImage m_image;
    QVariantList m_rules;
    QRectF m_editorRect;
    QVELinkedObjects m_linked;
    bool m_isNew = false;
    std::shared_ptr<QVEContextEditor> m_editor;
    std::unique_ptr<qova::UndoManager> m_undoManager;
};
