/*
 * Lays out the editor's main window, a contexts outline beside three tabbed lists under a toolbar
 * the user can change, and passes commands to the list in front. Lists have identifiers 1 to 3,
 * one more than their tab index, and m_current is 0 until the first is shown. Every switch of list
 * goes through showMainViewerWithIdentifier(), whether it comes from a tab, from restored state or
 * from showing an object. display() applies the saved state that windowPref() writes, so the two
 * must agree on their keys. Closing passes through windowShouldClose(), which may save, revert or
 * refuse.
 */
#include "QVEMainWindow.h"

#include "QVEAppLog.h"
#include "QVEMainViewer.h"
#include "QVEPromptService.h"
#include "QVETableCommands.h"

#include <QVContext.h>
#include <QVEContextsManager.h>
#include <QVEHooks.h>
#include <QVEImages.h>
#include <QVEMainObject.h>
#include <QVEStrings.h>
#include <QVMenu.h>
#include <QVPalette.h>
#include <QVShortcut.h>
#include <TextForms.h>
#include <UndoManager.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

const QString kSeparator = QStringLiteral("separator");
const QString kSpace = QStringLiteral("space");
const QString kFlexibleSpace = QStringLiteral("flexiblespace");

// Stands in for a list until the lists are built: shows nothing and selects nothing.
class EmptyViewer : public QVEMainViewer
{
public:
    explicit EmptyViewer(const QString &name)
        : m_view(std::make_unique<QWidget>())
    {
        m_view->setAccessibleName(name);
    }
    QWidget *view() override { return m_view.get(); }
    void showObjectsNameContains(const QString &text) override
    {
        // Kept under the key of the saved selection, so the text is part of what selectionDict()
        // returns.
        m_selection[QStringLiteral("selectionstring")] = text;
    }
    void showAllObjects() override { }
    void showObjectsWithContextID(quint32) override { }
    QVariantMap selectionDict() const override { return m_selection; }
    // Holds the saved selection untouched, so windowPref() can write it back though this list
    // shows nothing.
    void setSelectionDict(const QVariantMap &selection) override { m_selection = selection; }
    void newObject(const std::optional<QVariantMap> &) override { }
    void deleteObjects() override { }
    void editObjects() override { }
    void duplicateObjects() override { }
    void showMainObject(QVEMainObject *) override { }
    std::optional<QPoint> locationOfObject(const void *) override { return std::nullopt; }

private:
    // Owned here although the view also gets a Qt parent; the main window's destructor takes that
    // parent away.
    std::unique_ptr<QWidget> m_view;
    QVariantMap m_selection;
};

// Stands in for the outline when none is given. With no context selected, new objects are asked
// for without one and windowPref() saves kNoContext.
class EmptyContextsViewer : public QVEContextsViewer
{
public:
    EmptyContextsViewer()
        : m_view(std::make_unique<QWidget>())
    {
        m_view->setAccessibleName(QVEStrings::localized(QStringLiteral("Contextes"), QStringLiteral("Contexts")));
    }
    QWidget *view() override { return m_view.get(); }
    void connectViewer() override { }
    void reselectViewer() override { }
    std::optional<QVariantMap> selectedContextDict() const override { return std::nullopt; }
    std::optional<quint32> selectedContextID() const override { return std::nullopt; }
    bool showContextWithID(quint32) override { return false; }

private:
    std::unique_ptr<QWidget> m_view;
};

QString toolbarLabel(const QString &identifier, const QString &fallback)
{
    return QVEStrings::localized(identifier, fallback);
}

} // namespace

// The order here is the order of the toolbar's menu. The identifiers are also the saved values and
// the keys of the translated labels, so a renamed one would be dropped from a saved toolbar.
const QStringList &QVEMainWindow::allowedToolbarItems()
{
    static const QStringList items {kSeparator, kSpace, kFlexibleSpace, QStringLiteral("SearchTBItem"),
        QStringLiteral("AddTBItem"), QStringLiteral("DeleteTBItem"), QStringLiteral("EditTBItem"),
        QStringLiteral("DuplicateTBItem"), QStringLiteral("LibraryTBItem")};
    return items;
}

const QStringList &QVEMainWindow::defaultToolbarItems()
{
    static const QStringList items {kSpace, kSpace, kFlexibleSpace, QStringLiteral("AddTBItem"),
        QStringLiteral("DeleteTBItem"), QStringLiteral("EditTBItem"), QStringLiteral("DuplicateTBItem"), kSeparator,
        QStringLiteral("LibraryTBItem"), QStringLiteral("SearchTBItem"), kSpace};
    return items;
}

