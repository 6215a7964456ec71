/*
 * Edits one context in a window: displayWithContext() loads the stored name, icon, application and
 * rules, the editing methods change these working copies, and then stopEditing() writes them back
 * or abortEditing() leaves them behind. The rules live in the m_rules model, which m_table shows;
 * buttons, clicks, the context menu and table commands all end in the same rule methods. Name and
 * application changes register their undo step here, while rule changes go through the list, which
 * is given the context's undo manager too. The rule panel and the question about an equal context
 * run event loops, so the window's state is checked again after them.
 */
#include "ContextEditorWindow.h"

#include "ApplicationMenuButton.h"
#include "ContextRulesList.h"
#include "DesktopApplications.h"
#include "EditorApplicationLookups.h"
#include "LauncherEditorAlerts.h"
#include "QVECustomImageView.h"
#include "QVERuleEditor.h"
#include "StripedTableView.h"
#include "UndoManager.h"

#include <QVContext.h>
#include <QVEContextsManager.h>
#include <QVEImages.h>
#include <QVEPasteboard.h>
#include <QVEStrings.h>

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;

namespace {

// Key of the watched application in a context's parameters; it is read on opening and written on
// OK, for application types only.
const QString kApplication = QStringLiteral("contextactivatedapplication");

// The name an application context takes from its application: the type's "NomContexte%d" text
// with the application's name.
QString nameForApplication(int type, const QString &displayName)
{
    // Indexed by context type, so the order of these texts must follow the type numbers.
    static const char *const english[] = {
        "All applications", "When %1 is in front", "When %1 is not in front", "While %1 runs", "While %1 does not run"};
    // Type 2 with the name "Editor" looks up "NomContexte2" and falls back to "When Editor is not
    // in front". The range test keeps the array index within 0 to 4; for another type the fallback
    // is the bare application name.
    const QString fallback = type >= 0 && type <= 4 ? QString::fromLatin1(english[type]) : QStringLiteral("%1");
    return QVEStrings::format(QStringLiteral("NomContexte%1").arg(type), fallback, {displayName});
}

// An executable without an icon gives a null image, because a null QIcon yields a null pixmap.
QImage applicationIcon(const QString &path, int size)
{
    const QIcon icon = editorIconForExecutable(path);
    return icon.pixmap(size, size).toImage();
}

} // namespace

