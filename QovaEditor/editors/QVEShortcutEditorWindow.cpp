/*
 * Edits one shortcut in a window that works on copies of its values. displayWithShortcut loads the
 * icon, the name, the run parameters and the references to actions, launchers and contexts; edits
 * then stay in the controls and lists until OK writes them back and tells the managers to update.
 * Cancel drops them, and deletes a shortcut that is still new. While the window is open, store
 * notifications keep the actions list in step with actions changed elsewhere. Both ways out close
 * the window first, so observing has ended before the stores are touched.
 */
#include "QVEShortcutEditorWindow.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVContext.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVECustomImageView.h"
#include "QVEHooks.h"
#include "QVEImages.h"
#include "QVELaunchersManager.h"
#include "QVEModelsManager.h"
#include "QVENotifications.h"
#include "QVERunParamsEditor.h"
#include "QVERunParamsLabels.h"
#include "QVEShortcutEditorLog.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVHostServices.h"
#include "QVLauncher.h"
#include "QVShortcut.h"
#include "StripedTableView.h"
#include "UndoManager.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace QVEValues;

std::shared_ptr<QVEShortcutEditorWindow> QVEShortcutEditorWindow::make()
{
    return QVEEditingFrame::create<QVEShortcutEditorWindow>();
}

QVEShortcutEditorWindow::QVEShortcutEditorWindow()
    : QVEListsWindow(QVEEditingKind::shortcut(), QStringLiteral("SeulContextRaccourci"),
        QStringLiteral("A shortcut keeps at least one context."))
    , m_actions(new QVEActionRefList(this))
{
    m_iconWell = new QVECustomImageView(this);
    m_iconWell->setAccessibleName(QStringLiteral("Shortcut icon"));
    m_runParamsField = new QLabel(this);
    m_runParamsField->setAccessibleName(QStringLiteral("Run parameters"));
    m_runParamsButton
        = new QPushButton(withLetter(QVEStrings::text("ModifierParametres", "Run Parameters\u2026"), u'r'), this);
    m_runParamsButton->setAccessibleName(QStringLiteral("Edit run parameters"));

    // The base class builds the launcher and context tables; the actions table is this window's
    // own, which is why several methods below single it out and pass other tables on.
    m_actionsTable = makeTable(this, QStringLiteral("Actions"), m_actions);
    // The step number first, then the flag and the name; the list's columns keep their numbers.
    QHeaderView *header = m_actionsTable->horizontalHeader();
    header->moveSection(header->visualIndex(QVEActionRefList::StepColumn), 0);
    header->setSectionResizeMode(QVEAuxRefList::NameColumn, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    for (int column : {int(QVEActionRefList::StepColumn), int(QVEAuxRefList::ActiveColumn),
             int(QVEActionRefList::SuccessColumn), int(QVEActionRefList::FailureColumn)})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_addAction = makeAddButton(this, QStringLiteral("Add action"));
    m_removeAction = makeRemoveButton(this, QStringLiteral("Remove actions"));
    m_testButton = addButton(QVEStrings::text("Tester", "Test"), QStringLiteral("Test"));
    addList(m_actions, m_actionsTable, m_removeAction);
    // The first action given to an empty list gives the shortcut its icon.
    connect(m_actions, &QVEEditingList::entriesAdded, this, [this](int added) {
        // The count equals the number just added only if the list was empty before: two actions
        // dropped into an empty list give 2 == 2, while one more gives 3 against 1 and leaves the
        // icon alone.
        if (m_actions->count() == added)
            giveImageToShortcutFromActionAtIndex(0);
    });
    // The cast relies on makeTable building a StripedTableView; it is not checked at run time.
    connect(static_cast<StripedTableView *>(m_actionsTable), &StripedTableView::rowDoubleClicked, this,
        [this](int row, int column) { actionDoubleClicked(m_actions->index(row, column)); });
    connect(m_removeAction, &QPushButton::clicked, m_actions, &QVEEditingList::removeSelectedEntries);
    connect(m_runParamsButton, &QPushButton::clicked, this, [this] {
        // Held for the whole call, including the modal loop of the parameters panel, during which
        // other events are still handled.
        Busy busy(this);
        modifyRunParameters();
    });
    connect(m_testButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        test();
    });

    setIconWidget(m_iconWell);
    auto *content = new QWidget(this);
    auto *run = new QHBoxLayout;
    run->addWidget(m_runParamsField, 1);
    run->addWidget(m_runParamsButton);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(run);
    layout->addLayout(tableBox(content, withLetter(QVEStrings::text("Actions", "Actions"), u'a'), m_actionsTable,
                          m_addAction, m_removeAction),
        2);
    layout->addLayout(launchersAndContextsBox(content), 1);
    setContentWidget(content);

    // Keys: the window's own order through its controls, and the buttons by their letters.
    QWidget *order[] = {nameField(), m_runParamsButton, m_actionsTable, m_addAction, m_removeAction, launchersTable(),
        addLauncherButton(), removeButton(launchersTable()), contextsTable(), addContextButton(),
        removeButton(contextsTable()), m_testButton, helpButton(), cancelButton(), okButton()};
    // setTabOrder links one pair at a time, so the pairs are chained from the front; a control
    // added to the window needs its place in this array.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The letters r and a are already used above, for the run parameters and the actions table, so
    // a new letter must differ from these and from t, c and o.
    m_testButton->setText(withLetter(m_testButton->text(), u't'));
    cancelButton()->setText(withLetter(cancelButton()->text(), u'c'));
    okButton()->setText(withLetter(okButton()->text(), u'o'));
    content->setMinimumSize(600, 460);
}

