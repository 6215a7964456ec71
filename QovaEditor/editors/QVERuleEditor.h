#pragma once

#include "HotKeyHold.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KeyField;
class QDialog;
class QLabel;

namespace qova {
class UndoManager;
}

/// The rules of contexts: new rule dictionaries, their one-line labels, and the two modal
/// panels that edit a rule: one that only shows an all-keys rule (the hot keys stay on while it
/// is open) and one that records the key combination of a one-key rule (the hot keys are off
/// while it is open, so the combination fires nothing). A one-key rule records exactly the value
/// a hot-key launcher records for the same keys.
///
/// The panels run through QVEModalPanel, like the run and result panels (tests work them there).
///
/// Rule dictionary: {"ruletype": 0 all hot keys off, 1 one key combination off, "ruleactive",
/// "ruleparams": {} or {"ruleexcludekeycode": key code value}}.
class QVERuleEditor : public QObject
{
    Q_OBJECT

public:
    enum RuleType : int { AllKeys = 0, OneKey = 1 };

    static QVERuleEditor &sharedEditor();
    static QVariantMap newRuleDataForType(int type);
    static QString labelOfRule(const QVariantMap &rule);

    /// The rule as edited, nullopt when the panel was cancelled (or the type has no panel).
    std::optional<QVariantMap> editRuleParameters(const QVariantMap &rule, const QString &title);

    /// The panel being run, null between runs.
    QDialog *currentPanel() const { return m_current; }
    KeyField *keyField() const { return m_keyField; }
    int lastKeycode() const { return m_lastKeycode; }
    qova::UndoManager *undoManager() const { return m_undo.get(); }
    bool holdsHotKeys() const { return m_hold.isTaken(); }

    void setOneKeyKeycode(int keycode, bool isUndo, const QString &undoString);

private:
    QVERuleEditor();
    ~QVERuleEditor() override;
    int runPanel(QDialog &panel);
    void stopPanel(QDialog &panel);

    std::unique_ptr<qova::UndoManager> m_undo;
    QDialog *m_current = nullptr;
    KeyField *m_keyField = nullptr;
    int m_lastKeycode = 0;
    HotKeyHold m_hold;
};