// Builds the window without a context; texts, rules and the application stay empty until
// displayWithContext() fills them. The order matters in places: the table needs its model before
// its header columns and its selection model can be set up.
ContextEditorWindow::ContextEditorWindow()
    : QVEEditingFrame(QVEEditingKind::context())
{
    m_icon = new QVECustomImageView(this);
    m_icon->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteIcon")));
    setIconWidget(m_icon);

    auto *content = new QWidget(this);
    m_description = new QLabel(content);
    m_description->setWordWrap(true);
    m_description->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDescription")));
    m_appRow = new QWidget(content);
    m_appButton = new ApplicationMenuButton(m_appRow);
    useEditorLookups(m_appButton);
    auto *appForm = new QFormLayout(m_appRow);
    appForm->setContentsMargins(0, 0, 0, 0);
    appForm->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteApplication")), m_appButton);

    // The list belongs to the window and the table only displays it, so the rules are read and
    // changed through m_rules, with the table supplying the selection.
    m_rules = new ContextRulesList(this);
    m_table = new StripedTableView(content);
    m_table->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteRules")));
    m_table->setModel(m_rules);
    m_rules->setView(m_table);
    // In-place editing is off because a click already has a meaning here: tableClicked() switches
    // the rule or opens its panel.
    m_table->setEditsOnDoubleClick(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    // Drag and drop works both ways, with a move as the default, so dragging a rule inside the
    // table reorders it instead of copying it.
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(ContextRulesList::ActiveColumn, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setCommandTarget(this);

    m_addButton = new QToolButton(content);
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteAddARule")));
    // The button has no action of its own: pressing it opens the menu at once, and the chosen
    // entry passes its rule type to newRuleForType().
    m_addButton->setPopupMode(QToolButton::InstantPopup);
    auto *addMenu = new QMenu(m_addButton);
    addMenu->addAction(QVEImages::iconWithName(QStringLiteral("rule0")),
        LauncherEditorAlerts::text(QStringLiteral("DesactiverTousRaccourcis")), this, [this] { newRuleForType(0); });
    addMenu->addAction(QVEImages::iconWithName(QStringLiteral("rule1")),
        LauncherEditorAlerts::text(QStringLiteral("TexteOneHotKeyOff")), this, [this] { newRuleForType(1); });
    m_addButton->setMenu(addMenu);
    m_deleteButton = new QToolButton(content);
    m_deleteButton->setText(QStringLiteral("−"));
    m_deleteButton->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDeleteTheSelectedRules")));
    connect(m_deleteButton, &QToolButton::clicked, this, &ContextEditorWindow::deleteSelectedRules);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_description);
    layout->addWidget(m_appRow);
    layout->addWidget(new QLabel(LauncherEditorAlerts::text(QStringLiteral("TexteWhileTheContextIsActive")), content));
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    setContentWidget(content);

    connect(
        m_appButton, &ApplicationMenuButton::applicationChosen, this, &ContextEditorWindow::modifyApplicationFromMenu);
    connect(m_appButton, &ApplicationMenuButton::otherRequested, this, &ContextEditorWindow::modifyApplication);
    connect(m_table, &QAbstractItemView::clicked, this, &ContextEditorWindow::tableClicked);
    // setModel() gives a view a new selection model, so this connection must be made after the
    // model is set and made again if the model is ever replaced.
    connect(
        m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ContextEditorWindow::updateButtons);
    // Rows that come or go can change what is selected, so the delete button is also refreshed on
    // these signals.
    connect(m_rules, &QAbstractItemModel::rowsInserted, this, &ContextEditorWindow::updateButtons);
    connect(m_rules, &QAbstractItemModel::rowsRemoved, this, &ContextEditorWindow::updateButtons);
    resize(460, 380);
}

ContextEditorWindow::~ContextEditorWindow()
{
    // The table is a child widget and is destroyed by the base class, after this class's part is
    // gone. Detaching it here keeps it from calling back into a command target that no longer
    // exists.
    TableCommandTarget::detach(m_table);
}

// Fills the working copies from the context and opens the frame last, when the widgets already
// show their values. A null context leaves the window as it was.
void ContextEditorWindow::displayWithContext(const std::shared_ptr<QVContext> &context)
{
    if (!context)
        return;
    m_context = context;
    // The whole parameter map is kept, not just the application, so entries this window does not
    // show go back unchanged on OK.
    m_params = context->paramsDict();
    // Types from AppFrontmost upwards watch an application; for the lower ones the row is hidden
    // and m_lastApplication is left alone.
    const bool application = context->contextType() >= QVContext::AppFrontmost;
    m_appRow->setVisible(application);
    if (application) {
        m_lastApplication = m_params.value(kApplication).toString();
        m_appButton->setApplicationName(m_lastApplication);
    }
    m_description->setText(context->descriptionValue());
    m_icon->setImage(context->imageValue());
    // The list gets the undo manager before its rules, so that later rule changes land in the same
    // undo history as those of the name and application.
    m_rules->setUndoManager(context->undoManager());
    m_rules->setReferences(context->rulesDictArray());
    updateButtons();
    openFrame(context.get(), context->undoManager(), context->nameValue(), context->editorRect());
}

void ContextEditorWindow::makeFront()
{
    QVEEditingFrame::makeFront();
}

// ---- Name and application ----

void ContextEditorWindow::modifyApplicationFromMenu(const QString &path)
{
    // The chooser or a menu can deliver its answer late; without an edited context there is
    // nothing to change.
    if (!isEdited() || !m_context)
        return;
    const QString application = DesktopApplications::applicationNameForPath(path);
    const QString displayName = DesktopApplications().displayNameForPath(path);
    // Ctrl, the platform's Option inside the editor, keeps the name.
    const bool keepName = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    // Unless the name is kept, it is rebuilt from the type and the new application, which replaces
    // a name the user typed. The undo step brings that name back.
    const QString name = keepName ? lastName() : nameForApplication(m_context->contextType(), displayName);
    setNameApplication(name, application, false,
        QVEStrings::format(
            QStringLiteral("AnnulerModifierApplication"), QStringLiteral("Application %1"), {displayName}));
}

void ContextEditorWindow::modifyApplication()
{
    // No path means that nothing was chosen. The comparison uses the application name derived from
    // the path, the same form that m_lastApplication holds, so another path with the same name
    // also counts as no change.
    const auto path = ApplicationMenuButton::chooseApplication(m_appButton->applicationPath());
    if (!path || DesktopApplications::applicationNameForPath(*path) == m_lastApplication)
        return;
    modifyApplicationFromMenu(*path);
}

// Sets name and application as one undoable step. The old name, application and icon are captured
// before anything changes, and undo runs this same method with them, which registers the opposite
// step and so provides redo.
void ContextEditorWindow::setNameApplication(
    const QString &name, const QString &application, bool isUndo, const QString &undoString)
{
    const QString oldName = lastName();
    const QString oldApplication = m_lastApplication;
    const QImage oldImage = m_icon->image();
    registerUndo([this, oldName, oldApplication, oldImage] {
        setNameApplication(oldName, oldApplication, true, {});
        // Must follow the call above: going back to the old application loads that application's
        // standard icon, which would otherwise replace an icon the user had set.
        m_icon->setImage(oldImage);
    });
    // Only a fresh change names the step; undo and redo pass an empty title and leave the existing
    // one in place.
    if (!isUndo && QVEEditingFrame::undoManager())
        QVEEditingFrame::undoManager()->setActionName(undoString);
    if (name != lastName())
        proposeName(name);
    if (application != m_lastApplication) {
        m_lastApplication = application;
        m_appButton->setApplicationName(application);
        // The button is given the new application first, since its applicationPath() is what the
        // icon is loaded from.
        m_icon->setNewImage(applicationIcon(m_appButton->applicationPath(), QVECustomImageView::kSize));
    }
}

// ---- Rules ----

int ContextEditorWindow::insertionRow() const
{
    // With row 2 selected the new rule goes to row 3; a negative row, meaning no selection, puts
    // it at the top.
    const int selected = m_rules->selectedRow();
    return selected < 0 ? 0 : selected + 1;
}

// Shared by paste and duplicate. The new rules take consecutive rows: two rules added after row 2
// get rows 3 and 4. The undo title is set after the insertion, and an empty title key leaves the
// list's own title.
void ContextEditorWindow::addRulesAfterSelection(
    const QVariantList &rules, const QString &titleKey, const QString &titleOneFallback, const QString &titleFallback)
{
    if (rules.isEmpty())
        return;
    const int row = insertionRow();
    QList<int> rows;
    for (int i = 0; i < rules.size(); ++i)
        rows << row + i;
    m_rules->addEntries(rules, false, rows, row);
    if (!titleKey.isEmpty())
        m_rules->setUndoTitle(QVEStrings::counted(titleKey, rules.size(), titleOneFallback, titleFallback));
}

// The rule is inserted before its panel opens, because editRuleAtIndex() works on a row of the
// list; the true flag lets a cancelled panel remove that row.
void ContextEditorWindow::newRuleForType(int type)
{
    const int row = insertionRow();
    m_rules->addEntries({QVERuleEditor::newRuleDataForType(type)}, false, {row}, row);
    editRuleAtIndex(row, true);
}

// Runs the rule panel for one row and stores its result. When the panel is cancelled, an existing
// rule stays as it was and a new one is removed. A row outside the list is logged and ignored.
void ContextEditorWindow::editRuleAtIndex(int row, bool isNew)
{
    if (!m_context || row < 0 || row >= m_rules->count()) {
        qWarning("ContextEditorWindow editRuleAtIndex: row %d outside the %d rules", row, m_rules->count());
        return;
    }
    Busy busy(this);
    // The context as the window names it now, typed name included.
    const QString name = (nameField() ? nameField()->text() : lastName()).simplified();
    const QString title = name.isEmpty()
        ? LauncherEditorAlerts::text(QStringLiteral("TexteRule"))
        : QVEStrings::format(QStringLiteral("EditRuleTitle"), QStringLiteral("Rule of the context “%1”"), {name});
    const auto edited = QVERuleEditor::sharedEditor().editRuleParameters(m_rules->referenceAt(row), title);
    // The panel ran its own event loop: the window may have closed meanwhile.
    if (!isEdited() || row >= m_rules->count())
        return;
    if (edited)
        m_rules->replaceReference(row, *edited);
    else if (isNew)
        m_rules->removeEntries({row}, row);
}

void ContextEditorWindow::editSelectedRule()
{
    // Goes by selectedRow(), which gives one row, so a single rule is edited per command.
    const int row = m_rules->selectedRow();
    if (row >= 0)
        editRuleAtIndex(row, false);
}

void ContextEditorWindow::deleteSelectedRules()
{
    m_rules->removeSelectedEntries();
}

void ContextEditorWindow::copySelectedRules()
{
    const QVariantList rules = m_rules->rulesAt(m_rules->selectedRows());
    // An empty selection leaves the clipboard's present contents alone.
    if (rules.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(QVEPasteboard::mimeDataWithDictionaries(
        ContextRulesList::kPasteboardType, ContextRulesList::kPasteboardKey, rules));
}

void ContextEditorWindow::cutSelectedRules()
{
    // Counted up front, because the selected rows are gone by the time the undo title needs their
    // number.
    const int cut = int(m_rules->selectedRows().size());
    if (cut == 0)
        return;
    // Copying must come before the removal, as both work from the current selection. The title is
    // set last so that the step reads as a cut and not as a deletion.
    copySelectedRules();
    m_rules->removeSelectedEntries();
    m_rules->setUndoTitle(QVEStrings::counted(
        QStringLiteral("AnnulerCouperRegles"), cut, QStringLiteral("Cut Rule"), QStringLiteral("Cut %n Rules")));
}

void ContextEditorWindow::pasteRules()
{
    // Without rules in this list's own format there is no result, and nothing is inserted.
    const auto rules = QVEPasteboard::dictionariesFromMimeData(
        QApplication::clipboard()->mimeData(), ContextRulesList::kPasteboardType, ContextRulesList::kPasteboardKey);
    if (rules)
        addRulesAfterSelection(*rules, QStringLiteral("AnnulerCollerRegles"), QStringLiteral("Paste Rule"),
            QStringLiteral("Paste %n Rules"));
}

void ContextEditorWindow::duplicateSelectedRules()
{
    // The copies bypass the clipboard and go in after the row that insertionRow() reports.
    addRulesAfterSelection(m_rules->rulesAt(m_rules->selectedRows()), QStringLiteral("AnnulerDupliquerRegles"),
        QStringLiteral("Duplicate Rule"), QStringLiteral("Duplicate %n Rules"));
}

// A single click is enough: in the first column it switches the rule on or off, elsewhere it opens
// the rule's panel.
void ContextEditorWindow::tableClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.column() == ContextRulesList::ActiveColumn)
        m_rules->invertActiveAt(index.row());
    else
        editRuleAtIndex(index.row(), false);
}

