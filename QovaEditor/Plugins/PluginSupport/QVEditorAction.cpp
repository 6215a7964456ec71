/*
 * Carries an action's values from its dictionary through an editing session and back. Reading
 * fills m_data and m_stored; opening the view makes a working copy, m_edited, and validation
 * writes only the differences into m_data. A control's signal passes through modify() and
 * modifyValues() to setValues(), which records the undo step, changes the working copy and
 * refreshes the controls; undo comes back through setValues() too. m_isEdited marks the session,
 * and signals or undo steps that arrive outside it change nothing.
 */
#include "QVEditorAction.h"

#include "QVClassImages.h"
#include "QVNameSuggestion.h"

#include <QVActionEditorController.h>
#include <UndoManager.h>
#include <VariantTypes.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const QString kActionKey = QStringLiteral("Action");

bool isNumber(const QVariant &v)
{
    return qova::isIntegerVariant(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        || v.typeId() == QMetaType::Bool;
}

// Values equal for the user: numbers and switches by value whatever their stored type.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // An integer 1, a double 1.0 and true are equal here; the string "1" and the number 1 are not,
    // since other types must match exactly.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    return a.typeId() == b.typeId() && a == b;
}

} // namespace

QVEditorAction::QVEditorAction(const QLoggingCategory &category)
    : m_category(category)
{
}

bool QVEditorAction::initWithDictionaryInEditor(const QVariantMap &dictionary)
{
    if (!QVAction::initWithDictionaryInEditor(dictionary))
        return false;
    const QVariant data = dictionary.value(QStringLiteral("actiondata"));
    // Data of another type is replaced by an empty map, so the action still loads. A missing entry
    // does the same without a warning.
    m_data = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    if (data.isValid() && data.typeId() != QMetaType::QVariantMap)
        qCWarning(m_category, "%s initWithDictionaryInEditor: action %u: \"actiondata\" is not a dictionary",
            qPrintable(className()), IDValue());
    QStringList problems;
    const QVActionData reader(m_data, &problems);
    m_model = int(reader.integer(kActionKey));
    // A model of category 0 is not passed to the family's reader; only its number is kept.
    m_stored = categoryOfModel(m_model) ? readStoredValues(reader, m_model) : QVariantMap();
    // Inserted after the family's values, so the model number wins over anything the reader put
    // under the same key.
    m_stored.insert(kActionKey, m_model);
    for (const QString &problem : std::as_const(problems))
        qCWarning(m_category, "%s initWithDictionaryInEditor: action %u: %s", qPrintable(className()), IDValue(),
            qPrintable(problem));
    return true;
}

int QVEditorAction::categoryOfModel(int model) const
{
    return actionClass()->categoryOfAction(model);
}

QVariant QVEditorAction::edited(const QString &key) const
{
    // Outside a session the stored values answer. A key neither map holds gives an invalid
    // QVariant.
    return m_isEdited ? m_edited.value(key) : m_stored.value(key);
}

QVariantMap QVEditorAction::editedValues() const
{
    return m_isEdited ? m_edited : m_stored;
}

void QVEditorAction::willEditInEditorWithAccessoryView(QVActionEditorController *editor, QWidget *accessoryView)
{
    QVAction::willEditInEditorWithAccessoryView(editor, accessoryView);
    // The bindings point at the controls of the previous view, so they go before that view is
    // deleted.
    m_bindings.clear();
    if (m_view)
        delete m_view.data();
    m_isEdited = false;
    // Without a category or a place for the view no session starts, and willValidateEditing() then
    // just passes to the base class.
    if (!category() || !accessoryView)
        return;
    m_edited = valuesToEdit();
    m_edited.insert(kActionKey, m_model);
    // Must be set before makeView(): the bind functions fill their controls through edited(),
    // which would otherwise answer with the stored values.
    m_isEdited = true;
    QWidget *view = makeView(accessoryView);
    if (!view) {
        m_isEdited = false;
        return;
    }
    if (!engineRunsActions()) {
        auto *note = new QLabel(text(QStringLiteral("MoteurNeJouePas"),
                                    QStringLiteral("The engine of this system does not run these actions: they are "
                                                   "kept and edited here only.")),
            view);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("EngineNote"));
        note->setAccessibleName(note->text());
        note->setStyleSheet(QStringLiteral("color: #805000;"));
        if (auto *box = qobject_cast<QBoxLayout *>(view->layout()))
            box->addWidget(note);
        else if (view->layout())
            view->layout()->addWidget(note);
    }
    // Set once the view is complete. While m_view is null, setValues() registers no undo step, so
    // building the view leaves none behind.
    m_view = view;
    // The first call names all the edited keys; later calls from setValues() name just those that
    // changed.
    valuesShown(m_edited.keys());
}

