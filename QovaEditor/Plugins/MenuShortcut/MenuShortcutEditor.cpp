// The editor half of the menu-item family: the levels of a menu item's address in a list, the
// shown level's title, position and mode in fields, and learning the address from another
// application's menus through the desktop's accessibility bus.
#include "MenuLearning.h"
#include "MenuShortcutData.h"
#include "QVDesktopPointing.h"

#include <PluginExport.h>
#include <QVEditorAction.h>
#include <QVHostServices.h>
#include <QVNameSuggestion.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMenuEditor, "qova.plugins.menu")

using namespace qova;

namespace {

const QString kItems = QStringLiteral("Items");
const QString kOnlyDisplay = QStringLiteral("OnlyDisplayMenu");
const QString kName = QStringLiteral("ItemName");
const QString kIndex = QStringLiteral("ItemIndex");
const QString kMode = QStringLiteral("ItemSelection");

// A row outside the list, such as -1 for no level shown, gives an empty map, which then reads as
// an empty title, position 0 and mode 0.
QVariantMap levelAt(const QVariantList &levels, int row)
{
    return row >= 0 && row < levels.size() ? levels.at(row).toMap() : QVariantMap();
}

// The edited values hold the levels; the table and the fields only display them. A user's change
// copies the list, alters the copy and hands it to setValues() as one step, and valuesShown()
// fills the widgets again from the result. m_shown links the two sides: it is the row whose level
// the fields show, or -1 when there is none.
class MenuShortcut : public QVEditorAction
{
public:
    MenuShortcut()
        : QVEditorAction(lcMenuEditor())
    {
    }

    bool initWithDictionaryInEditor(const QVariantMap &dictionary) override
    {
        // The older models are read as the address they name, and saved so.
        QVariantMap converted = dictionary;
        // Conversion comes before the base class reads the dictionary, because readStoredValues()
        // gives nothing for models 1 and 2. Data that is not a map is passed on untouched.
        const QVariant data = dictionary.value(QStringLiteral("actiondata"));
        if (data.typeId() == QMetaType::QVariantMap)
            converted.insert(QStringLiteral("actiondata"), MenuShortcutData::converted(data.toMap()));
        return QVEditorAction::initWithDictionaryInEditor(converted);
    }

    bool isValid() const override
    {
        // An unknown accessibility state counts as off, so the action is then not valid.
        return category() != MenuShortcutData::kModel || Accessibility::current()->isEnabled().value_or(false);
    }
    QString notValidString() const override
    {
        return isValid() ? QString()
                         : text(QStringLiteral("FonctionNonValide"),
                             QStringLiteral("This action needs the desktop's accessibility, which is off."));
    }
    bool canTest() const override
    {
        // The action chooses in the front application: with the editor in front it would choose in
        // the editor's own menus.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            return true;
        // The question itself puts up the alert, so a caller that gets false has nothing more to
        // explain.
        alert(QStringLiteral("PasTest1"), QStringLiteral("Cannot test now"), QStringLiteral("PasTest2"),
            QStringLiteral("A menu-item action chooses in the front application: test it with another application "
                           "in front."));
        return false;
    }
    bool willValidateEditing() override
    {
        // Learning ends before the base class goes on, so that no item chosen in another
        // application can change the values while the editing closes. abortEditing() keeps the
        // same order.
        stopLearning();
        return QVEditorAction::willValidateEditing();
    }
    void abortEditing() override
    {
        stopLearning();
        QVEditorAction::abortEditing();
    }

protected:
    QVariantMap readStoredValues(const QVActionData &data, int model) const override
    {
        if (model != MenuShortcutData::kModel)
            return {};
        const QVariantList levels = data.dictionaries(kItems);
        return {{kItems, levels}, {kOnlyDisplay, data.boolean(kOnlyDisplay)}};
    }