QVEShortcutEditorWindow::~QVEShortcutEditorWindow() = default;

QVariantList QVEShortcutEditorWindow::editedActionsDictArray() const
{
    // Gives the references as they stand in the window, with edits the shortcut itself receives
    // only at OK.
    return m_actions->references();
}

// ---- Display ----

void QVEShortcutEditorWindow::displayWithShortcut(const std::shared_ptr<QVShortcut> &shortcut)
{
    // A window already editing refuses a second shortcut, since loading it would overwrite edits
    // not yet written back.
    if (!shortcut || isEdited())
        return;
    m_shortcut = shortcut;
    m_iconWell->setImage(shortcut->imageValue());
    // The history belongs to the shortcut, and the three lists share it, so steps in different
    // lists are undone in one common order. closeWindow has to take the lists' steps out again.
    qova::UndoManager *undo = shortcut->undoManager();
    m_actions->setUndoManager(undo);
    m_actions->setReferences(shortcut->actionsDictArray());
    setLauncherAndContextReferences(undo, shortcut->launchersDictArray(), shortcut->contextsDictArray());
    // A copy that the parameters panel replaces as a whole; the shortcut gets it in stopEditing.
    m_runParams = shortcut->runParametersDict();
    m_runParamsField->setText(QVERunParamsLabels::labelOfRunParametersDict(m_runParams));
    observeStores();
    openFrame(shortcut.get(), undo, shortcut->nameValue(), shortcut->editorRect());
    buildAddMenus();
    fillActionsMenu(m_addAction->menu(), this, [this](const QVariantMap &model) { newActionFromModel(model); });
    updateRemoveButtons();
}

void QVEShortcutEditorWindow::makeFront()
{
    QVEEditingFrame::makeFront();
}

QImage QVEShortcutEditorWindow::iconImage() const
{
    return m_iconWell->image();
}

void QVEShortcutEditorWindow::giveImageToShortcutFromActionAtIndex(int row)
{
    // A negative row stands for no selection. A reference whose action cannot be found gives no
    // object either, and in both cases the icon stays as it is.
    if (row < 0)
        return;
    if (const auto action = m_actions->auxAt(row))
        m_iconWell->setNewImage(action->imageValueWithSize(QVECustomImageView::kSize));
}

// ---- "+" menus ----

void QVEShortcutEditorWindow::newActionFromModel(const QVariantMap &model)
{
    const auto action = newActionWithModel(model);
    if (!action)
        return;
    // The new reference goes just below the selected row: 2 gives 3, and -1 gives 0, the top of
    // the list.
    const int row = m_actions->selectedRow() + 1;
    m_actions->addEntries({action->dictValue()}, true, {row}, row);
}

// ---- Commands of the lists ----

void QVEShortcutEditorWindow::editSelected(QTableView *table)
{
    if (table != m_actionsTable) {
        QVEListsWindow::editSelected(table);
        return;
    }
    const QList<quint32> ids = idsOf(m_actions, m_actions->selectedRows());
    // Opens the actions themselves, not their references in this list, so such edits do not wait
    // for this window's OK.
    if (!ids.isEmpty())
        QVEActionsManager::sharedManager().editActionsID(ids);
}

void QVEShortcutEditorWindow::runSelectedActions()
{
    const QList<quint32> ids = idsOf(m_actions, m_actions->selectedRows());
    if (!ids.isEmpty())
        QVEActionsManager::sharedManager().runActionsID(ids);
}

void QVEShortcutEditorWindow::editRunResultParametersOfSelectedAction()
{
    const int row = m_actions->selectedRow();
    if (row >= 0)
        m_actions->editRunResultParametersAt(row);
}