// A line edit hands over its text when its editing ends, so text still being typed is not yet in
// m_edited. This reads it straight from the field, for validation as well as for
// editedDataValue().
QVariantMap QVEditorAction::withTypedText(QVariantMap values) const
{
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        // Replaces values but adds none: a key that valuesToCommit() left out stays out.
        if (!it->control || !values.contains(it.key()))
            continue;
        if (it->kind == Binding::LineEdit)
            values.insert(it.key(), static_cast<QLineEdit *>(it->control.data())->text());
    }
    return values;
}

// Compares with m_data, not m_stored. A key the data lacks counts as changed, so a default that
// was never in the dictionary gets written, while a stored integer 5 edited to 5.0 is left out.
QVariantMap QVEditorAction::changedFromStored(const QVariantMap &values) const
{
    QVariantMap changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant before = m_data.value(it.key());
        if (!before.isValid() || !sameValue(before, it.value()))
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// Gives the data as validation would merge it, on a copy: m_data stays as it is, and neither
// canValidate() nor committed() is called. Keys without a change keep their stored value, and no
// key is removed.
std::optional<QVariantMap> QVEditorAction::editedDataValue() const
{
    QVariantMap data = m_data;
    if (!m_isEdited)
        return data;
    const QVariantMap changes = changedFromStored(withTypedText(valuesToCommit()));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

bool QVEditorAction::willValidateEditing()
{
    if (!m_isEdited)
        return QVAction::willValidateEditing();
    // A refusal comes before anything is written, so the session goes on with its edited values
    // and undo steps.
    if (!canValidate())
        return false;
    // Only what changed is written: what the data holds equal stays as read, its type too.
    const QVariantMap changes = changedFromStored(withTypedText(valuesToCommit()));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m_data.insert(it.key(), it.value());
    committed(m_data);
    QStringList problems;
    const QVActionData reader(m_data, &problems);
    // Model and values are read again from the merged data, as on loading, because edited()
    // answers from m_stored once the session has ended.
    m_model = int(reader.integer(kActionKey));
    m_stored = categoryOfModel(m_model) ? readStoredValues(reader, m_model) : QVariantMap();
    m_stored.insert(kActionKey, m_model);
    endEditing();
    return QVAction::willValidateEditing();
}

// Edits live in m_edited until validation, so clearing it is enough to return to the stored
// values; m_data needs no repair.
void QVEditorAction::abortEditing()
{
    QVAction::abortEditing();
    endEditing();
}

// Ends the session but leaves the view and its bindings in place until the next opening. Their
// signals find m_isEdited false and change nothing.
void QVEditorAction::endEditing()
{
    dropSteps();
    m_isEdited = false;
    m_userEditing = false;
    m_edited.clear();
}

void QVEditorAction::dropSteps()
{
    // Steps are registered with the view as their target, so this removes the ones made in this
    // view and leaves the manager's other steps alone.
    if (undoManager() && m_view)
        undoManager()->removeAllActionsWithTarget(m_view.data());
}

QImage QVEditorAction::imageValueWithSize(int size) const
{
    if (!category())
        return {};
    return QVClassImages::imageForModel(*actionClass(), m_model, size);
}

// Applies a set of changes and registers its own inverse: the step calls this method again with
// the previous values and name. That call registers an inverse in turn, which is what redo needs.
void QVEditorAction::setValues(const QVariantMap &changes, const QString &name, bool isUndo, const QString &title)
{
    if (!m_isEdited)
        return;
    QVariantMap previous;
    // Taken before the loop below overwrites the values. A key not yet in m_edited is remembered
    // as an invalid value.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        previous.insert(it.key(), m_edited.value(it.key()));
    const QString previousName = possibleNameValue().value_or(nameValue());
    if (qova::UndoManager *undo = undoManager(); undo && m_view) {
        // The step holds the action and the view weakly, so the undo stack does not keep either
        // alive.
        const std::weak_ptr<QVAction> weak = weak_from_this();
        const QPointer<QWidget> view = m_view;
        undo->registerUndoWithTarget(m_view.data(), [weak, view, previous, previousName] {
            const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
            // The view is compared too, so a step made in an earlier view cannot act on a later
            // one.
            if (self && view && self->m_isEdited && self->m_view == view)
                self->setValues(previous, previousName, true, {});
        });
        // Only a user's change names the step; undo passes an empty title, which must not replace
        // that name.
        if (!isUndo)
            undo->setActionName(title);
    }
    // Has to come before the loop, while m_edited still holds the old model to compare with.
    if (changes.contains(kActionKey) && changes.value(kActionKey).toInt() != m_edited.value(kActionKey).toInt())
        setPossibleDescriptionValue(actionClass()->descriptionOfModelID(changes.value(kActionKey).toInt()));
    QStringList changed;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QVariant before = m_edited.value(it.key());
        // The type is compared as well: when 1.0 replaces an integer 1, the value is equal for the
        // user but is still stored with its new type and shown again.
        if (before.isValid() && sameValue(before, it.value()) && before.typeId() == it.value().typeId())
            continue;
        m_edited.insert(it.key(), it.value());
        changed << it.key();
        // Bound keys are refreshed through their control; the others are left to the family's
        // showValue().
        if (m_bindings.contains(it.key()))
            showBound(it.key());
        else
            showValue(it.key());
    }
    // Called after the loop, so the family finds all the changes in m_edited at once.
    if (!changed.isEmpty())
        valuesShown(changed);
    setPossibleNameValue(name);
    // Cleared for the next call: undo does not set it, and showBound() then selects the text it
    // restores.
    m_userEditing = false;
}

// Expects the values with the change already merged in. A suggestion is used only when the setting
// for modified actions allows it; otherwise the name pending in the editor stays, or the action's
// own name if none is pending. An empty suggestion still counts as one and empties the name.
QString QVEditorAction::nameForStep(const QVariantMap &editedValues) const
{
    const std::optional<QString> suggested = suggestedName(editedValues);
    if (suggested && QVSuggestNameForModified())
        return *suggested;
    return possibleNameValue().value_or(nameValue());
}

void QVEditorAction::modify(const QString &key, const QVariant &value, const QString &title, bool everyChoice)
{
    modifyValues({{key, value}}, title, everyChoice);
}

// Makes one undo step of all the changes together. When no value differs, nothing happens unless
// everyChoice is set, which makes a step even for choosing the same value again.
void QVEditorAction::modifyValues(const QVariantMap &changes, const QString &title, bool everyChoice)
{
    if (!m_isEdited)
        return;
    bool differs = false;
    QVariantMap next = m_edited;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (!sameValue(m_edited.value(it.key()), it.value()))
            differs = true;
        next.insert(it.key(), it.value());
    }
    if (!differs && !everyChoice)
        return;
    // Tells showBound() that the user is at the control, so that it does not select the text under
    // the cursor.
    m_userEditing = true;
    setValues(changes, nameForStep(next), false, title);
}

