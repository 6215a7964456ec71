#pragma once

#include "QVActionData.h"

#include <QVAction.h>
#include <QVActionClass.h>

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

/// The editor half of an action family: the stored action, its editing view in the action
/// editor's box, undoable changes with name suggestion, and commit or abort.
///
/// Data: the working dictionary is "actiondata" as read, so keys and value types the family
/// does not know survive load and save. The family reads its keys typed (readStoredValues(),
/// through QVActionData: a wrong type reads as empty and is logged) into the stored values;
/// while the view is shown the edited values hold what it shows. A commit writes into the
/// working dictionary only the values that differ from the stored ones (keeping the stored types
/// of the others). A model of category 0 shows no view, keeps its data and is accepted by OK.
///
/// View: made at each edit by makeView() in the action editor's box (555 px wide) and held
/// weakly (the window deletes it when it closes). Controls are bound to keys with bind*(): the
/// binding shows the edited value, guards (a changed value only, or every choice where the
/// family steps on a repeated choice), puts a clicked check box back before the setter sets it,
/// and calls modify().
///
/// Steps: modify() builds the name (the family's suggestion when the "changed" switch XOR Ctrl
/// says so, else the name the window proposes) and calls setValues(), which registers its
/// inverse (the previous values and proposed name) on the action's undo manager with the view
/// as target, titles the step unless undoing, shows the new values (selecting the text it puts
/// into a field unless the user typed it), passes a new model's description and the name to
/// the window. Commit and abort drop the view's steps.
class QVEditorAction : public QVAction
{
public:
    static constexpr const char *kAction = "Action";

    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override;
    std::optional<QVariantMap> dataValue() const override { return m_data; }
    int modelID() const override { return m_model; }
    void willEditInEditorWithAccessoryView(QVActionEditorController *editor, QWidget *accessoryView) override;
    std::optional<QVariantMap> editedDataValue() const override;
    bool willValidateEditing() override;
    void abortEditing() override;
    /// The model's image of the class (category 0: none).
    QImage imageValueWithSize(int size) const override;

    /// The category of the stored model (0: not handled by the family).
    int category() const { return categoryOfModel(m_model); }
    int categoryOfModel(int model) const;
    bool isEdited() const { return m_isEdited; }
    /// The view while it is shown; null otherwise.
    QWidget *view() const { return m_view; }
    /// A stored value (as committed); an edited value (what the view shows; the stored value
    /// when the view is not shown).
    QVariant stored(const QString &key) const { return m_stored.value(key); }
    QVariant edited(const QString &key) const;
    QVariantMap editedValues() const;
    int editedModel() const { return edited(QString::fromLatin1(kAction)).toInt(); }

    /// The setter of every parameter: the changed values, the proposed name, whether this is an
    /// undo or redo, and the step's title.
    void setValues(const QVariantMap &changes, const QString &name, bool isUndo, const QString &undoTitle);

protected:
    explicit QVEditorAction(const QLoggingCategory &category);

    /// The family's keys of the model's category, read typed from the data. "Action" is read by
    /// the base.
    virtual QVariantMap readStoredValues(const QVActionData &data, int model) const = 0;
    /// The edited values when the view is made (the stored ones by default; file forms put the
    /// best path here).
    virtual QVariantMap valuesToEdit() { return m_stored; }
    /// Builds the view for the edited values (category != 0). Controls get accessible names.
    virtual QWidget *makeView(QWidget *parent) = 0;
    /// Shows a changed value whose control is not bound; bound controls show themselves.
    virtual void showValue(const QString &key) { Q_UNUSED(key); }
    /// After the setter has shown its values (enabling, swapped parts).
    virtual void valuesShown(const QStringList &changedKeys) { Q_UNUSED(changedKeys); }
    /// The family's suggested name for these edited values; nullopt when the name follows no
    /// parameter (the proposed name is then kept).
    virtual std::optional<QString> suggestedName(const QVariantMap &editedValues) const
    {
        Q_UNUSED(editedValues);
        return std::nullopt;
    }
    /// The family's checks before a commit: tell the user (alert()) and answer false to keep
    /// the window open.
    virtual bool canValidate() { return true; }
    /// The values a commit writes (the edited values by default).
    virtual QVariantMap valuesToCommit() const { return editedValues(); }
    /// Called after a commit wrote the values (file forms store their reference here).
    virtual void committed(QVariantMap &workingData) { Q_UNUSED(workingData); }
    /// Whether this system's engine runs the family's actions; otherwise the view ends with a
    /// line that says so.
    virtual bool engineRunsActions() const { return false; }