    // Builds the widgets empty and connects them; valuesShown() puts the levels in. The learning
    // object and the blinker are children of the view too, so deleting the view also ends a
    // running watch.
    QWidget *makeView(QWidget *parent) override
    {
        auto *view = new QWidget(parent);
        auto *layout = new QVBoxLayout(view);
        // The slots below capture the bare this pointer, and a weak pointer tells them whether the
        // action still exists. It needs the action to be held by a shared_ptr, as createInstance()
        // does.
        const std::weak_ptr<QVAction> weak = weak_from_this();
        // Wraps a slot so that it does nothing once the action is gone. It also fits the
        // arguments: a slot that accepts the signal's arguments gets them, another is called with
        // none. So clicked(bool) can drive both onlyDisplayClicked(on) and addLevel().
        auto guarded = [weak](auto f) {
            return [weak, f](auto &&...args) {
                if (!weak.lock())
                    return;
                if constexpr (std::is_invocable_v<decltype(f), decltype(args)...>)
                    f(args...);
                else
                    f();
            };
        };

        m_table = new QTableWidget(0, 4, view);
        m_table->setAccessibleName(text(QStringLiteral("LabelLevels"), QStringLiteral("Levels")));
        m_table->setHorizontalHeaderLabels({text(QStringLiteral("LabelLevel"), QStringLiteral("Level")),
            text(QStringLiteral("LabelName"), QStringLiteral("Title")),
            text(QStringLiteral("LabelIndex"), QStringLiteral("Position")),
            text(QStringLiteral("LabelMode"), QStringLiteral("Mode"))});
        m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setSelectionMode(QAbstractItemView::SingleSelection);
        m_table->verticalHeader()->hide();
        m_table->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(m_table);
        // Selection changes made while valuesShown() refills the table arrive here too;
        // showLevel() ignores them by m_updating.
        QObject::connect(m_table, &QTableWidget::itemSelectionChanged, m_table,
            guarded([this] { showLevel(m_table->currentRow()); }));

        auto *form = new QFormLayout;
        layout->addLayout(form);
        m_name = new QLineEdit(view);
        m_name->setAccessibleName(text(QStringLiteral("LabelName"), QStringLiteral("Title")));
        form->addRow(m_name->accessibleName() + u':', m_name);
        // editingFinished comes on Return or when the field loses focus, not at each key, so
        // typing a title makes one step. Setting the text from code does not emit it.
        QObject::connect(m_name, &QLineEdit::editingFinished, m_name, guarded([this] { nameTyped(); }));
        m_index = new QSpinBox(view);
        // 0 must be allowed: it is the position a learned level gets when its title is not found
        // among its parent's children.
        m_index->setRange(0, 9999);
        m_index->setAccessibleName(text(QStringLiteral("LabelIndex"), QStringLiteral("Position")));
        // The spin box's inner line edit is a widget of its own and needs the accessible name as
        // well.
        if (auto *edit = m_index->findChild<QLineEdit *>())
            edit->setAccessibleName(m_index->accessibleName());
        form->addRow(m_index->accessibleName() + u':', m_index);
        QObject::connect(m_index, &QSpinBox::editingFinished, m_index, guarded([this] { indexTyped(); }));
        m_mode = new QComboBox(view);
        m_mode->setAccessibleName(text(QStringLiteral("LabelMode"), QStringLiteral("Mode")));
        const char *modes[] = {"Position from the top", "Position from the bottom", "Title is", "Title contains",
            "Title begins with", "Title ends with"};
        // The order of the titles is the numbering of the modes, 0 to 5, which labelForLevel()
        // also follows. The number is kept as item data too, and that is what the other methods
        // read.
        for (int mode = 0; mode < 6; ++mode)
            m_mode->addItem(text(QStringLiteral("SelectionType%1").arg(mode), QLatin1String(modes[mode])), mode);
        form->addRow(m_mode->accessibleName() + u':', m_mode);
        // activated is sent for a user's choice, even of the entry already shown, and not when
        // showFields() selects one.
        QObject::connect(m_mode, &QComboBox::activated, m_mode, guarded([this](int index) { modeChosen(index); }));

        auto *buttons = new QHBoxLayout;
        layout->addLayout(buttons);
        auto *add = new QPushButton(text(QStringLiteral("LabelAdd"), QStringLiteral("Add Level")), view);
        add->setAccessibleName(add->text());
        buttons->addWidget(add);
        QObject::connect(add, &QPushButton::clicked, add, guarded([this] { addLevel(); }));
        m_remove = new QPushButton(text(QStringLiteral("LabelRemove"), QStringLiteral("Remove Level")), view);
        m_remove->setAccessibleName(m_remove->text());
        buttons->addWidget(m_remove);
        QObject::connect(m_remove, &QPushButton::clicked, m_remove, guarded([this] { removeLevel(); }));
        // Made without a title; updateLearnButton() gives it the one that fits the state.
        m_learn = new QPushButton(view);
        buttons->addWidget(m_learn);
        QObject::connect(m_learn, &QPushButton::clicked, m_learn, guarded([this] { learnClicked(); }));

        m_only = new QCheckBox(text(QStringLiteral("LabelOnlyDisplay"), QStringLiteral("Only display the menu")), view);
        m_only->setAccessibleName(m_only->text());
        layout->addWidget(m_only);
        // clicked, unlike toggled, is not sent by setChecked(), so the refreshes from code don't
        // come back as changes.
        QObject::connect(m_only, &QCheckBox::clicked, m_only, guarded([this](bool on) { onlyDisplayClicked(on); }));

        m_learning = new MenuLearning(Accessibility::current(), view);
        QObject::connect(
            m_learning, &MenuLearning::chosen, view, guarded([this](const AccessibleRef &item) { itemChosen(item); }));
        QObject::connect(m_learning, &MenuLearning::applicationGone, view, guarded([this] { learningEnded(); }));
        m_blinker = new QVIconBlinker(view);

        // The first level is shown at the start, if there is one.
        m_shown = levels().isEmpty() ? -1 : 0;
        const bool accessible = Accessibility::current()->isEnabled().value_or(false);
        if (!accessible)
            offerAccessibility();
        updateLearnButton();
        return view;
    }

