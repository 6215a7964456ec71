// The editor half of the clipboard family: a text or a date format to copy or add (and paste),
// the edit, case and selection models, and the replacement rules with their table.
#include "ClipboardRules.h"
#include "ClipboardShortcutData.h"

#include <PluginExport.h>
#include <QVDateFormatField.h>
#include <QVERowMove.h>
#include <QVETableCommands.h>
#include <QVEditorAction.h>
#include <StripedTableView.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcClipboardEditor, "qova.plugins.clipboard")

namespace {

// Keys of the stored action data, which must match those written by dataForAction. The last three
// are keys inside a single rule and must match the ones ClipboardRules reads.
const QString kText = QStringLiteral("Text");
const QString kAdd = QStringLiteral("Add");
const QString kPaste = QStringLiteral("Paste");
const QString kRules = QStringLiteral("Rules");
const QString kSearch = QStringLiteral("Search");
const QString kReplace = QStringLiteral("Replace");
const QString kCase = QStringLiteral("Case");

// Edits one action of the family. The edited values are the source for what is shown: a change to
// the rules copies the list out of edited(kRules), alters the copy and hands it to modifyValues
// with an undo title, and showValue carries the result back into the table. The table model is
// never changed directly by a command, so its rows and the edited list keep the same numbering, on
// which the row-based methods rely.
class ClipboardShortcut : public QVEditorAction, public TableCommandTarget
{
public:
    ClipboardShortcut()
        : QVEditorAction(lcClipboardEditor())
    {
    }

    // ---- The rules table's commands, while it has the focus ----
    bool isEnabled(TableCommand command, QAbstractItemView *) override
    {
        switch (command) {
        case TableCommand::Cut:
        case TableCommand::Copy:
        case TableCommand::Clear:
            return !selectedRows().isEmpty();
        // Only the presence of the format is tested here; perform still does nothing if the
        // payload turns out to hold no rules.
        case TableCommand::Paste: {
            const QMimeData *mime = QApplication::clipboard()->mimeData();
            return mime && mime->hasFormat(QString::fromLatin1(ClipboardRules::kRuleFormat));
        }
        default:
            return false;
        }
    }

    void perform(TableCommand command, QAbstractItemView *) override
    {
        const QList<int> rows = selectedRows();
        switch (command) {
        case TableCommand::Copy:
            copyRules(rows);
            break;
        case TableCommand::Cut:
            if (rows.isEmpty())
                return;
            // The rules are read from the edited list by row number, so they must be copied before
            // the deletion shifts the rows.
            copyRules(rows);
            deleteRules(rows,
                countedUndoTitle(QStringLiteral("AnnulerCouperRegle"), rows.size(), QStringLiteral("Cut Rule"),
                    QStringLiteral("Cut %1 Rules")));
            break;
        case TableCommand::Clear:
            if (rows.isEmpty())
                return;
            deleteRules(rows,
                countedUndoTitle(QStringLiteral("AnnulerEffacerRegle"), rows.size(), QStringLiteral("Delete Rule"),
                    QStringLiteral("Delete %1 Rules")));
            break;
        case TableCommand::Paste: {
            const QMimeData *mime = QApplication::clipboard()->mimeData();
            if (!mime)
                return;
            const QVariantList rules
                = ClipboardRules::rulesOfPayload(mime->data(QString::fromLatin1(ClipboardRules::kRuleFormat)));
            if (rules.isEmpty())
                return;
            // Pasted rules go below the last selected row, or to the top when nothing is selected:
            // with rows 1 and 3 selected they start at row 4.
            insertRules(rules, rows.isEmpty() ? 0 : rows.last() + 1,
                countedUndoTitle(QStringLiteral("AnnulerCollerRegle"), rules.size(), QStringLiteral("Paste Rule"),
                    QStringLiteral("Paste %1 Rules")));
            break;
        }
        default:
            break;
        }
    }