void QVEShortcutEditorWindow::actionDoubleClicked(const QModelIndex &index)
{
    // A double click may arrive with no valid cell behind it, so the row is checked before the
    // list is asked for it.
    if (!index.isValid() || index.row() >= m_actions->count())
        return;
    // The list decides what each column means, which keeps this window free of column numbers:
    // parameters open the panel for that row, and the action column opens the action's own editor.
    switch (QVEActionRefList::doubleClickOfColumn(index.column())) {
    case QVEActionRefList::DoubleClick::Parameters:
        m_actions->editRunResultParametersAt(index.row());
        break;
    case QVEActionRefList::DoubleClick::EditAction:
        if (const auto action = m_actions->auxAt(index.row()))
            QVEActionsManager::sharedManager().editActionsID({action->IDValue()});
        break;
    case QVEActionRefList::DoubleClick::Nothing:
        break;
    }
}

// ---- Table commands ----

QVEAuxRefList *QVEShortcutEditorWindow::auxListOf(const QAbstractItemView *table) const
{
    // Lets code that knows only a table find the matching list; the launcher and context tables
    // are resolved by the base class.
    return table == m_actionsTable ? m_actions : QVEListsWindow::auxListOf(table);
}

bool QVEShortcutEditorWindow::isEnabled(TableCommand command, QAbstractItemView *table)
{
    // The actions table adds its own commands to those of every list.
    if (table == m_actionsTable && isEdited()) {
        // These four need a selected row and nothing more. Other commands leave the switch and
        // follow the rules common to the lists, as does any command while nothing is being edited.
        switch (command) {
        case TableCommand::Duplicate:
        case TableCommand::Run:
        case TableCommand::EditRunParameters:
        case TableCommand::SetImageToObject:
            return m_actions->selectedRow() >= 0;
        default:
            break;
        }
    }
    return QVEListsWindow::isEnabled(command, table);
}

void QVEShortcutEditorWindow::perform(TableCommand command, QAbstractItemView *table)
{
    // The condition is asked again here, so a command sent without a look at the menu's state
    // still needs an edited window and a selected row before one of the cases below acts.
    if (table == m_actionsTable && isEnabled(command, table)) {
        switch (command) {
        case TableCommand::Duplicate:
            m_actions->substituteWithCopies(m_actions->selectedRows());
            return;
        case TableCommand::Run:
            runSelectedActions();
            return;
        case TableCommand::EditRunParameters:
            editRunResultParametersOfSelectedAction();
            return;
        case TableCommand::SetImageToObject:
            giveImageToShortcutFromActionAtIndex(m_actions->selectedRow());
            return;
        default:
            break;
        }
    }
    QVEListsWindow::perform(command, table);
}

QList<std::pair<TableCommand, QString>> QVEShortcutEditorWindow::contextMenuCommands(QAbstractItemView *table) const
{
    if (table != m_actionsTable)
        return QVEListsWindow::contextMenuCommands(table);
    // Replaces the base class's list instead of extending it, so a command left out here is not
    // offered for actions, even if perform can handle it.
    return {
        {TableCommand::EditTarget, QVEStrings::text("Editer", "Edit")},
        {TableCommand::EditRunParameters, QVEStrings::text("ParametresExecution", "Run and Result Parameters\u2026")},
        {TableCommand::Run, QVEStrings::text("Tester", "Test")},
        {TableCommand::Activate, QVEStrings::text("ActiverDesactiver", "Active")},
        {TableCommand::SetImageToObject, QVEStrings::text("UtiliserIcone", "Use Icon for the Shortcut")},
        {TableCommand::Duplicate, QVEStrings::text("Dupliquer", "Duplicate")},
        {TableCommand::Cut, QVEStrings::text("Couper", "Cut")},
        {TableCommand::Copy, QVEStrings::text("Copier", "Copy")},
        {TableCommand::Paste, QVEStrings::text("Coller", "Paste")},
        {TableCommand::Clear, QVEStrings::text("Enlever", "Remove")},
    };
}

// ---- Name and run parameters ----

void QVEShortcutEditorWindow::modifyRunParameters()
{
    // Checked on both sides of the panel: its modal loop handles other events, and the editing may
    // have ended by the time it returns. The result is then dropped.
    if (!isEdited())
        return;
    const QString title
        = QVEStrings::format(QStringLiteral("EditRunParamsShortcutTitle"), QStringLiteral("Shortcut %1"), {lastName()});
    const std::optional<QVariantMap> edited = QVERunParamsEditor::sharedEditor().editRunParameters(m_runParams, title);
    if (!edited || !isEdited())
        return;
    m_runParams = *edited;
    m_runParamsField->setText(QVERunParamsLabels::labelOfRunParametersDict(m_runParams));
}

void QVEShortcutEditorWindow::test()
{
    if (m_shortcut)
        m_shortcut->test();
}

// ---- Store notifications ----