// ---- Bindings ----

void QVEditorAction::showBound(const QString &key)
{
    // A key without a binding gives an empty one, whose null control ends the method just below.
    const Binding binding = m_bindings.value(key);
    QWidget *control = binding.control;
    if (!control)
        return;
    // Keeps the control's signals back, so that showing a value is not taken for a change of it.
    const QSignalBlocker blocker(control);
    const QVariant value = edited(key);
    switch (binding.kind) {
    case Binding::LineEdit: {
        auto *field = static_cast<QLineEdit *>(control);
        // setText() moves the cursor to the end, so a field that already shows the text is left
        // alone.
        if (field->text() != value.toString())
            field->setText(value.toString());
        // Undo and redo show what they changed.
        if (!m_userEditing)
            field->selectAll();
        break;
    }
    case Binding::CheckBox:
        static_cast<QCheckBox *>(control)->setChecked(value.toBool());
        break;
    case Binding::PopUp:
        selectTag(static_cast<QComboBox *>(control), value.toInt());
        break;
    case Binding::Number:
        static_cast<QDoubleSpinBox *>(control)->setValue(value.toDouble());
        if (!m_userEditing)
            static_cast<QDoubleSpinBox *>(control)->selectAll();
        break;
    case Binding::Integer:
        static_cast<QSpinBox *>(control)->setValue(value.toInt());
        if (!m_userEditing)
            static_cast<QSpinBox *>(control)->selectAll();
        break;
    }
}