    void valuesShown(const QStringList &) override
    {
        if (!m_table)
            return;
        // The list may have become shorter than the shown row allows. With row 2 shown and two
        // levels left, m_shown becomes 1; with an empty list it becomes -1.
        const QVariantList list = levels();
        if (m_shown >= list.size())
            m_shown = int(list.size()) - 1;
        // Removing and selecting rows sends selection changes. Without this flag showLevel() would
        // take a passing row for the user's choice and move m_shown.
        m_updating = true;
        // Rows are added or dropped only at the end and the others are reused, so a refresh need
        // not rebuild the table.
        while (m_table->rowCount() > list.size())
            m_table->removeRow(m_table->rowCount() - 1);
        while (m_table->rowCount() < list.size())
            m_table->insertRow(m_table->rowCount());
        for (int row = 0; row < list.size(); ++row) {
            const QVariantMap level = list.at(row).toMap();
            const QStringList cells {QString::number(row + 1), u' ' + level.value(kName).toString(),
                QString::number(level.value(kIndex).toInt()),
                u' ' + text(QStringLiteral("SelectionType%1").arg(level.value(kMode).toInt()), QString())};
            for (int column = 0; column < 4; ++column) {
                QTableWidgetItem *item = m_table->item(row, column);
                // A newly inserted row has no items; they are made at its first filling, and the
                // table owns them.
                if (!item)
                    m_table->setItem(row, column, item = new QTableWidgetItem);
                item->setText(cells.at(column));
            }
        }
        if (m_shown >= 0)
            m_table->selectRow(m_shown);
        else
            m_table->clearSelection();
        m_updating = false;
        // The selection just made was ignored by showLevel(), so the fields have to be filled
        // here.
        showFields();
        m_only->setChecked(edited(kOnlyDisplay).toBool());
        m_remove->setEnabled(!list.isEmpty());
    }