void QVEShortcutEditorWindow::observeOwnStores(qova::NotificationCenter &center)
{
    // The handlers capture this window, so they must not outlive its editing; closeWindow
    // therefore begins with stopObserving.
    center.addObserver(
        QVENotifications::kUpdateActions, [this](const QString &, const QVariantMap &) { updateActions(); }, this);
    center.addObserver(
        QVENotifications::kSubstituteAction,
        [this](const QString &, const QVariantMap &info) {
            const QList<int> rows = substitute(m_actions, info);
            // A substitution counts as a replacement only if it names a new action that the store
            // can find. Otherwise the rows are gone, and their number is kept for the update that
            // follows.
            const bool replaced = info.contains(QVENotifications::kWithKey)
                && m_actions->kind().objectWithID(info.value(QVENotifications::kWithKey).toUInt());
            if (!replaced)
                m_actionRowsDeleted += int(rows.size());
        },
        this);
}

// Counts removals from two sources and resets the kept number by exchange, so a deletion is
// counted for one update only. With three rows of which a deletion took two, the sum is 0 + 2 and
// one row is left, so the shortcut takes that action's icon and name. A later update finds 0 and
// keeps what the user has typed since.
void QVEShortcutEditorWindow::updateActions()
{
    // Rows of a deleted action leave with its deletion notice, just before this update.
    const int removed = m_actions->removeStaleEntries() + std::exchange(m_actionRowsDeleted, 0);
    // Repaints every cell, as an action's name or icon may have changed without its reference
    // changing. An empty list is skipped because it has no last row to name.
    if (m_actions->count() > 0)
        Q_EMIT m_actions->dataChanged(
            m_actions->index(0, 0), m_actions->index(m_actions->count() - 1, m_actions->columnCount() - 1));
    // Down to one action by this update: the shortcut takes its icon and name. An
    // update that removed nothing (another window's OK) leaves the name the user
    // typed.
    if (removed > 0 && m_actions->count() == 1) {
        giveImageToShortcutFromActionAtIndex(0);
        if (const auto action = m_actions->auxAt(0))
            setName(action->nameValue(), false, {});
    }
}

// ---- OK and Cancel ----

void QVEShortcutEditorWindow::closeWindow()
{
    // Observing ends first, so the updates that OK or Cancel sends afterwards do not come back to
    // this window's lists.
    stopObserving();
    const QRectF rect = closeFrame();
    dropListsUndoSteps();
    // The window's place is kept after Cancel as well as after OK. Callers must reset m_shortcut
    // only after this call, or the place is lost.
    if (m_shortcut)
        m_shortcut->setEditorRect(rect);
}

void QVEShortcutEditorWindow::stopEditing()
{
    Busy busy(this);
    // endFieldEditing can refuse, and the window then stays open with nothing written.
    if (!isEdited() || !m_shortcut || !endFieldEditing())
        return;
    // A second owner keeps the shortcut alive after m_shortcut is reset below, until the last call
    // on it.
    const std::shared_ptr<QVShortcut> shortcut = m_shortcut;
    // The name is read while the window is still open, before closeWindow takes the frame down.
    const QString name = nameField()->text();
    closeWindow();
    shortcut->setNameValue(name);
    const QImage icon = m_iconWell->image();
    // An empty icon well gives the shortcut the default image, so no null image is stored.
    shortcut->setImageValue(icon.isNull() ? QVEImages::imageWithName(QStringLiteral("default")) : icon);
    shortcut->setActionsDictArray(m_actions->references());
    shortcut->setLaunchersDictArray(launchersList()->references());
    shortcut->setContextsDictArray(contextsList()->references());
    shortcut->setRunParametersDict(m_runParams);
    // From here on the shortcut counts as kept: a later Cancel no longer deletes it.
    shortcut->setIsNew(false);
    // The managers are told only after every value is written, so whoever reacts to an update
    // reads the finished shortcut and not a mix of old and new.
    QVEContextsManager::sharedManager().updateContexts();
    QVELaunchersManager::sharedManager().updateLaunchers();
    QVEShortcutsManager::sharedManager().updateShortcuts();
    QVEActionsManager::sharedManager().updateActions();
    // The window lets go of the shortcut before the shortcut releases its editor, so neither still
    // holds the other afterwards.
    m_shortcut.reset();
    shortcut->releaseEditor();
}

void QVEShortcutEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_shortcut)
        return;
    const std::shared_ptr<QVShortcut> shortcut = m_shortcut;
    // The fields are not asked to end their editing here, because their contents are dropped in
    // any case.
    closeWindow();
    m_shortcut.reset();
    // A shortcut that has not been through OK yet exists only for this editing, so Cancel removes
    // it from the store by its ID. An older one keeps its stored values, since the edits stayed in
    // the window.
    if (shortcut->isNew())
        QVEShortcutsManager::sharedManager().delShortcutsID({shortcut->IDValue()}, true, false, false);
    shortcut->releaseEditor();
}