// A tag without an item gives index -1: it is logged, and the pop-up then shows no choice rather
// than a wrong one.
void QVEditorAction::selectTag(QComboBox *popUp, int tag) const
{
    const int index = popUp->findData(tag);
    if (index < 0)
        qCWarning(m_category, "%s: the pop-up \"%s\" has no item %d", qPrintable(className()),
            qPrintable(popUp->accessibleName()), tag);
    const QSignalBlocker blocker(popUp);
    popUp->setCurrentIndex(index);
}

void QVEditorAction::bindLineEdit(
    const QString &key, QLineEdit *field, const QString &undoKey, const QString &undoDefault)
{
    m_bindings.insert(key, {Binding::LineEdit, field});
    field->setText(edited(key).toString());
    const std::weak_ptr<QVAction> weak = weak_from_this();
    // The field is also the connection's context, so the connection ends with it and the captured
    // pointer stays valid whenever this runs.
    QObject::connect(field, &QLineEdit::editingFinished, field, [weak, key, field, undoKey, undoDefault] {
        const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
        // editingFinished also comes when the focus leaves the field, so unchanged text is dropped
        // here.
        if (!self || !self->m_isEdited || field->text() == self->edited(key).toString())
            return;
        self->modify(key, field->text(), self->undoTitle(undoKey, undoDefault, field->text()));
    });
}

void QVEditorAction::bindCheckBox(const QString &key, QCheckBox *box, const QString &undoKeyFormat,
    const QString &undoDefaultOn, const QString &undoDefaultOff)
{
    m_bindings.insert(key, {Binding::CheckBox, box});
    box->setChecked(edited(key).toBool());
    const std::weak_ptr<QVAction> weak = weak_from_this();
    // clicked comes from the user's clicks and not from setChecked(), so showing a value does not
    // come back here.
    QObject::connect(
        box, &QCheckBox::clicked, box, [weak, key, box, undoKeyFormat, undoDefaultOn, undoDefaultOff](bool checked) {
            const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
            {
                // The box shows the new state only when the setter sets it (undo sets it back the same way).
                const QSignalBlocker blocker(box);
                box->setChecked(!checked);
            }
            if (!self || !self->m_isEdited)
                return;
            // The state completes the key: a format ending in "%1" ends in "1" when the box is
            // switched on and in "0" when off.
            self->modify(
                key, checked, self->text(undoKeyFormat.arg(checked ? 1 : 0), checked ? undoDefaultOn : undoDefaultOff));
        });
}