    // ---- Bindings ----
    /// A text field: a step when editing ends with another text; the edited data reads the
    /// text as typed.
    void bindLineEdit(const QString &key, QLineEdit *field, const QString &undoKey, const QString &undoDefault);
    /// A check box: its undo title is undoKeyFormat with 1 (on) or 0 (off) in place of "%1".
    void bindCheckBox(const QString &key, QCheckBox *box, const QString &undoKeyFormat, const QString &undoDefaultOn,
        const QString &undoDefaultOff);
    /// A pop-up whose items carry their tags as item data (int); with everyChoice a repeated
    /// choice steps too.
    void bindPopUp(const QString &key, QComboBox *popUp, const QString &undoKey, const QString &undoDefault,
        bool everyChoice = false);
    /// A number field (seconds): a step when editing ends with another value.
    void bindNumber(const QString &key, QDoubleSpinBox *field, const QString &undoKey, const QString &undoDefault);
    void bindInteger(const QString &key, QSpinBox *field, const QString &undoKey, const QString &undoDefault);
    /// Selects the item whose tag is tag; an unknown tag selects nothing and is logged.
    void selectTag(QComboBox *popUp, int tag) const;

    /// A step from the view: nothing when the value equals the edited one (unless everyChoice),
    /// else the setter with the name chosen as the class says.
    void modify(const QString &key, const QVariant &value, const QString &undoTitle, bool everyChoice = false);
    void modifyValues(const QVariantMap &changes, const QString &undoTitle, bool everyChoice = false);
    /// The name modify() passes for these edited values.
    QString nameForStep(const QVariantMap &editedValues) const;

    /// A text of the family's string table; an undo title (the key's format with the argument).
    QString text(const QString &key, const QString &english) const;
    QString undoTitle(const QString &key, const QString &english, const QString &argument) const;
    /// An undo title that counts n things: the key's form ("%1" takes n), or for one the key with
    /// "One" added ("Copy Rule" beside "Copy %1 Rules").
    QString countedUndoTitle(
        const QString &key, qsizetype n, const QString &oneDefault, const QString &otherDefault) const;
    /// A modal alert of the family's texts with "OK".
    void alert(const QString &titleKey, const QString &titleDefault, const QString &messageKey,
        const QString &messageDefault, const QString &argument = {}) const;

    /// The working dictionary ("actiondata" as read, with what commits and best paths wrote).
    QVariantMap &workingData() { return m_data; }
    const QLoggingCategory &logCategory() const { return m_category; }

private:
    struct Binding
    {
        enum Kind { LineEdit, CheckBox, PopUp, Number, Integer } kind;
        QPointer<QWidget> control;
    };
    void showBound(const QString &key);
    void dropSteps();
    void endEditing();
    /// The text typed into a bound field now, over the edited values.
    QVariantMap withTypedText(QVariantMap values) const;
    QVariantMap changedFromStored(const QVariantMap &values) const;

    const QLoggingCategory &m_category;
    QVariantMap m_data;
    QVariantMap m_stored;
    QVariantMap m_edited;
    int m_model = 0;
    bool m_isEdited = false;
    bool m_userEditing = false;
    QPointer<QWidget> m_view;
    QHash<QString, Binding> m_bindings;
};