void ContextEditorWindow::updateButtons()
{
    m_deleteButton->setEnabled(!m_rules->selectedRows().isEmpty());
}

bool ContextEditorWindow::isEnabled(TableCommand command, QAbstractItemView *)
{
    // The commands that act on existing rules need a selection, while Paste depends only on the
    // clipboard holding this list's format. Commands not listed are refused.
    const bool selected = !m_rules->selectedRows().isEmpty();
    switch (command) {
    case TableCommand::Cut:
    case TableCommand::Copy:
    case TableCommand::Clear:
    case TableCommand::Edit:
    case TableCommand::Duplicate:
        return selected;
    case TableCommand::Paste:
        return QApplication::clipboard()->mimeData()
            && QApplication::clipboard()->mimeData()->hasFormat(ContextRulesList::kPasteboardType);
    default:
        return false;
    }
}

void ContextEditorWindow::perform(TableCommand command, QAbstractItemView *table)
{
    // Checked again here, so a command sent without asking isEnabled() first has no effect when it
    // does not apply.
    if (!isEnabled(command, table))
        return;
    switch (command) {
    case TableCommand::Cut:
        cutSelectedRules();
        break;
    case TableCommand::Copy:
        copySelectedRules();
        break;
    case TableCommand::Paste:
        pasteRules();
        break;
    case TableCommand::Clear:
        deleteSelectedRules();
        break;
    case TableCommand::Edit:
        editSelectedRule();
        break;
    case TableCommand::Duplicate:
        duplicateSelectedRules();
        break;
    default:
        break;
    }
}

