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

namespace {

QString text(const char *key, const char *defaultValue)
{
    return QVEStrings::localized(QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

StripedTableView *makeTable(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *table = new StripedTableView(parent);
    table->setAccessibleName(name);
    table->setModel(model);
    // Double-clicks act by column (the window's own handler), never as the Edit command.
    table->setEditsOnDoubleClick(false);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Rows move by the list's own row move; the view never clears or removes dragged cells.
    table->setDragDropOverwriteMode(false);
    table->setDefaultDropAction(Qt::MoveAction);
    return table;
}

QToolButton *makeAddButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("+"));
    button->setAccessibleName(name);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

QPushButton *makeRemoveButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(QStringLiteral("\u2212"), parent);
    button->setAccessibleName(name);
    button->setFixedWidth(32);
    return button;
}

// The text with its key letter marked (Alt+letter): the letter's first place, else the first one.
QString withLetter(const QString &text, QChar letter)
{
    if (text.contains(u'&'))
        return text;
    const qsizetype at = text.indexOf(letter, 0, Qt::CaseInsensitive);
    QString marked = text;
    return marked.insert(at < 0 ? 0 : at, u'&');
}

QAction *heading(QMenu *menu, const QString &title, const QIcon &icon = {})
{
    QAction *action = menu->addAction(icon, title);
    action->setEnabled(false);
    return action;
}

QList<quint32> idsOf(const QVEAuxRefList *list, const QList<int> &rows)
{
    QList<quint32> ids;
    for (const int row : rows) {
        if (const auto object = list->auxAt(row))
            ids.append(object->IDValue());
    }
    return ids;
}

} // namespace

std::shared_ptr<QVEShortcutEditorWindow> QVEShortcutEditorWindow::make()
{
    return QVEEditingFrame::create<QVEShortcutEditorWindow>();
}