QVEMainWindow::QVEMainWindow(
    std::shared_ptr<QVEContextsViewer> contexts, std::array<std::shared_ptr<QVEMainViewer>, 3> lists, QWidget *parent)
    : QMainWindow(parent)
    , m_contexts(std::move(contexts))
    , m_lists(std::move(lists))
    , m_split(new QSplitter(this))
    , m_tabs(new QTabWidget(this))
    , m_toolbar(new QToolBar(this))
    , m_search(new QLineEdit(this))
    , m_topInfo(new QLabel(this))
    , m_bottomInfo(new QLabel(this))
{
    setObjectName(QStringLiteral("QVEWindow"));
    setWindowTitle(QStringLiteral("Qova Editor"));
    setAccessibleName(windowTitle());
    if (!m_contexts)
        m_contexts = std::make_shared<EmptyContextsViewer>();
    const QString listNames[3] = {QVEStrings::localized(QStringLiteral("Raccourcis"), QStringLiteral("Shortcuts")),
        QVEStrings::localized(QStringLiteral("Menus"), QStringLiteral("Menus")),
        QVEStrings::localized(QStringLiteral("Palettes"), QStringLiteral("Palettes"))};
    for (int i = 0; i < 3; ++i) {
        if (!m_lists[i])
            m_lists[i] = std::make_shared<EmptyViewer>(listNames[i]);
    }

    m_split->setObjectName(QStringLiteral("QVWSplit"));
    m_split->setAccessibleName(
        QVEStrings::localized(QStringLiteral("ContextesEtListes"), QStringLiteral("Contexts and lists")));
    m_split->setChildrenCollapsible(false);
    // The outline must go in first: windowPref() and firstSize() take the splitter's item 0 for
    // it.
    m_split->addWidget(m_contexts->view());
    auto *right = new QWidget(m_split);
    auto *layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    m_topInfo->setAccessibleName(
        QVEStrings::localized(QStringLiteral("NombreObjets"), QStringLiteral("Number of objects")));
    m_bottomInfo->setAccessibleName(QVEStrings::localized(QStringLiteral("Etat"), QStringLiteral("Status")));
    layout->addWidget(m_topInfo);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_bottomInfo);
    m_tabs->setObjectName(QStringLiteral("QVWMainTabView"));
    m_tabs->setAccessibleName(QVEStrings::localized(QStringLiteral("Listes"), QStringLiteral("Lists")));
    // Tab i holds the list with identifier i + 1; tabChanged() and viewer() count on it.
    for (int i = 0; i < 3; ++i)
        m_tabs->addTab(m_lists[i]->view(), listNames[i]);
    m_split->addWidget(right);
    // Only the lists' side stretches, so widening the window leaves the outline's width alone.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({240, 580});
    setCentralWidget(m_split);

    m_search->setObjectName(QStringLiteral("QVWSearchField"));
    m_search->setAccessibleName(toolbarLabel(QStringLiteral("SearchTBItem"), QStringLiteral("Search")));
    m_search->setPlaceholderText(m_search->accessibleName());
    m_search->setToolTip(toolbarLabel(QStringLiteral("SearchTBItemTip"), QStringLiteral("Search by name")));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(120);
    m_search->setMaximumWidth(320);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Text typed before a list is current filters nothing.
        if (QVEMainViewer *list = currentViewer(); list && m_current > 0)
            list->showObjectsNameContains(text);
    });
    // Comes after the search field is set up, because the search action takes its text from the
    // field's accessible name.
    buildToolbar();
    // Connected after the tabs are in: adding the first tab changes the current index, which would
    // connect a list before display() has initialised it.
    connect(m_tabs, &QTabWidget::currentChanged, this, &QVEMainWindow::tabChanged);
    resize(820, 480);
}

// Takes the views out of the widget tree before the base class deletes its children. A viewer that
// is still held elsewhere would otherwise be left with a deleted view.
QVEMainWindow::~QVEMainWindow()
{
    // The lists' views belong to the viewers, not to the tab widget.
    for (auto &list : m_lists)
        list->view()->setParent(nullptr);
    m_contexts->view()->setParent(nullptr);
}