    // The fields as typed count for the level they show.
    QVariantMap valuesToCommit() const override
    {
        QVariantMap values = editedValues();
        if (m_name && m_shown >= 0) {
            QVariantList list = values.value(kItems).toList();
            // The row is tested against this copy of the list before it is indexed. The level is
            // then rebuilt whole from the three fields, so a title still being typed is stored as
            // well.
            if (m_shown < list.size()) {
                list[m_shown]
                    = MenuShortcutData::level(m_name->text(), m_index->value(), m_mode->currentData().toInt());
                values.insert(kItems, list);
            }
        }
        return values;
    }

private:
    QVariantList levels() const { return edited(kItems).toList(); }
    // The name already proposed during this editing, or else the action's own. Changes that should
    // not rename the action hand this one to setValues().
    QString keptName() const { return possibleNameValue().value_or(nameValue()); }
    // The last level is the item itself, so it gives the name: title "Save" with mode 2 puts
    // "Save" in quotes into the localized pattern. The kept name stays when suggestions are off or
    // the list is empty.
    QString nameWithLastLevel(const QVariantList &list) const
    {
        const QVariantMap last = levelAt(list, int(list.size()) - 1);
        if (!QVSuggestNameForModified() || last.isEmpty())
            return keptName();
        return static_cast<const MenuShortcutClass *>(actionClass().get())
            ->nameForAction(MenuShortcutData::kModel, last.value(kName).toString(), last.value(kIndex).toInt(),
                last.value(kMode).toInt());
    }

    void showFields()
    {
        // With no level shown the map is empty: the fields are cleared to an empty title, 0 and
        // the first mode, and then disabled.
        const QVariantMap level = levelAt(levels(), m_shown);
        m_name->setText(level.value(kName).toString());
        m_index->setValue(level.value(kIndex).toInt());
        selectTag(m_mode, level.value(kMode).toInt());
        for (QWidget *field :
            {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_index), static_cast<QWidget *>(m_mode)})
            field->setEnabled(m_shown >= 0);
    }

    void showLevel(int row)
    {
        if (m_updating || row == m_shown)
            return;
        // The row is set first because showFields() reads it.
        m_shown = row;
        showFields();
    }

    // A value of the shown level changed: one step, the name following the last level only.
    void changeShown(const QString &key, const QVariant &value, const QString &title, bool everyChoice = false)
    {
        QVariantList list = levels();
        // Outside an editing, or with no valid row, there is no level to change.
        if (!isEdited() || m_shown < 0 || m_shown >= list.size())
            return;
        QVariantMap level = list.at(m_shown).toMap();
        // A field also reports the end of its editing when it is left untouched; this test keeps
        // that from becoming an empty step.
        if (!everyChoice && level.value(key) == value)
            return;
        level.insert(key, value);
        list[m_shown] = level;
        // The whole list is stored, not the single level. With three levels, a change in row 2 may
        // rename the action, while one in row 0 or 1 keeps the name.
        setValues({{kItems, list}}, m_shown == list.size() - 1 ? nameWithLastLevel(list) : keptName(), false, title);
    }

    void nameTyped()
    {
        changeShown(kName, m_name->text(),
            undoTitle(QStringLiteral("AnnulerModifierNom"), QStringLiteral("Change Title to %1"), m_name->text()));
    }
    void indexTyped()
    {
        changeShown(kIndex, m_index->value(),
            undoTitle(QStringLiteral("AnnulerModifierIndex"), QStringLiteral("Change Position to %1"),
                QString::number(m_index->value())));
    }
    void modeChosen(int index)
    {
        // Every choice is a step, also of the mode shown.
        changeShown(kMode, m_mode->itemData(index).toInt(),
            undoTitle(QStringLiteral("AnnulerModifierSelection"), QStringLiteral("Change Mode to %1"),
                m_mode->itemText(index)),
            true);
    }

    // The new level goes right below the shown one, or to the top when none is shown: with row 0
    // shown it becomes row 1. It starts as position 1 from the top, without a title, and the
    // action keeps its name.
    void addLevel()
    {
        QVariantList list = levels();
        const int row = m_shown < 0 ? 0 : m_shown + 1;
        list.insert(row, MenuShortcutData::level(QString(), 1, 0));
        // Moved before setValues(), so that the refresh selects the new row and not the old one.
        m_shown = row;
        setValues({{kItems, list}}, keptName(), false,
            text(QStringLiteral("AnnulerAjouterElement"), QStringLiteral("Add Level")));
    }