    // The qualified name is needed because this override hides the base method that takes no view.
    qova::UndoManager *undoManager(QAbstractItemView *) override { return QVAction::undoManager(); }

protected:
    // Reads the keys that dataForAction writes for the category, without the model itself. The
    // case models have no values of their own and give an empty map.
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        switch (ClipboardShortcutData::categoryOfAction(model)) {
        case 1:
        case 2:
            return {{kText, data.string(kText)}, {kAdd, data.boolean(kAdd)}, {kPaste, data.boolean(kPaste)}};
        case 3:
        case 6:
            return {{kAdd, data.boolean(kAdd)}};
        case 5: {
            // The list as the working data holds it (the reader has no lists).
            const QVariant rules = const_cast<ClipboardShortcut *>(this)->workingData().value(kRules);
            // A missing list is normal and read as empty without a word; only a value of another
            // type is logged.
            if (rules.isValid() && rules.typeId() != QMetaType::QVariantList)
                qCWarning(lcClipboardEditor, "ClipboardShortcut: \"Rules\" is not a list; read as empty");
            return {{kRules, rules.typeId() == QMetaType::QVariantList ? rules.toList() : QVariantList()}};
        }
        default:
            return {};
        }
    }

    // Builds only the controls the category needs, so the members for the other categories stay
    // null and the later methods test them before use. The helper lambdas capture locals by
    // reference and must not outlive this call.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *form = new QFormLayout(view);
        const int category = ClipboardShortcutData::categoryOfAction(modelID());
        const auto check = [&](const QString &key, const QString &titleKey, const QString &title,
                               const QString &undoKey, const QString &on, const QString &off) {
            auto *box = new QCheckBox(text(titleKey, title), view);
            box->setAccessibleName(box->text());
            form->addRow(box);
            bindCheckBox(key, box, undoKey, on, off);
            return box;
        };
        const auto addCheck = [&] {
            return check(kAdd, QStringLiteral("AjouterAuPressePapiers"), QStringLiteral("Add to the clipboard"),
                QStringLiteral("AnnulerAjouter%1"), QStringLiteral("Add to the Clipboard"),
                QStringLiteral("Replace the Clipboard"));
        };
        const auto pasteCheck = [&] {
            check(kPaste, QStringLiteral("Coller"), QStringLiteral("Paste"), QStringLiteral("AnnulerColler%1"),
                QStringLiteral("Paste"), QStringLiteral("Do Not Paste"));
        };
        switch (category) {
        case 1:
            // This field is not bound to its key the way the check boxes and the date field are;
            // valuesToCommit and suggestedName read its text from the widget.
            m_text = new QPlainTextEdit(view);
            m_text->setAccessibleName(text(QStringLiteral("Texte"), QStringLiteral("Text")));
            m_text->setPlainText(edited(kText).toString());
            form->addRow(m_text->accessibleName() + u':', m_text);
            addCheck();
            pasteCheck();
            break;
        case 2: {
            auto *date = new QVDateFormatField(
                [this](const QString &key, const QString &english) { return text(key, english); }, view);
            form->addRow(date->field()->accessibleName() + u':', date);
            bindLineEdit(kText, date->field(), QStringLiteral("AnnulerModifierDate"),
                QStringLiteral("Change Date Format to %1"));
            addCheck();
            pasteCheck();
            break;
        }
        case 3:
        case 4: {
            m_models = new QComboBox(view);
            m_models->setAccessibleName(text(QStringLiteral("Commande"), QStringLiteral("Command")));
            // The list offers only models of the same category, so choosing another one never
            // calls for a different set of controls.
            const QList<int> models = category == 3 ? QList<int> {3, 4, 5, 11, 12} : QList<int> {6, 7, 8};
            for (const int model : models)
                m_models->addItem(actionClass()->titleOfModelID(model), model);
            form->addRow(m_models->accessibleName() + u':', m_models);
            selectTag(m_models, editedModel());
            // The activated signal comes only from the user's choice, so the selectTag calls here
            // and in showValue do not lead back into modelChosen.
            QObject::connect(m_models, &QComboBox::activated, m_models, [this](int index) { modelChosen(index); });
            // Kept only for the edit models, where valuesShown switches the box on and off with
            // the model. In the other categories the box is always usable and m_add stays null.
            if (category == 3)
                m_add = addCheck();
            break;
        }
        case 5:
            makeRulesView(view, form);
            break;
        case 6:
            addCheck();
            break;
        default:
            break;
        }
        // Gives the Add box its first enabled state, since the model may be one that cannot add.
        valuesShown({});
        return view;
    }

    void showValue(const QString &key) override
    {
        if (key == QStringLiteral("Action") && m_models)
            selectTag(m_models, editedModel());
        if (key == kRules && m_rules) {
            // A selection left by the edit that caused this change comes first. Without one, as
            // when the list changes by some other way, the rows that setRules reports are
            // selected. The pending rows are cleared after use so that they cannot be applied to a
            // later, unrelated list.
            const QList<int> touched = m_rules->setRules(edited(kRules).toList());
            selectRows(m_pendingSelection.isEmpty() ? touched : m_pendingSelection);
            m_pendingSelection.clear();
        }
    }

    void valuesShown(const QStringList &) override
    {
        if (m_add)
            m_add->setEnabled(editedModel() == 3 || editedModel() == 4);
    }

    // Answers no name where the current one should stay, otherwise the name nameForAction builds
    // from the given values. The text comes from the widget, because the values may not have what
    // was typed.
    std::optional<QString> suggestedName(const QVariantMap &values) const override
    {
        const int model = values.value(QStringLiteral("Action")).toInt();
        const int category = ClipboardShortcutData::categoryOfAction(model);
        // A new format never renames the action; the rules neither.
        if (category == 5 || (category == 2 && values.value(kText) != edited(kText)))
            return std::nullopt;
        const QString text = category == 1 && m_text ? m_text->toPlainText() : QString();
        // The cast relies on the action class being the one whose createInstance makes this
        // editor. Paste is passed on only for texts and dates, the categories that store it.
        return static_cast<const ClipboardShortcutClass &>(*actionClass())
            .nameForAction(model, text, values.value(kAdd).toBool(), category <= 2 && values.value(kPaste).toBool());
    }

    // Typing in the text field does not pass through modifyValues here, so its current content is
    // put over the edited value at this point.
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (m_text)
            values.insert(kText, m_text->toPlainText());
        return values;
    }