QVEShortcutEditorWindow::QVEShortcutEditorWindow()
    : QVEEditingFrame(QVEEditingKind::shortcut())
    , m_actions(new QVEActionRefList(this))
    , m_launchers(new QVEAuxRefList(QVEAuxRefList::launchersKind(), this))
    , m_contexts(new QVEAuxRefList(QVEAuxRefList::contextsKind(), this))
{
    m_iconWell = new QVECustomImageView(this);
    m_iconWell->setAccessibleName(QStringLiteral("Shortcut icon"));
    m_runParamsField = new QLabel(this);
    m_runParamsField->setAccessibleName(QStringLiteral("Run parameters"));
    m_runParamsButton = new QPushButton(withLetter(text("ModifierParametres", "Run Parameters\u2026"), u'r'), this);
    m_runParamsButton->setAccessibleName(QStringLiteral("Edit run parameters"));

    m_actionsTable = makeTable(this, QStringLiteral("Actions"), m_actions);
    m_launchersTable = makeTable(this, QStringLiteral("Launchers"), m_launchers);
    m_contextsTable = makeTable(this, QStringLiteral("Contexts"), m_contexts);
    // The step number first, then the flag and the name; the list's columns keep their numbers.
    QHeaderView *header = m_actionsTable->horizontalHeader();
    header->moveSection(header->visualIndex(QVEActionRefList::StepColumn), 0);
    header->setSectionResizeMode(QVEAuxRefList::NameColumn, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    for (int column : {int(QVEActionRefList::StepColumn), int(QVEAuxRefList::ActiveColumn),
             int(QVEActionRefList::SuccessColumn), int(QVEActionRefList::FailureColumn)})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    for (QTableView *table : {m_launchersTable, m_contextsTable})
        table->horizontalHeader()->setSectionResizeMode(QVEAuxRefList::ActiveColumn, QHeaderView::ResizeToContents);
    m_addAction = makeAddButton(this, QStringLiteral("Add action"));
    m_addLauncher = makeAddButton(this, QStringLiteral("Add launcher"));
    m_addContext = makeAddButton(this, QStringLiteral("Add context"));
    m_removeAction = makeRemoveButton(this, QStringLiteral("Remove actions"));
    m_removeLauncher = makeRemoveButton(this, QStringLiteral("Remove launchers"));
    m_removeContext = makeRemoveButton(this, QStringLiteral("Remove contexts"));
    m_testButton = addButton(text("Tester", "Test"), QStringLiteral("Test"));
    const std::pair<QVEEditingList *, QTableView *> pairs[]
        = {{m_actions, m_actionsTable}, {m_launchers, m_launchersTable}, {m_contexts, m_contextsTable}};
    for (const auto &[list, table] : pairs) {
        list->setView(table);
        static_cast<StripedTableView *>(table)->setCommandTarget(this);
        connect(list, &QVEEditingList::entriesAdded, this, &QVEShortcutEditorWindow::updateRemoveButtons);
        connect(list, &QVEEditingList::entriesRemoved, this, &QVEShortcutEditorWindow::updateRemoveButtons);
        connect(list, &QVEEditingList::entriesMoved, this, [table] { table->viewport()->update(); });
    }
    // The first action given to an empty list gives the shortcut its icon.
    connect(m_actions, &QVEEditingList::entriesAdded, this, [this](int added) {
        if (m_actions->count() == added)
            giveImageToShortcutFromActionAtIndex(0);
    });
    connect(m_actions, &QVEAuxRefList::objectsDropped, this, [this] { raise(); });
    connect(m_launchers, &QVEAuxRefList::objectsDropped, this, [this] { raise(); });
    connect(m_contexts, &QVEAuxRefList::objectsDropped, this, [this] { raise(); });
    connect(static_cast<StripedTableView *>(m_actionsTable), &StripedTableView::rowDoubleClicked, this,
        [this](int row, int column) { actionDoubleClicked(m_actions->index(row, column)); });
    for (QTableView *table : {m_launchersTable, m_contextsTable}) {
        connect(static_cast<StripedTableView *>(table), &StripedTableView::rowDoubleClicked, this,
            [this, table](int, int column) {
                if (column == QVEAuxRefList::NameColumn)
                    editSelected(table);
            });
    }
    connect(m_removeAction, &QPushButton::clicked, m_actions, &QVEEditingList::removeSelectedEntries);
    connect(m_removeLauncher, &QPushButton::clicked, m_launchers, &QVEEditingList::removeSelectedEntries);
    connect(m_removeContext, &QPushButton::clicked, this, &QVEShortcutEditorWindow::removeSelectedContexts);
    connect(m_runParamsButton, &QPushButton::clicked, this, [this] {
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
    const auto tableBox = [content](const QString &title, QTableView *table, QToolButton *add, QPushButton *remove) {
        auto *box = new QVBoxLayout;
        auto *label = new QLabel(title, content);
        label->setBuddy(table);
        box->addWidget(label);
        box->addWidget(table, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        box->addLayout(buttons);
        return box;
    };
    auto *lower = new QHBoxLayout;
    lower->addLayout(
        tableBox(withLetter(text("Lanceurs", "Launchers"), u'l'), m_launchersTable, m_addLauncher, m_removeLauncher),
        1);
    lower->addLayout(
        tableBox(withLetter(text("Contextes", "Contexts"), u'x'), m_contextsTable, m_addContext, m_removeContext), 1);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(run);
    layout->addLayout(
        tableBox(withLetter(text("Actions", "Actions"), u'a'), m_actionsTable, m_addAction, m_removeAction), 2);
    layout->addLayout(lower, 1);
    setContentWidget(content);

    // Keys: the window's own order through its controls, and the buttons by their letters.
    QWidget *order[] = {nameField(), m_runParamsButton, m_actionsTable, m_addAction, m_removeAction, m_launchersTable,
        m_addLauncher, m_removeLauncher, m_contextsTable, m_addContext, m_removeContext, m_testButton, helpButton(),
        cancelButton(), okButton()};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_testButton->setText(withLetter(m_testButton->text(), u't'));
    cancelButton()->setText(withLetter(cancelButton()->text(), u'c'));
    okButton()->setText(withLetter(okButton()->text(), u'o'));
    content->setMinimumSize(600, 460);
}

QVEShortcutEditorWindow::~QVEShortcutEditorWindow()
{
    stopObserving();
    for (QTableView *table : {m_actionsTable, m_launchersTable, m_contextsTable})
        TableCommandTarget::detach(table);
}

QVariantList QVEShortcutEditorWindow::editedActionsDictArray() const
{
    return m_actions->references();
}

QPushButton *QVEShortcutEditorWindow::removeButton(QTableView *table) const
{
    if (table == m_actionsTable)
        return m_removeAction;
    if (table == m_launchersTable)
        return m_removeLauncher;
    if (table == m_contextsTable)
        return m_removeContext;
    return nullptr;
}

QVEAuxRefList *QVEShortcutEditorWindow::listOf(const QAbstractItemView *table) const
{
    if (table == m_actionsTable)
        return m_actions;
    if (table == m_launchersTable)
        return m_launchers;
    if (table == m_contextsTable)
        return m_contexts;
    return nullptr;
}

// ---- Display ----

void QVEShortcutEditorWindow::displayWithShortcut(const std::shared_ptr<QVShortcut> &shortcut)
{
    if (!shortcut || isEdited())
        return;
    m_shortcut = shortcut;
    m_iconWell->setImage(shortcut->imageValue());
    qova::UndoManager *undo = shortcut->undoManager();
    const std::pair<QVEEditingList *, QVariantList> lists[] = {{m_actions, shortcut->actionsDictArray()},
        {m_launchers, shortcut->launchersDictArray()}, {m_contexts, shortcut->contextsDictArray()}};
    for (const auto &[list, references] : lists) {
        list->setUndoManager(undo);
        list->setReferences(references);
    }
    m_runParams = shortcut->runParametersDict();
    m_runParamsField->setText(QVERunParamsLabels::labelOfRunParametersDict(m_runParams));
    observeStores();
    openFrame(shortcut.get(), undo, shortcut->nameValue(), shortcut->editorRect());
    buildAddMenus();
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
    if (row < 0)
        return;
    if (const auto action = m_actions->auxAt(row))
        m_iconWell->setNewImage(action->imageValueWithSize(QVECustomImageView::kSize));
}

void QVEShortcutEditorWindow::updateRemoveButtons()
{
    for (QTableView *table : {m_actionsTable, m_launchersTable, m_contextsTable})
        removeButton(table)->setEnabled(!listOf(table)->selectedRows().isEmpty());
}

void QVEShortcutEditorWindow::buildAddMenus()
{
    // Actions: the families that have models, each a disabled heading over its
    // models.
    QMenu *actions = m_addAction->menu();
    actions->clear();
    heading(actions, text("Nouveau...", "New\u2026"));
    for (const QVariant &familyValue : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        const QVariantMap family = familyValue.toMap();
        heading(actions, family.value(QStringLiteral("title")).toString(),
            QIcon(QPixmap::fromImage(family.value(QStringLiteral("image")).value<QImage>())));
        for (const QVariant &modelValue : family.value(QStringLiteral("models")).toList()) {
            const QVariantMap model = modelValue.toMap();
            QAction *item
                = actions->addAction(QStringLiteral("    ") + model.value(QStringLiteral("modeltitle")).toString());
            connect(item, &QAction::triggered, this, [this, model] { newActionFromModel(model); });
        }
    }
    actions->addSeparator();
    showLibraryItem(actions, QVEWindowServices::LibraryActions);

    QMenu *launchers = m_addLauncher->menu();
    launchers->clear();
    heading(launchers, text("Nouveau...", "New\u2026"));
    for (const QVariant &entryValue : QVELaunchersManager::sharedManager().launchersMenuEntries()) {
        const QVariantMap entry = entryValue.toMap();
        const QVariantList variants = entry.value(QStringLiteral("variants")).toList();
        const QIcon icon(QPixmap::fromImage(
            QVEImages::imageWithName(QStringLiteral("launcher%1").arg(entry.value(QStringLiteral("type")).toInt()))));
        const QString title = entry.value(QStringLiteral("title")).toString();
        if (variants.size() == 1) {
            const QVariantMap launcher = variants.first().toMap();
            connect(launchers->addAction(icon, title), &QAction::triggered, this,
                [this, launcher] { newLauncherFromTemplate(launcher); });
            continue;
        }
        heading(launchers, title, icon);
        for (const QVariant &variant : variants) {
            const QVariantMap launcher = variant.toMap();
            connect(launchers->addAction(QStringLiteral("    ") + QVLauncher::nameOfLauncherWithDict(launcher)),
                &QAction::triggered, this, [this, launcher] { newLauncherFromTemplate(launcher); });
        }
    }
    launchers->addSeparator();
    showLibraryItem(launchers, QVEWindowServices::LibraryLaunchers);

    QMenu *contexts = m_addContext->menu();
    contexts->clear();
    heading(contexts, text("Nouveau...", "New\u2026"));
    for (int type = QVContext::AppFrontmost; type <= QVContext::AppNotRunning; ++type) {
        connect(contexts->addAction(QVContext::descriptionForContextType(type)), &QAction::triggered, this,
            [this, type] { newContextOfType(type); });
    }
    contexts->addSeparator();
    showLibraryItem(contexts, QVEWindowServices::LibraryContexts);
}

void QVEShortcutEditorWindow::showLibraryItem(QMenu *menu, int tab)
{
    QAction *item = menu->addAction(text("AfficherBibliotheque", "Show Library"));
    item->setObjectName(QStringLiteral("AfficherBibliotheque%1").arg(tab));
    connect(item, &QAction::triggered, this, [tab] { QVEWindowServices::current()->displayLibrary(tab); });
}

// ---- "+" menus ----

void QVEShortcutEditorWindow::newActionFromModel(const QVariantMap &model)
{
    auto &store = QVEActionsManager::sharedManager();
    const quint32 before = QVAction::currentActionID();
    store.addActionsWithModels({model}, false);
    if (QVAction::currentActionID() == before)
        return;
    const auto action = store.actionWithID(QVAction::currentActionID() - 1);
    if (!action)
        return;
    const int row = m_actions->selectedRow() + 1;
    m_actions->addEntries({action->dictValue()}, true, {row}, row);
}

void QVEShortcutEditorWindow::newLauncherFromTemplate(const QVariantMap &launcher)
{
    const auto made = QVELaunchersManager::sharedManager().newLauncherWithDict(launcher);
    if (!made)
        return;
    if (const int listed = m_launchers->indexOfID(made->IDValue()); listed >= 0) {
        m_launchers->selectRow(listed);
        return;
    }
    const int row = m_launchers->selectedRow() + 1;
    m_launchers->addEntries({made->dictValue()}, true, {row}, row);
}

void QVEShortcutEditorWindow::newContextOfType(int type)
{
    auto &store = QVEContextsManager::sharedManager();
    const quint32 before = QVContext::currentContextID();
    store.newContextForType(type);
    if (QVContext::currentContextID() == before)
        return;
    const auto context = store.contextWithID(QVContext::currentContextID() - 1);
    if (!context)
        return;
    const int row = m_contexts->selectedRow() + 1;
    m_contexts->addEntries({context->dictValue()}, true, {row}, row);
}

// ---- Commands of the lists ----

bool QVEShortcutEditorWindow::removeSelectedContexts()
{
    const QList<int> rows = m_contexts->selectedRows();
    if (rows.isEmpty())
        return false;
    if (rows.size() >= m_contexts->count()) {
        QVHostServices::current()->runAlertPanel(text("ImpossibleEnleverContexte", "The contexts cannot be removed"),
            text("SeulContextRaccourci", "A shortcut keeps at least one context."), QStringLiteral("OK"), {}, {});
        return false;
    }
    return m_contexts->removeSelectedEntries();
}

void QVEShortcutEditorWindow::editSelected(QTableView *table)
{
    QVEAuxRefList *list = listOf(table);
    if (!list)
        return;
    const QList<quint32> ids = idsOf(list, list->selectedRows());
    if (ids.isEmpty())
        return;
    if (list == m_actions)
        QVEActionsManager::sharedManager().editActionsID(ids);
    else if (list == m_launchers)
        QVELaunchersManager::sharedManager().editLaunchersID(ids);
    else
        QVEContextsManager::sharedManager().editContextsID(ids);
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
    if (!index.isValid() || index.row() >= m_actions->count())
        return;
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

bool QVEShortcutEditorWindow::isEnabled(TableCommand command, QAbstractItemView *table)
{
    QVEAuxRefList *list = listOf(table);
    if (!list || !isEdited())
        return false;
    const bool selection = list->selectedRow() >= 0;
    const bool actions = list == m_actions;
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Copy:
    case TableCommand::Clear:
    case TableCommand::EditTarget:
    case TableCommand::Activate:
        return selection;
    case TableCommand::Paste:
        return list->canPaste(QGuiApplication::clipboard()->mimeData());
    case TableCommand::Duplicate:
    case TableCommand::Run:
    case TableCommand::EditRunParameters:
    case TableCommand::SetImageToObject:
        return actions && selection;
    default:
        return false;
    }
}

void QVEShortcutEditorWindow::perform(TableCommand command, QAbstractItemView *table)
{
    if (!isEnabled(command, table))
        return;
    QVEAuxRefList *list = listOf(table);
    switch (command) {
    case TableCommand::Cut:
        if (list == m_contexts && list->selectedRows().size() >= list->count()) {
            // The references reach the clipboard; the last context stays.
            list->copySelected();
            removeSelectedContexts();
        } else {
            list->cutSelected();
        }
        break;
    case TableCommand::Copy:
        list->copySelected();
        break;
    case TableCommand::Paste:
        list->paste(QGuiApplication::clipboard()->mimeData());
        break;
    case TableCommand::Clear:
        if (list == m_contexts)
            removeSelectedContexts();
        else
            list->removeSelectedEntries();
        break;
    case TableCommand::EditTarget:
        editSelected(qobject_cast<QTableView *>(table));
        break;
    case TableCommand::Activate:
        list->invertActiveOfSelected();
        break;
    case TableCommand::Duplicate:
        m_actions->substituteWithCopies(m_actions->selectedRows());
        break;
    case TableCommand::Run:
        runSelectedActions();
        break;
    case TableCommand::EditRunParameters:
        editRunResultParametersOfSelectedAction();
        break;
    case TableCommand::SetImageToObject:
        giveImageToShortcutFromActionAtIndex(m_actions->selectedRow());
        break;
    default:
        break;
    }
}

QMenu *QVEShortcutEditorWindow::contextMenu(QContextMenuEvent *event, QAbstractItemView *table)
{
    QVEAuxRefList *list = listOf(table);
    if (!list)
        return nullptr;
    table->setFocus(Qt::PopupFocusReason);
    // The clicked row alone, when it was not selected.
    const QModelIndex clicked = table->indexAt(table->viewport()->mapFromGlobal(event->globalPos()));
    if (clicked.isValid() && !list->selectedRows().contains(clicked.row()))
        list->selectRow(clicked.row());
    auto *menu = new QMenu(this);
    const std::pair<TableCommand, QString> items[] = {
        {TableCommand::EditTarget, text("Editer", "Edit")},
        {TableCommand::EditRunParameters, text("ParametresExecution", "Run and Result Parameters\u2026")},
        {TableCommand::Run, text("Tester", "Test")},
        {TableCommand::Activate, text("ActiverDesactiver", "Active")},
        {TableCommand::SetImageToObject, text("UtiliserIcone", "Use Icon for the Shortcut")},
        {TableCommand::Duplicate, text("Dupliquer", "Duplicate")},
        {TableCommand::Cut, text("Couper", "Cut")},
        {TableCommand::Copy, text("Copier", "Copy")},
        {TableCommand::Paste, text("Coller", "Paste")},
        {TableCommand::Clear, text("Enlever", "Remove")},
    };
    for (const auto &[command, title] : items) {
        if (listOf(table) != m_actions
            && (command == TableCommand::EditRunParameters || command == TableCommand::Run
                || command == TableCommand::SetImageToObject || command == TableCommand::Duplicate))
            continue;
        QAction *item = menu->addAction(title);
        item->setEnabled(isEnabled(command, table));
        QPointer<QAbstractItemView> view = table;
        connect(item, &QAction::triggered, this, [this, command, view] {
            if (view)
                perform(command, view);
        });
    }
    return menu;
}

qova::UndoManager *QVEShortcutEditorWindow::undoManager(QAbstractItemView *)
{
    return m_shortcut ? m_shortcut->undoManager() : nullptr;
}

// ---- Name and run parameters ----

void QVEShortcutEditorWindow::modifyRunParameters()
{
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

void QVEShortcutEditorWindow::observeStores()
{
    if (m_observing)
        return;
    m_observing = true;
    auto &center = qova::NotificationCenter::defaultCenter();
    center.addObserver(
        QVENotifications::kUpdateActions, [this](const QString &, const QVariantMap &) { updateActions(); }, this);
    center.addObserver(
        QVENotifications::kUpdateLaunchers, [this](const QString &, const QVariantMap &) { updateList(m_launchers); },
        this);
    center.addObserver(
        QVENotifications::kUpdateContexts, [this](const QString &, const QVariantMap &) { updateList(m_contexts); },
        this);
    center.addObserver(
        QVENotifications::kSubstituteAction,
        [this](const QString &, const QVariantMap &info) { substitute(m_actions, info); }, this);
    center.addObserver(
        QVENotifications::kSubstituteLauncher,
        [this](const QString &, const QVariantMap &info) { substitute(m_launchers, info); }, this);
    center.addObserver(
        QVENotifications::kSubstituteContext,
        [this](const QString &, const QVariantMap &info) { substitute(m_contexts, info); }, this);
}

void QVEShortcutEditorWindow::stopObserving()
{
    if (!m_observing)
        return;
    m_observing = false;
    qova::NotificationCenter::defaultCenter().removeObserver(this);
}

void QVEShortcutEditorWindow::updateList(QVEAuxRefList *list)
{
    list->removeStaleEntries();
    // Names and icons may have changed.
    if (list->count() > 0)
        Q_EMIT list->dataChanged(list->index(0, 0), list->index(list->count() - 1, list->columnCount() - 1));
}

void QVEShortcutEditorWindow::updateActions()
{
    // Rows of a deleted action leave with its deletion notice, just before this update.
    const int removed = m_actions->removeStaleEntries() + std::exchange(m_actionRowsDeleted, 0);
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

void QVEShortcutEditorWindow::substitute(QVEAuxRefList *list, const QVariantMap &userInfo)
{
    const quint32 what = userInfo.value(QVENotifications::kWhatKey).toUInt();
    QVariantMap replacement;
    if (userInfo.contains(QVENotifications::kWithKey)) {
        const auto object = list->kind().objectWithID(userInfo.value(QVENotifications::kWithKey).toUInt());
        if (object)
            replacement = object->dictValue();
    }
    const QList<int> rows = list->substitute(what, replacement);
    if (list == m_actions && replacement.isEmpty())
        m_actionRowsDeleted += int(rows.size());
}

// ---- OK and Cancel ----

void QVEShortcutEditorWindow::closeWindow()
{
    stopObserving();
    const QRectF rect = closeFrame();
    for (QVEEditingList *list : {static_cast<QVEEditingList *>(m_actions), static_cast<QVEEditingList *>(m_launchers),
             static_cast<QVEEditingList *>(m_contexts)})
        list->dropUndoSteps();
    if (m_shortcut)
        m_shortcut->setEditorRect(rect);
}

void QVEShortcutEditorWindow::stopEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_shortcut || !endFieldEditing())
        return;
    const std::shared_ptr<QVShortcut> shortcut = m_shortcut;
    const QString name = nameField()->text();
    closeWindow();
    shortcut->setNameValue(name);
    const QImage icon = m_iconWell->image();
    shortcut->setImageValue(icon.isNull() ? QVEImages::imageWithName(QStringLiteral("default")) : icon);
    shortcut->setActionsDictArray(m_actions->references());
    shortcut->setLaunchersDictArray(m_launchers->references());
    shortcut->setContextsDictArray(m_contexts->references());
    shortcut->setRunParametersDict(m_runParams);
    shortcut->setIsNew(false);
    QVEContextsManager::sharedManager().updateContexts();
    QVELaunchersManager::sharedManager().updateLaunchers();
    QVEShortcutsManager::sharedManager().updateShortcuts();
    QVEActionsManager::sharedManager().updateActions();
    m_shortcut.reset();
    shortcut->releaseEditor();
}

void QVEShortcutEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_shortcut)
        return;
    const std::shared_ptr<QVShortcut> shortcut = m_shortcut;
    closeWindow();
    m_shortcut.reset();
    if (shortcut->isNew())
        QVEShortcutsManager::sharedManager().delShortcutsID({shortcut->IDValue()}, true, false, false);
    shortcut->releaseEditor();
}