// Makes each action once and then returns the same one, so the toolbar and its menu share it.
// Spacers and unknown identifiers give null.
QAction *QVEMainWindow::toolbarAction(const QString &identifier)
{
    if (QAction *action = m_toolbarActions.value(identifier))
        return action;
    struct Button
    {
        const char *label;
        void (QVEMainWindow::*perform)();
    };
    static const QHash<QString, Button> buttons {
        {QStringLiteral("AddTBItem"), {"Add", &QVEMainWindow::addMainObject}},
        {QStringLiteral("DeleteTBItem"), {"Delete", &QVEMainWindow::deleteMainObjects}},
        {QStringLiteral("EditTBItem"), {"Edit", &QVEMainWindow::editMainObjects}},
        {QStringLiteral("DuplicateTBItem"), {"Duplicate", &QVEMainWindow::duplicateMainObjects}},
        {QStringLiteral("LibraryTBItem"), {"Library", &QVEMainWindow::showLibrary}},
    };
    QAction *action = nullptr;
    if (identifier == QLatin1String("SearchTBItem")) {
        auto *search = new QWidgetAction(this);
        // The action takes ownership of the search field, so it has to stay alive while the field
        // is in use, even when it is off the toolbar.
        search->setDefaultWidget(m_search);
        action = search;
        action->setText(m_search->accessibleName());
    } else if (buttons.contains(identifier)) {
        const Button button = buttons.value(identifier);
        action = new QAction(
            QVEImages::iconWithName(identifier), toolbarLabel(identifier, QString::fromLatin1(button.label)), this);
        // The tip's key is the identifier with "Tip" added, as in "AddTBItemTip"; without a
        // translation the label serves as the tip.
        action->setToolTip(toolbarLabel(identifier + QStringLiteral("Tip"), action->text()));
        connect(action, &QAction::triggered, this, button.perform);
    } else {
        return nullptr;
    }
    // The toolbar's context menu reads this name to learn which item lies under the pointer.
    action->setObjectName(identifier);
    m_toolbarActions.insert(identifier, action);
    return action;
}

void QVEMainWindow::buildToolbar()
{
    m_toolbar->setObjectName(QStringLiteral("objectsToolbar"));
    m_toolbar->setWindowTitle(QVEStrings::localized(QStringLiteral("BarreOutils"), QStringLiteral("Toolbar")));
    m_toolbar->setAccessibleName(m_toolbar->windowTitle());
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_toolbar, &QToolBar::customContextMenuRequested, this, [this](const QPoint &at) {
        // Stays empty when the click hits no item, and the menu then has moving and removing
        // disabled.
        QString under;
        if (QAction *action = m_toolbar->actionAt(at))
            under = action->objectName();
        QMenu *menu = toolbarMenu(under);
        // Each request makes a new menu, so a closed one must delete itself.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_toolbar->mapToGlobal(at));
    });
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Gives a usable toolbar from the start; display() replaces it when a saved set exists.
    setToolbarItems(defaultToolbarItems());
}

// Filters the wanted items, then rebuilds the toolbar from the result. For example space,
// AddTBItem, AddTBItem, an unknown name, space becomes space, AddTBItem, space.
void QVEMainWindow::setToolbarItems(const QStringList &items)
{
    QStringList kept;
    for (const QString &item : items) {
        if (!allowedToolbarItems().contains(item))
            continue;
        // The list buttons and the search field appear once; spaces and separators may repeat.
        if (kept.contains(item) && item != kSeparator && item != kSpace && item != kFlexibleSpace)
            continue;
        kept.append(item);
    }
    // The filtered list is what gets saved and what the menu's positions refer to, so it must
    // match the toolbar item for item.
    m_toolbarItems = kept;
    // removeAction() takes an action off without deleting it, which the cached button actions rely
    // on.
    for (QAction *action : m_toolbar->actions())
        m_toolbar->removeAction(action);
    for (const QString &item : std::as_const(kept)) {
        if (item == kSeparator) {
            m_toolbar->addSeparator()->setObjectName(kSeparator);
        } else if (item == kSpace || item == kFlexibleSpace) {
            auto *space = new QWidget(m_toolbar);
            space->setAccessibleName(item == kSpace
                    ? QVEStrings::localized(kSpace, QStringLiteral("Space"))
                    : QVEStrings::localized(kFlexibleSpace, QStringLiteral("Flexible Space")));
            if (item == kSpace)
                space->setFixedWidth(12);
            else
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // addWidget() returns the action that carries the spacer; named after the item, it can
            // be recognised under the pointer.
            m_toolbar->addWidget(space)->setObjectName(item);
        } else {
            m_toolbar->addAction(toolbarAction(item));
            if (QWidget *button = m_toolbar->widgetForAction(toolbarAction(item))) {
                if (button != m_search)
                    button->setAccessibleName(toolbarAction(item)->text());
            }
        }
    }
    // When left out of the toolbar the field lives on in its cached action, so its visibility is
    // set to follow the list.
    m_search->setVisible(kept.contains(QStringLiteral("SearchTBItem")));
}