void QVEditorAction::bindPopUp(
    const QString &key, QComboBox *popUp, const QString &undoKey, const QString &undoDefault, bool everyChoice)
{
    m_bindings.insert(key, {Binding::PopUp, popUp});
    selectTag(popUp, edited(key).toInt());
    const std::weak_ptr<QVAction> weak = weak_from_this();
    // activated also comes when the current item is chosen again, which currentIndexChanged would
    // not report; everyChoice depends on this.
    QObject::connect(
        popUp, &QComboBox::activated, popUp, [weak, key, popUp, undoKey, undoDefault, everyChoice](int index) {
            const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
            // An item without data carries no tag, and choosing it leaves the action's value
            // alone.
            const QVariant tag = popUp->itemData(index);
            if (!self || !self->m_isEdited || !tag.isValid())
                return;
            self->modify(key, tag.toInt(), self->undoTitle(undoKey, undoDefault, popUp->itemText(index)), everyChoice);
        });
}

void QVEditorAction::bindNumber(
    const QString &key, QDoubleSpinBox *field, const QString &undoKey, const QString &undoDefault)
{
    m_bindings.insert(key, {Binding::Number, field});
    field->setValue(edited(key).toDouble());
    const std::weak_ptr<QVAction> weak = weak_from_this();
    QObject::connect(field, &QDoubleSpinBox::editingFinished, field, [weak, key, field, undoKey, undoDefault] {
        const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
        if (!self || !self->m_isEdited)
            return;
        // No comparison is needed here: leaving the field unchanged also brings the signal, and
        // modifyValues() drops it. The title uses text(), which includes the field's prefix and
        // suffix, such as a unit.
        self->modify(key, field->value(), self->undoTitle(undoKey, undoDefault, field->text()));
    });
}

void QVEditorAction::bindInteger(
    const QString &key, QSpinBox *field, const QString &undoKey, const QString &undoDefault)
{
    m_bindings.insert(key, {Binding::Integer, field});
    field->setValue(edited(key).toInt());
    const std::weak_ptr<QVAction> weak = weak_from_this();
    QObject::connect(field, &QSpinBox::editingFinished, field, [weak, key, field, undoKey, undoDefault] {
        const auto self = std::static_pointer_cast<QVEditorAction>(weak.lock());
        if (!self || !self->m_isEdited)
            return;
        // As with the other number field, an unchanged value ends in modifyValues() without a
        // step.
        self->modify(key, field->value(), self->undoTitle(undoKey, undoDefault, field->text()));
    });
}

// ---- Texts ----

QString QVEditorAction::text(const QString &key, const QString &english) const
{
    return actionClass()->localizedString(key, english);
}

QString QVEditorAction::undoTitle(const QString &key, const QString &english, const QString &argument) const
{
    QString format = text(key, english);
    // Calling arg() on a string without a place marker makes Qt print a warning, so a translation
    // that leaves out "%1" is used as it is.
    return format.contains(QLatin1String("%1")) ? format.arg(argument) : format;
}

QString QVEditorAction::countedUndoTitle(
    const QString &key, qsizetype n, const QString &oneDefault, const QString &otherDefault) const
{
    // One has a string of its own, under the key with "One" added. Any other count, 0 included,
    // uses the plain key: 3 puts "3" into otherDefault or its translation.
    if (n == 1)
        return undoTitle(key + QStringLiteral("One"), oneDefault, QStringLiteral("1"));
    return undoTitle(key, otherDefault, QString::number(n));
}

void QVEditorAction::alert(const QString &titleKey, const QString &titleDefault, const QString &messageKey,
    const QString &messageDefault, const QString &argument) const
{
    QString message = text(messageKey, messageDefault);
    // Only the message takes the argument; the title is shown as the string table gives it.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(argument);
    host()->runAlertPanel(
        text(titleKey, titleDefault), message, frameworkString(QStringLiteral("OK"), QStringLiteral("OK")));
}