private:
    // Changes the model and, where needed, the Add flag in one modifyValues call, so both go under
    // one undo title. Going from model 3 with Add on to model 5 sends Action 5 and Add false. For
    // the case models m_add is null and no Add key is written.
    void modelChosen(int index)
    {
        const int model = m_models->itemData(index).toInt();
        if (model == editedModel())
            return;
        QVariantMap changes {{QStringLiteral("Action"), model}};
        // Only models 3 and 4 can add.
        if (m_add && model != 3 && model != 4)
            changes.insert(kAdd, false);
        modifyValues(changes,
            undoTitle(QStringLiteral("AnnulerModifierAction"), QStringLiteral("Change Command to %1"),
                m_models->itemText(index)));
    }

    // ---- Rules ----
    void makeRulesView(QWidget *view, QFormLayout *form)
    {
        m_rules = new ClipboardRules({text(QStringLiteral("Rechercher"), QStringLiteral("Search")),
                                         text(QStringLiteral("Remplacer"), QStringLiteral("Replace")),
                                         text(QStringLiteral("Casse"), QStringLiteral("Case"))},
            {text(QStringLiteral("Yes"), QStringLiteral("Yes")), text(QStringLiteral("No"), QStringLiteral("No"))},
            view);
        m_rules->setRules(edited(kRules).toList());
        m_table = new StripedTableView(view);
        m_table->setAccessibleName(text(QStringLiteral("Regles"), QStringLiteral("Replacement rules")));
        m_table->setModel(m_rules);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_table->setDragEnabled(true);
        m_table->setAcceptDrops(true);
        m_table->setDropIndicatorShown(true);
        m_table->setDragDropMode(QAbstractItemView::DragDrop);
        m_table->setDefaultDropAction(Qt::MoveAction);
        m_table->horizontalHeader()->setStretchLastSection(true);
        form->addRow(m_table);
        TableCommandTarget::attach(m_table, this);
        // Receives sorted row numbers of this table and a target row counted before anything
        // moves. A copy reads the rules from the edited list and inserts them like pasted ones; a
        // move goes to moveRules.
        m_rules->dropRows = [this](const QList<int> &rows, int at, bool copy) {
            if (copy) {
                QVariantList rules;
                for (const int row : rows)
                    rules << edited(kRules).toList().value(row);
                insertRules(rules, at,
                    countedUndoTitle(QStringLiteral("AnnulerCopierRegle"), rules.size(), QStringLiteral("Copy Rule"),
                        QStringLiteral("Copy %1 Rules")));
            } else {
                moveRules(rows, at);
            }
        };
        // Rules from another table come by value, so they are inserted here and the other table
        // keeps its own.
        m_rules->dropRules = [this](const QVariantList &rules, int at) {
            insertRules(rules, at,
                countedUndoTitle(QStringLiteral("AnnulerCopierRegle"), rules.size(), QStringLiteral("Copy Rule"),
                    QStringLiteral("Copy %1 Rules")));
        };

        m_search = new QLineEdit(view);
        m_search->setAccessibleName(text(QStringLiteral("Rechercher"), QStringLiteral("Search")));
        form->addRow(m_search->accessibleName() + u':', m_search);
        m_replace = new QLineEdit(view);
        m_replace->setAccessibleName(text(QStringLiteral("Remplacer"), QStringLiteral("Replace")));
        form->addRow(m_replace->accessibleName() + u':', m_replace);
        m_case = new QCheckBox(text(QStringLiteral("RespecterCasse"), QStringLiteral("Match case")), view);
        m_case->setAccessibleName(m_case->text());
        form->addRow(m_case);
        auto *buttons = new QHBoxLayout;
        auto *add = new QPushButton(text(QStringLiteral("AjouterRegle"), QStringLiteral("Add Rule")), view);
        add->setAccessibleName(add->text());
        auto *remove = new QPushButton(text(QStringLiteral("SupprimerRegle"), QStringLiteral("Delete Rules")), view);
        remove->setAccessibleName(remove->text());
        buttons->addWidget(add);
        buttons->addWidget(remove);
        form->addRow(buttons);

        QObject::connect(
            m_table->selectionModel(), &QItemSelectionModel::selectionChanged, m_table, [this] { showRule(); });
        QObject::connect(m_search, &QLineEdit::editingFinished, m_search, [this] { ruleFieldChanged(kSearch); });
        QObject::connect(m_replace, &QLineEdit::editingFinished, m_replace, [this] { ruleFieldChanged(kReplace); });
        QObject::connect(m_case, &QCheckBox::clicked, m_case, [this](bool checked) {
            {
                // The box is first put back to its state before the click. The edit then changes
                // the rule, and showRule ticks the box from the edited values, so it shows what
                // the rule holds; with no row selected it simply stays as it was.
                const QSignalBlocker blocker(m_case);
                m_case->setChecked(!checked);
            }
            const int row = currentRow();
            if (row < 0)
                return;
            QVariantList rules = edited(kRules).toList();
            QVariantMap rule = rules.at(row).toMap();
            rule.insert(kCase, checked);
            rules[row] = rule;
            m_pendingSelection = {row};
            modifyValues({{kRules, rules}},
                text(QStringLiteral("AnnulerCasse%1").arg(checked ? 1 : 0),
                    checked ? QStringLiteral("Match Case") : QStringLiteral("Ignore Case")));
        });
        QObject::connect(add, &QPushButton::clicked, add, [this] {
            const QList<int> rows = selectedRows();
            // The new rule goes below the current row, not below the last selected one as with
            // Paste. With rows 1 and 3 selected and row 1 current it becomes row 2.
            insertRules({ClipboardRules::newRule()}, rows.isEmpty() ? 0 : currentRow() + 1,
                countedUndoTitle(QStringLiteral("AnnulerAjouterRegle"), 1, QStringLiteral("Add Rule"),
                    QStringLiteral("Add %1 Rules")));
        });
        QObject::connect(remove, &QPushButton::clicked, remove, [this] {
            const QList<int> rows = selectedRows();
            if (!rows.isEmpty())
                deleteRules(rows,
                    countedUndoTitle(QStringLiteral("AnnulerSupprimerRegle"), rows.size(),
                        QStringLiteral("Delete Rule"), QStringLiteral("Delete %1 Rules")));
        });
        // Starts on the first rule so that the fields have something to show.
        if (m_rules->rowCount() > 0)
            selectRows({0});
    }

    // Gives the selected rows in ascending order, or none without a table. The sort is needed
    // because the selection model answers in no set order, while callers take last() as the lowest
    // row on screen and delete from the back.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        if (!m_table)
            return rows;
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The row the fields edit: the current index if it is selected, else the last selected row,
    // else -1. If row 4 is current but has been deselected, leaving rows 1 and 2, the answer is 2.
    int currentRow() const
    {
        if (!m_table)
            return -1;
        const QModelIndex current = m_table->selectionModel()->currentIndex();
        const QList<int> rows = selectedRows();
        if (current.isValid() && rows.contains(current.row()))
            return current.row();
        return rows.isEmpty() ? -1 : rows.last();
    }

    // Replaces the selection by the given rows and makes the first of them current. Rows outside
    // the table are skipped, so an empty list or {-1} just clears the selection.
    void selectRows(const QList<int> &rows)
    {
        if (!m_table)
            return;
        QItemSelection selection;
        for (const int row : rows) {
            if (row >= 0 && row < m_rules->rowCount())
                selection.select(m_rules->index(row, 0), m_rules->index(row, 2));
        }
        m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < m_rules->rowCount()) {
            // NoUpdate moves the current index without reducing a selection of several rows to
            // one.
            m_table->selectionModel()->setCurrentIndex(m_rules->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
            m_table->scrollTo(m_rules->index(rows.first(), 0));
        }
        // Called directly because selectionChanged is not sent when the same rows stay selected
        // though their rule has changed, and when it is sent, it comes before the current index
        // has moved.
        showRule();
    }

    void showRule()
    {
        const int row = currentRow();
        if (row < 0 || !m_search)
            return;
        const QVariantMap rule = edited(kRules).toList().value(row).toMap();
        // Setting the text from code does not send editingFinished, so filling the fields records
        // no edit.
        m_search->setText(rule.value(kSearch).toString());
        m_replace->setText(rule.value(kReplace).toString());
        const QSignalBlocker blocker(m_case);
        m_case->setChecked(ClipboardRules::caseSensitive(rule));
    }

    // Writes one field into the current rule. The signal comes on Return and on loss of focus,
    // even when nothing was typed, so an equal value is dropped before it can make an empty undo
    // step. A rule without the key counts as holding an empty text.
    void ruleFieldChanged(const QString &key)
    {
        const int row = currentRow();
        if (!isEdited() || row < 0)
            return;
        const QString value = (key == kSearch ? m_search : m_replace)->text();
        QVariantList rules = edited(kRules).toList();
        QVariantMap rule = rules.at(row).toMap();
        if (rule.value(key).toString() == value)
            return;
        rule.insert(key, value);
        rules[row] = rule;
        // Set before modifyValues so that showValue finds it and keeps the edited row selected.
        m_pendingSelection = {row};
        modifyValues({{kRules, rules}},
            key == kSearch
                ? undoTitle(QStringLiteral("AnnulerModifierSearch"), QStringLiteral("Change Search to %1"), value)
                : undoTitle(QStringLiteral("AnnulerModifierReplace"), QStringLiteral("Change Replace to %1"), value));
    }

    // Puts only the rules on the clipboard, without row numbers, so pasting inserts copies even in
    // the same table. The clipboard takes ownership of the mime object.
    void copyRules(const QList<int> &rows)
    {
        QVariantList rules;
        for (const int row : rows)
            rules << edited(kRules).toList().value(row);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(ClipboardRules::kRuleFormat), ClipboardRules::rulePayload(rules));
        QApplication::clipboard()->setMimeData(mime);
    }

    // Inserts the rules in their order from the given row, which is held between 0 and the list's
    // length, and marks exactly those rows for selection. Two rules put at row 1 become rows 1 and
    // 2. The marking matters with equal rules: a copy of A put above A in [A] is reported by
    // setRules as row 1, while the pending selection says row 0.
    void insertRules(const QVariantList &rules, int at, const QString &title)
    {
        QVariantList list = edited(kRules).toList();
        at = std::clamp(at, 0, int(list.size()));
        m_pendingSelection.clear();
        for (qsizetype i = 0; i < rules.size(); ++i) {
            list.insert(at + i, rules.at(i));
            m_pendingSelection << int(at + i);
        }
        modifyValues({{kRules, list}}, title, true);
    }

    // Expects ascending rows that exist in the list, as selectedRows gives them.
    void deleteRules(const QList<int> &rows, const QString &title)
    {
        QVariantList list = edited(kRules).toList();
        const int select = currentRow();
        // Deleting from the last row up keeps the numbers still to be deleted valid.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            list.removeAt(*it);
        // The selection stays at the same row number, or moves to the new last row. Deleting row 1
        // of 3 selects the rule that followed it; deleting rows 3 and 4 of 5 with row 4 current
        // selects row 2.
        const int next = std::min(select, int(list.size()) - 1);
        m_pendingSelection = next >= 0 ? QList<int> {next} : QList<int> {};
        // The list is now empty. As -1 is no row, selectRows only clears the selection, yet the
        // pending list is not empty and so is still preferred to the touched rows.
        if (next < 0)
            m_pendingSelection = {-1};
        modifyValues({{kRules, list}}, title, true);
    }

    // The target row refers to the list before the move. QVERowMovePlan works out the new order
    // and where the moved rows end up, and an invalid plan changes nothing.
    void moveRules(const QList<int> &rows, int at)
    {
        const QVariantList list = edited(kRules).toList();
        const QVERowMovePlan plan = QVERowMovePlan::of(int(list.size()), QVERowMove::dropAbove(rows, at));
        if (!plan.valid)
            return;
        const QVariantList moved = plan.applied(list);
        // A drop that leaves the order as it was makes no undo step; the rows are only selected
        // again.
        if (moved == list) {
            selectRows(plan.finalRows);
            return;
        }
        m_pendingSelection = plan.finalRows;
        modifyValues({{kRules, moved}},
            countedUndoTitle(QStringLiteral("AnnulerDeplacerRegle"), rows.size(), QStringLiteral("Move Rule"),
                QStringLiteral("Move %1 Rules")),
            true);
    }

    // The view owns these objects, and the pointers turn null when it is destroyed. They are also
    // null when the category did not create them.
    QPointer<QPlainTextEdit> m_text;
    QPointer<QComboBox> m_models;
    QPointer<QCheckBox> m_add;
    QPointer<ClipboardRules> m_rules;
    QPointer<StripedTableView> m_table;
    QPointer<QLineEdit> m_search;
    QPointer<QLineEdit> m_replace;
    QPointer<QCheckBox> m_case;
    // Rows to select after the next change of the rules: set by an edit just before modifyValues,
    // used and cleared by showValue.
    QList<int> m_pendingSelection;
};

} // namespace

// Defined here because ClipboardShortcut lives in this file's unnamed namespace and cannot be
// named elsewhere.
std::shared_ptr<QVAction> ClipboardShortcutClass::createInstance() const
{
    return std::make_shared<ClipboardShortcut>();
}

QOVA_REGISTER_PLUGIN(ClipboardShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<ClipboardShortcutClass>());
}