// Builds the menu from the toolbar as it is now: one entry for each allowed item, then the
// commands for the item under the pointer. The caller owns the closing and deletion. Each change
// goes through setToolbarItems(), so the same filter applies to it.
QMenu *QVEMainWindow::toolbarMenu(const QString &itemUnderPointer)
{
    auto *menu = new QMenu(this);
    menu->setAccessibleName(
        QVEStrings::localized(QStringLiteral("PersonnaliserBarre"), QStringLiteral("Customize Toolbar")));
    const QHash<QString, QString> spacers {{kSeparator, QStringLiteral("Separator")}, {kSpace, QStringLiteral("Space")},
        {kFlexibleSpace, QStringLiteral("Flexible Space")}};
    for (const QString &item : allowedToolbarItems()) {
        const bool spacer = spacers.contains(item);
        // Also makes the action of a button that is not on the toolbar, just to get its title.
        const QString title = spacer ? QVEStrings::localized(item, spacers.value(item)) : toolbarAction(item)->text();
        QAction *action = menu->addAction(
            spacer ? QVEStrings::format(QStringLiteral("AjouterElement"), QStringLiteral("Add %1"), {title}) : title);
        action->setObjectName(item);
        if (spacer) {
            // A spacer may repeat, so its entry adds one more at the end instead of being a check
            // mark.
            connect(action, &QAction::triggered, this,
                [this, item] { setToolbarItems(m_toolbarItems + QStringList {item}); });
            continue;
        }
        action->setCheckable(true);
        action->setChecked(m_toolbarItems.contains(item));
        // Connected after setChecked(), as setting the first state would otherwise rebuild the
        // toolbar.
        connect(action, &QAction::toggled, this, [this, item](bool on) {
            QStringList items = m_toolbarItems;
            if (on)
                items.append(item);
            else
                items.removeAll(item);
            setToolbarItems(items);
        });
    }
    menu->addSeparator();
    const int at = m_toolbarItems.indexOf(itemUnderPointer);
    QAction *left
        = menu->addAction(QVEStrings::localized(QStringLiteral("DeplacerGauche"), QStringLiteral("Move Left")));
    left->setObjectName(QStringLiteral("moveleft"));
    // Index 0 has no neighbour to the left, and -1 means no item was found; either would make the
    // swap reach outside the list.
    left->setEnabled(at > 0);
    // The position is fixed when the menu is built, so these commands fit only the toolbar as it
    // was then.
    connect(left, &QAction::triggered, this, [this, at] {
        QStringList items = m_toolbarItems;
        items.swapItemsAt(at, at - 1);
        setToolbarItems(items);
    });
    QAction *right
        = menu->addAction(QVEStrings::localized(QStringLiteral("DeplacerDroite"), QStringLiteral("Move Right")));
    right->setObjectName(QStringLiteral("moveright"));
    // With 11 items, index 10 fails 10 + 1 < 11, so the last item cannot be swapped past the end.
    right->setEnabled(at >= 0 && at + 1 < m_toolbarItems.size());
    connect(right, &QAction::triggered, this, [this, at] {
        QStringList items = m_toolbarItems;
        items.swapItemsAt(at, at + 1);
        setToolbarItems(items);
    });
    QAction *remove
        = menu->addAction(QVEStrings::localized(QStringLiteral("RetirerElement"), QStringLiteral("Remove Item")));
    remove->setObjectName(QStringLiteral("remove"));
    remove->setEnabled(at >= 0);
    connect(remove, &QAction::triggered, this, [this, at] {
        QStringList items = m_toolbarItems;
        items.removeAt(at);
        setToolbarItems(items);
    });
    QAction *defaults = menu->addAction(
        QVEStrings::localized(QStringLiteral("BarreParDefaut"), QStringLiteral("Restore Default Set")));
    defaults->setObjectName(QStringLiteral("defaults"));
    connect(defaults, &QAction::triggered, this, [this] { setToolbarItems(defaultToolbarItems()); });
    for (QAction *action : menu->actions())
        action->setProperty("accessibleName", action->text());
    return menu;
}