// The entries call the rule methods directly, without passing through perform(), so each method
// has to cope with an empty selection itself.
QMenu *ContextEditorWindow::contextMenu(QContextMenuEvent *, QAbstractItemView *)
{
    // A new menu each time: the table deletes the menu it ran.
    auto *menu = new QMenu(this);
    menu->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteRules")));
    for (QAction *item : {menu->addAction(LauncherEditorAlerts::text(QStringLiteral("TexteEdit")), this,
                              &ContextEditorWindow::editSelectedRule),
             menu->addAction(LauncherEditorAlerts::text(QStringLiteral("TexteDuplicate")), this,
                 &ContextEditorWindow::duplicateSelectedRules),
             menu->addAction(LauncherEditorAlerts::text(QStringLiteral("TexteDelete")), this,
                 &ContextEditorWindow::deleteSelectedRules)})
        item->setProperty("accessibleName", item->text());
    return menu;
}

// This overload hides the base class's undoManager() without arguments, which is why calls in this
// class name QVEEditingFrame explicitly.
qova::UndoManager *ContextEditorWindow::undoManager(QAbstractItemView *)
{
    return QVEEditingFrame::undoManager();
}

// ---- OK and Cancel ----

void ContextEditorWindow::stopEditing()
{
    Busy busy(this);
    // endFieldEditing() comes last in the test, so it runs only with a context present; when it
    // fails, the window stays open.
    if (!isEdited() || !m_context || !endFieldEditing())
        return;
    const std::shared_ptr<QVContext> context = m_context;
    const int type = context->contextType();
    // The chosen application must be in the parameters before the lookup below, or the search
    // would compare the one the window was opened with.
    if (type >= QVContext::AppFrontmost)
        m_params.insert(kApplication, m_lastApplication);

    QVEContextsManager &store = QVEContextsManager::sharedManager();
    std::shared_ptr<QVContext> equal = store.contextWithTypeWithParams(type, m_params);
    // Unchanged parameters can find the edited context itself, which is no duplicate.
    if (equal == context)
        equal.reset();
    if (equal) {
        // Silently only when nothing the user set here would be lost with the edited context.
        const bool untouched = context->isNew() && m_rules->count() == 0
            && (lastName() == QVContext::newNameValueForType(type)
                || lastName() == nameForApplication(type, m_appButton->applicationTitle()));
        // Answer 1 returns to the window with everything still as typed; another answer goes on to
        // the substitution. The question is skipped for an untouched context.
        if (!untouched
            && LauncherEditorAlerts::alert(QStringLiteral("ContexteIdentique1"), QStringLiteral("ContexteIdentique2"),
                   {QStringLiteral("Modifier"), QStringLiteral("Substituer")})
                == 1)
            return;
        // The question ran an event loop: either context may have gone meanwhile.
        if (!isEdited() || !store.contextWithID(equal->IDValue()))
            return;
    }

    // Everything needed from the window is copied out before the frame closes; the local context
    // pointer keeps the object alive after m_context is cleared.
    const QString name = lastName();
    const QImage image = m_icon->image();
    const QVariantMap params = m_params;
    const QVariantList rules = m_rules->references();
    m_rules->dropUndoSteps();
    context->setEditorRect(closeFrame());
    m_context.reset();
    if (equal) {
        // The window's own work is done: the store deletes the edited context, and the window
        // goes with it later.
        context->setIsNew(true);
        store.substituteContext(context, equal, true);
        store.updateContexts();
        return;
    }
    context->setNameValue(name);
    // A null image, as an executable without an icon gives, leaves the context's image unchanged.
    if (!image.isNull())
        context->setImageValue(image);
    context->setParamsDict(params);
    context->setRulesDictArray(rules);
    // From here on a later Cancel only closes the window; abortEditing() deletes contexts that are
    // still new.
    context->setIsNew(false);
    store.updateContexts();
    context->releaseEditor();
}

// Closes without writing name, parameters, image or rules. Only the window's position is kept.
void ContextEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_context)
        return;
    const std::shared_ptr<QVContext> context = m_context;
    m_rules->dropUndoSteps();
    context->setEditorRect(closeFrame());
    m_context.reset();
    // A new context was already in the store while it was edited, so cancelling has to delete it;
    // an existing one just lets go of its editor.
    if (context->isNew())
        QVEContextsManager::sharedManager().delContextsID({context->IDValue()}, false);
    else
        context->releaseEditor();
}