    void removeLevel()
    {
        QVariantList list = levels();
        if (m_shown < 0 || m_shown >= list.size())
            return;
        list.removeAt(m_shown);
        // The same row now shows the level that followed. After removing row 2 of three, row 1 is
        // shown; after removing the only level, none is, as -1.
        m_shown = list.isEmpty() ? -1 : qMin(m_shown, int(list.size()) - 1);
        setValues({{kItems, list}}, keptName(), false,
            text(QStringLiteral("AnnulerSupprimerElement"), QStringLiteral("Remove Level")));
    }

    void onlyDisplayClicked(bool on)
    {
        // The setter ticks it: the box goes back until then.
        m_only->setChecked(!on);
        // The key ends in 1 or 0, so that each direction has its own localized step title.
        setValues({{kOnlyDisplay, on}}, keptName(), false,
            text(QStringLiteral("AnnulerAfficherUniquementMenu%1").arg(on ? 1 : 0),
                on ? QStringLiteral("Only Display the Menu") : QStringLiteral("Choose the Item")));
    }

    void offerAccessibility()
    {
        QVOfferAccessibility(text(QStringLiteral("FonctionInactive1"), QStringLiteral("Accessibility is off")),
            text(QStringLiteral("FonctionNonValide"),
                QStringLiteral("This action needs the desktop's accessibility, which is off.")),
            text(QStringLiteral("OuvrirPanneau"), QStringLiteral("Turn On")), QStringLiteral("Cancel"));
    }

    void updateLearnButton()
    {
        // Also reached through stopLearning() when there is no view, and then there is no button
        // to update.
        if (!m_learn)
            return;
        const bool watching = m_learning && m_learning->isWatching();
        m_learn->setText(watching ? text(QStringLiteral("LabelStopLearning"), QStringLiteral("Stop Learning"))
                                  : text(QStringLiteral("LabelLearn"), QStringLiteral("Learn from an Application…")));
        m_learn->setAccessibleName(text(QStringLiteral("LabelLearn"), QStringLiteral("Learn from an Application…")));
        // While watching, the button stays enabled even if accessibility has been turned off,
        // since it is the way to stop.
        m_learn->setEnabled(watching || Accessibility::current()->isEnabled().value_or(false));
    }

