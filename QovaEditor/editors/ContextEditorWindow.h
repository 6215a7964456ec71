#pragma once

#include "QVEEditingFrame.h"
#include "QVETableCommands.h"

#include <QVEHooks.h>

#include <QVariantMap>

#include <memory>

class ApplicationMenuButton;
class ContextRulesList;
class QLabel;
class QVECustomImageView;
class QToolButton;
class StripedTableView;

/// The editing window of one context: its name, icon, the application an application context
/// watches, and its ordered rules (all hot keys off, or one combination off, while the context is
/// active). Every change is undoable except switching a rule and editing its key; OK writes back.
///
/// A context equal to another stored one (same type and application) is replaced by it without a
/// question only while it is a new context with no rules and the name it was given; otherwise the
/// user is asked, so rules and a name typed here are never dropped unseen.
class ContextEditorWindow : public QVEEditingFrame, public QVEContextEditor, public TableCommandTarget
{
    Q_OBJECT

public:
    static std::shared_ptr<ContextEditorWindow> newEditor() { return QVEEditingFrame::create<ContextEditorWindow>(); }
    ~ContextEditorWindow() override;

    // QVEContextEditor
    void displayWithContext(const std::shared_ptr<QVContext> &context) override;
    void abortEditing() override;
    void makeFront() override;

    // QVEEditingFrame
    void stopEditing() override;

    // TableCommandTarget (the rules table)
    bool isEnabled(TableCommand command, QAbstractItemView *table) override;
    void perform(TableCommand command, QAbstractItemView *table) override;
    QMenu *contextMenu(QContextMenuEvent *event, QAbstractItemView *table) override;
    qova::UndoManager *undoManager(QAbstractItemView *table) override;

    // ---- Name and application ----
    /// A running or recent application chosen (its executable); with Ctrl held the name stays.
    void modifyApplicationFromMenu(const QString &path);
    /// "Other…": the chooser; the same application again changes nothing.
    void modifyApplication();
    void setNameApplication(const QString &name, const QString &application, bool isUndo, const QString &undoString);

    // ---- Rules ----
    /// A new rule of the type after the selection, then its panel; Cancel takes it out again.
    void newRuleForType(int type);
    void editRuleAtIndex(int row, bool isNew);
    void editSelectedRule();
    void deleteSelectedRules();
    void cutSelectedRules();
    void copySelectedRules();
    void pasteRules();
    void duplicateSelectedRules();

    std::shared_ptr<QVContext> context() const { return m_context; }
    ContextRulesList *rules() const { return m_rules; }
    StripedTableView *rulesTable() const { return m_table; }
    ApplicationMenuButton *applicationButton() const { return m_appButton; }
    QString application() const { return m_lastApplication; }
    QVECustomImageView *iconView() const { return m_icon; }
    QToolButton *addRuleButton() const { return m_addButton; }
    QToolButton *deleteRulesButton() const { return m_deleteButton; }

private:
    friend class QVEEditingFrame;
    ContextEditorWindow();
    void tableClicked(const QModelIndex &index);
    void updateButtons();
    int insertionRow() const;
    void addRulesAfterSelection(const QVariantList &rules, const QString &titleKey, const QString &titleOneFallback,
        const QString &titleFallback);
    void closeWindow();

    std::shared_ptr<QVContext> m_context;
    QVariantMap m_params;
    QString m_lastApplication;
    QVECustomImageView *m_icon = nullptr;
    QLabel *m_description = nullptr;
    QWidget *m_appRow = nullptr;
    ApplicationMenuButton *m_appButton = nullptr;
    StripedTableView *m_table = nullptr;
    ContextRulesList *m_rules = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
};