// Null for anything outside 1 to 3, including the 0 that m_current holds at first; callers must
// check.
QVEMainViewer *QVEMainWindow::viewer(int identifier) const
{
    if (identifier < 1 || identifier > 3)
        return nullptr;
    return m_lists[identifier - 1].get();
}

QVEMainViewer *QVEMainWindow::currentViewer() const
{
    return viewer(m_current);
}

void QVEMainWindow::tabChanged(int index)
{
    showMainViewerWithIdentifier(index + 1);
}

// Leaves the old list disconnected and unfiltered, then connects the new one and has the outline
// select again. Asking for the current list or for an identifier out of range changes nothing.
void QVEMainWindow::showMainViewerWithIdentifier(int identifier)
{
    if (identifier == m_current || identifier < 1 || identifier > 3)
        return;
    if (QVEMainViewer *old = currentViewer()) {
        old->disconnectViewer();
        // Removes the filter from the list being left, as the shared search field is emptied for
        // the next one.
        old->showObjectsNameContains(QString());
    }
    m_current = identifier;
    if (m_tabs->currentIndex() != identifier - 1) {
        // The tab is moved by code here, so currentChanged must not come back in through
        // tabChanged().
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(identifier - 1);
    }
    currentViewer()->connectViewer();
    {
        // The list left has no search any more; the new one starts without one.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    // Runs after m_current has changed, so a host that asks for currentViewer() gets the new list.
    m_contexts->reselectViewer();
}

// Restores the window in a fixed order: viewers initialised, toolbar, geometry, selections,
// current list, outline, and only then shown, so the user does not see it rearranged.
void QVEMainWindow::display()
{
    m_contexts->initViewer();
    for (auto &list : m_lists)
        list->initViewer();
    const QVariantMap state = m_windowPref;
    // A state without this key keeps the default toolbar, while a saved empty list gives an empty
    // one.
    if (state.contains(QStringLiteral("toolbaritems")))
        setToolbarItems(state.value(QStringLiteral("toolbaritems")).toStringList());
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // A missing "rect2" is the sign that there is no saved window, and the size is then worked out
    // from the lists.
    if (!state.contains(QStringLiteral("rect2"))) {
        setGeometry(onScreen(QRect(QPoint(), firstSize()), screen, true));
        // The first tab was added before its signal was connected, so its list has to be made
        // current by hand.
        showMainViewerWithIdentifier(m_tabs->currentIndex() + 1);
    } else {
        const QRect frame = qova::rectFromString(state.value(QStringLiteral("rect2")).toString()).toRect();
        // An invalid rectangle leaves the size set in the constructor.
        if (frame.isValid())
            setGeometry(onScreen(frame, screen, false));
        const QRect left = qova::rectFromString(state.value(QStringLiteral("leftsplitrect")).toString()).toRect();
        // The lists get what the outline leaves, but at least 100: 240 of 820 leaves 580, while
        // 240 of 300 gives 100 and not 60.
        if (left.width() > 0)
            m_split->setSizes({left.width(), qMax(100, width() - left.width())});
        const QVariantList selections = state.value(QStringLiteral("mainobjectsselection")).toList();
        // Set before the list is connected below. A saved array shorter than three leaves the
        // remaining lists as they are.
        for (int i = 0; i < 3 && i < selections.size(); ++i)
            m_lists[i]->setSelectionDict(selections.at(i).toMap());
        int identifier = state.value(QStringLiteral("mainobject")).toInt();
        // A missing or unreadable value converts to 0 and ends up as the first list.
        if (identifier < 1 || identifier > 3)
            identifier = 1;
        showMainViewerWithIdentifier(identifier);
    }
    // Connected only once a list is current, since a selection made in the outline needs a list to
    // act on.
    m_contexts->connectViewer();
    bool ok = false;
    const quint32 contextID = state.value(QStringLiteral("selectedcontextid")).toUInt(&ok);
    // An unreadable ID falls back to context 0. A context that no longer exists is skipped, and
    // the outline keeps its own selection.
    if (QVEContextsManager::sharedManager().contextWithID(ok ? contextID : 0))
        m_contexts->showContextWithID(ok ? contextID : 0);
    show();
    raise();
    activateWindow();
}

QSize QVEMainWindow::firstSize() const
{
    // Every column of the widest list at its own width, beside the contexts at theirs.
    int listsWidth = 0;
    for (const auto &list : m_lists) {
        const auto *table = qobject_cast<const QAbstractItemView *>(list->view());
        if (!table)
            table = list->view()->findChild<QAbstractItemView *>();
        const QHeaderView *header = nullptr;
        // A table can have a vertical header too; only the horizontal one has the column widths.
        for (const QHeaderView *each : table ? table->findChildren<QHeaderView *>() : QList<QHeaderView *>()) {
            if (each->orientation() == Qt::Horizontal)
                header = each;
        }
        if (!header)
            continue;
        int columns = 0;
        for (int i = 0; i < header->count(); ++i)
            columns += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
        // Room beyond the columns, including a vertical scroll bar, without which the last column
        // would be cut off.
        const int chrome = 2 * table->contentsMargins().left() + 4
            + table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
        listsWidth = qMax(listsWidth, columns + chrome);
    }
    const int contexts = qMax(240, m_split->sizes().value(0));
    const int width = qMax(contexts + m_split->handleWidth() + listsWidth + 24, minimumSizeHint().width());
    // Never below 820 by 480, which is also the result when no list has a table and the minimum
    // size hint is smaller.
    return {qMax(width, 820), qMax(480, minimumSizeHint().height())};
}

// Shrinks the frame to the room, then shifts it inside. On a 1024 by 768 screen at the origin the
// room starts at (8, 32) and is 1008 by 728, so a frame of 820 by 480 at (500, 10) moves to (196,
// 32).
QRect QVEMainWindow::onScreen(QRect frame, const QRect &screen, bool centre)
{
    // The window manager's frame adds a title bar and borders around the window's own rectangle.
    const QMargins decoration(8, 32, 8, 8);
    const QRect room = screen.marginsRemoved(decoration);
    // Must come before the moves: a frame larger than the room would give qBound() a maximum below
    // its minimum.
    frame.setSize(frame.size().boundedTo(room.size()));
    if (centre)
        frame.moveCenter(room.center());
    // QRect::right() is left + width - 1, hence the + 1: 1015 - 820 + 1 = 196.
    frame.moveLeft(qBound(room.left(), frame.left(), room.right() - frame.width() + 1));
    frame.moveTop(qBound(room.top(), frame.top(), room.bottom() - frame.height() + 1));
    return frame;
}

// Collects the state that display() reads back, under the same keys. Before any list has been
// shown it names the first, so the saved identifier is within 1 to 3.
QVariantMap QVEMainWindow::windowPref() const
{
    QVariantList selections;
    for (const auto &list : m_lists)
        selections.append(list->selectionDict());
    const QWidget *left = m_split->widget(0);
    return {{QStringLiteral("rect2"), qova::stringFromRect(QRectF(geometry()))},
        {QStringLiteral("leftsplitrect"), qova::stringFromRect(QRectF(left ? left->geometry() : QRect()))},
        {QStringLiteral("mainobject"), m_current > 0 ? m_current : 1},
        {QStringLiteral("mainobjectsselection"), selections},
        {QStringLiteral("selectedcontextid"), qint64(m_contexts->selectedContextID().value_or(kNoContext))},
        {QStringLiteral("toolbaritems"), m_toolbarItems}};
}

std::optional<QVariantMap> QVEMainWindow::selectedContextDict() const
{
    return m_contexts->selectedContextDict();
}

// Goes from the outside in: the tab for the object's kind, then its context, then its row. An
// object of another kind changes nothing, and one without contexts only switches the tab.
void QVEMainWindow::showMainObject(QVEMainObject *object)
{
    if (!object)
        return;
    int identifier = 0;
    if (dynamic_cast<QVShortcut *>(object))
        identifier = 1;
    else if (dynamic_cast<QVMenu *>(object))
        identifier = 2;
    else if (dynamic_cast<QVPalette *>(object))
        identifier = 3;
    if (identifier == 0)
        return;
    showMainViewerWithIdentifier(identifier);
    const QVariantList contexts = object->contextsDictArray();
    if (contexts.isEmpty())
        return;
    // Only the first of the object's contexts is shown, and only if it still exists.
    const quint32 contextID = contexts.constFirst().toMap().value(QStringLiteral("cutcontextID")).toUInt();
    if (QVEContextsManager::sharedManager().contextWithID(contextID))
        m_contexts->showContextWithID(contextID);
    // Comes last, because choosing the context may change which objects the list shows.
    currentViewer()->showMainObject(object);
}

QPoint QVEMainWindow::locationOfObject(const void *object) const
{
    // A row of the current list, else of the outline (contexts).
    if (QVEMainViewer *list = currentViewer())
        if (const auto point = list->locationOfObject(object))
            return *point;
    // The point (0, 0) stands for an object that neither the list nor the outline can place.
    return m_contexts->locationOfObject(object).value_or(QPoint(0, 0));
}

qova::UndoManager *QVEMainWindow::undoManager() const
{
    QAbstractItemView *table = nullptr;
    // The focused table may lie in another window, whose undo must not be offered here.
    if (TableCommandTarget *target = TableCommandTarget::focused(&table); target && table && table->window() == this)
        return target->undoManager(table);
    return nullptr;
}

void QVEMainWindow::addMainObject()
{
    if (QVEMainViewer *list = currentViewer())
        list->newObject(selectedContextDict());
}

void QVEMainWindow::deleteMainObjects()
{
    if (QVEMainViewer *list = currentViewer())
        list->deleteObjects();
}

void QVEMainWindow::editMainObjects()
{
    if (QVEMainViewer *list = currentViewer())
        list->editObjects();
}

void QVEMainWindow::showLibrary()
{
    QVEWindowServices::current()->displayLibrary(0);
}

void QVEMainWindow::duplicateMainObjects()
{
    if (QVEMainViewer *list = currentViewer())
        list->duplicateObjects();
}

void QVEMainWindow::find()
{
    // A hidden field cannot take the focus, so the toolbar is shown and the search item added at
    // its end if missing.
    if (!m_toolbar->isVisible())
        m_toolbar->show();
    if (!m_toolbarItems.contains(QStringLiteral("SearchTBItem")))
        setToolbarItems(m_toolbarItems + QStringList {QStringLiteral("SearchTBItem")});
    m_search->setFocus(Qt::ShortcutFocusReason);
    // Selects the earlier search, so typing replaces it.
    m_search->selectAll();
}

void QVEMainWindow::setTopInfoField(const QString &text)
{
    m_topInfo->setText(text);
}

void QVEMainWindow::setBottomInfoField(const QString &text)
{
    m_bottomInfo->setText(text);
}

// Each handler answers whether the window may close; false keeps it open.
void QVEMainWindow::setCloseHandlers(std::function<bool()> saveAndQuit, std::function<bool()> revertAndQuit)
{
    m_saveAndQuit = std::move(saveAndQuit);
    m_revertAndQuit = std::move(revertAndQuit);
}

void QVEMainWindow::setQuitWithoutQuestion(std::function<bool()> quitWithoutQuestion)
{
    m_quitWithoutQuestion = std::move(quitWithoutQuestion);
}

bool QVEMainWindow::windowShouldClose()
{
    // Without this function set, the question is asked at each call.
    if (m_quitWithoutQuestion && m_quitWithoutQuestion())
        return true;
    // The order of the buttons carries meaning: the first saves, the second cancels and the
    // remaining one reverts, as tested below.
    const int answer = PromptService::current()->alert(
        QVEStrings::localized(QStringLiteral("VouloirQuitter"), QStringLiteral("Save your changes before quitting?")),
        QString(),
        {QVEStrings::localized(QStringLiteral("Quitter"), QStringLiteral("Save & Quit")),
            QVEStrings::localized(QStringLiteral("Annuler"), QStringLiteral("Cancel")),
            QVEStrings::localized(QStringLiteral("RevertQuit"), QStringLiteral("Revert & Quit"))});
    if (answer == PromptService::SecondButton)
        return false;
    // A save that fails keeps the window open: the changes are still only here.
    const std::function<bool()> handler = answer == PromptService::FirstButton ? m_saveAndQuit : m_revertAndQuit;
    // A choice with no handler set lets the window close.
    return !handler || handler();
}

void QVEMainWindow::closeEvent(QCloseEvent *event)
{
    // Once closing has been allowed, a further close event passes without asking the user or
    // running a handler a second time.
    if (m_closeAllowed || windowShouldClose()) {
        m_closeAllowed = true;
        event->accept();
        return;
    }
    event->ignore();
}