    void learnClicked()
    {
        // The same button starts and stops; a click during the watching opens no panel.
        if (m_learning->isWatching()) {
            stopLearning();
            return;
        }
        // The applications that publish their menus, offered in a panel of the editor.
        auto *panel = new QDialog(m_learn->window());
        // The panel is opened without waiting for its result, so it has to delete itself when it
        // closes.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowTitle(text(QStringLiteral("ChoisirApplication"), QStringLiteral("Choose the application")));
        auto *layout = new QVBoxLayout(panel);
        auto *list = new QListWidget(panel);
        list->setAccessibleName(text(QStringLiteral("LabelApplications"), QStringLiteral("Applications")));
        layout->addWidget(list);
        const qint64 self = QCoreApplication::applicationPid();
        // Filled in step with the list widget and past the same filter, so a row number of the
        // widget is also an index here.
        QList<AccessibleApplication> applications;
        for (const AccessibleApplication &application : Accessibility::current()->applications()) {
            // The editor's own process is left out, and so are applications without a name, which
            // would be blank rows.
            if (application.pid == self || application.name.isEmpty())
                continue;
            applications.append(application);
            list->addItem(application.name);
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, panel);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, panel, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, panel, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, panel, &QDialog::accept);
        const std::weak_ptr<QVAction> weak = weak_from_this();
        // The panel belongs to the window and can outlive the view it was opened from. The view is
        // remembered so that accepting does nothing if another one has replaced it.
        const QPointer<QWidget> view = this->view();
        QObject::connect(panel, &QDialog::accepted, panel, [weak, view, this, list, applications] {
            // This is -1 when no application is selected, and OK then starts nothing.
            const int row = list->currentRow();
            if (!weak.lock() || !view || this->view() != view || row < 0 || row >= applications.size())
                return;
            startLearning(applications.at(row));
        });
        panel->open();
    }

    void startLearning(const AccessibleApplication &application)
    {
        // start() ends any earlier watch before it tries the new one, and false means that nothing
        // is being watched.
        if (!m_learning->start(application)) {
            alert(QStringLiteral("MenuImpossible"), QStringLiteral("The menus cannot be watched"),
                QStringLiteral("ApplicationPasCompatible"),
                QStringLiteral("The menus of %1 cannot be watched: it does not publish them on the accessibility bus."),
                application.name);
            return;
        }
        // The action's icon blinks as long as the watching lasts; learningEnded() stops it. The
        // button is updated only now because its title depends on isWatching().
        m_blinker->start(view(), imageValueWithSize(32));
        updateLearnButton();
    }

    void stopLearning()
    {
        // Null when no view was made or it is gone; ending an editing comes through here in that
        // case too. stop() sends no signal, so learningEnded() is called directly.
        if (m_learning)
            m_learning->stop();
        learningEnded();
    }

    void learningEnded()
    {
        if (m_blinker)
            m_blinker->stop();
        updateLearnButton();
    }

    // MenuLearning has already stopped by the time it reports the item, so only the button and the
    // blinker are set back here.
    void itemChosen(const AccessibleRef &item)
    {
        learningEnded();
        QVHostServices::current()->playClicSound();
        // Learning brought the other application to the front; this brings the editor's window
        // back.
        if (QWidget *window = view() ? view()->window() : nullptr) {
            window->raise();
            window->activateWindow();
        }
        // The mode in the field is given to every learned level. In mode 1 positions count from
        // the bottom: the second of five children gets 4, in the other modes 2.
        const int mode = m_mode->currentData().toInt();
        QStringList notFound;
        const auto path = MenuLearning::pathOfItem(*Accessibility::current(), item, mode == 1, &notFound);
        if (!path || path->isEmpty())
            return; // the tree could not be read: the address stays as it was
        // Each missing title has its own alert, and the address is still stored below with
        // position 0 for that level.
        for (const QString &title : notFound)
            alert(QStringLiteral("IndexNonTrouve1"), QStringLiteral("The title \u201c%1\u201d was not found"),
                QStringLiteral("IndexNonTrouve2"), QStringLiteral("Its position is left at 0: set it by hand."), title);
        QVariantList list;
        for (const MenuLearning::Level &level : *path)
            list.append(MenuShortcutData::level(level.name, level.index, mode));
        // The learned address replaces the whole list, so the former row means nothing any more.
        // The path is not empty here, so row 0 exists.
        m_shown = 0;
        // Levels and name change together in a single step, titled after the last level, the
        // chosen item.
        setValues({{kItems, list}}, nameWithLastLevel(list), false,
            undoTitle(
                QStringLiteral("AnnulerSelectionnerArticle"), QStringLiteral("Learn Menu Item %1"), path->last().name));
    }

    // The view owns all of these; the pointers turn null when it is deleted, which is why methods
    // that can run without a view test them.
    QPointer<QTableWidget> m_table;
    QPointer<QLineEdit> m_name;
    QPointer<QSpinBox> m_index;
    QPointer<QComboBox> m_mode;
    QPointer<QPushButton> m_remove;
    QPointer<QPushButton> m_learn;
    QPointer<QCheckBox> m_only;
    QPointer<MenuLearning> m_learning;
    QPointer<QVIconBlinker> m_blinker;
    // Index into the edited levels, counted from 0; -1 when no level is shown. The table's first
    // column shows it plus one.
    int m_shown = -1;
    // True only while valuesShown() changes rows and selection.
    bool m_updating = false;
};

} // namespace

std::shared_ptr<QVAction> MenuShortcutClass::createInstance() const
{
    // Shared ownership is required: makeView() and learnClicked() call weak_from_this(), and with
    // any other kind of ownership their guarded slots would do nothing.
    return std::make_shared<MenuShortcut>();
}

QOVA_REGISTER_PLUGIN(MenuShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<MenuShortcutClass>());
}
