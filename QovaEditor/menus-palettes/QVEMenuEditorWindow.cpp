/*
 * Edits one menu on working copies: displayWithMenu() fills the boxes, the icon and the lists from
 * the menu, and stopEditing() writes them all back at once. In between, changes to the name and
 * the five flags pass through setValues(), which records the state before each change as an undo
 * step. Submenus are checked for cycles twice, by acceptsMenus() when they are offered and by
 * stopEditing() before the write. Both ways out, stopEditing() and abortEditing(), go through
 * closeWindow(), then clear m_menu and finally tell the menu to release its editor.
 */
#include "QVEMenuEditorWindow.h"

#include "NotificationCenter.h"
#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVECustomImageView.h"
#include "QVEItemsList.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVENotifications.h"
#include "QVEPasteboard.h"
#include "QVERunParamsEditor.h"
#include "QVEShortcutLists.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVHostServices.h"
#include "QVMPLog.h"
#include "QVMenu.h"
#include "QVShortcut.h"
#include "StripedTableView.h"
#include "UndoManager.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString formatted(const char *key, const char *fallback, const QStringList &arguments)
{
    return QVEStrings::format(QString::fromLatin1(key), QString::fromUtf8(fallback), arguments);
}

// The title is the translated text and may carry a shortcut letter; the accessible name is a
// separate fixed string, so it does not change with the language.
QCheckBox *makeCheck(QWidget *parent, const QString &title, const QString &name)
{
    auto *box = new QCheckBox(title, parent);
    box->setAccessibleName(name);
    return box;
}

} // namespace

std::shared_ptr<QVEMenuEditorWindow> QVEMenuEditorWindow::make()
{
    // Construction goes through the frame's create(), which can reach the private constructor
    // because QVEEditingFrame is a friend.
    return QVEEditingFrame::create<QVEMenuEditorWindow>();
}

QVEMenuEditorWindow::QVEMenuEditorWindow()
    : QVEItemsWindow(QVEEditingKind::menu(), QStringLiteral("SeulContextMenu"),
        QStringLiteral("A menu keeps at least one context."), QVEItemsList::menuKind())
{
    m_iconWell = new QVECustomImageView(this);
    m_iconWell->setAccessibleName(QStringLiteral("Menu icon"));
    m_inBar = makeCheck(this, withLetter(QVEStrings::text("MenuInBar", "Show in the panel's tray"), u'p'),
        QStringLiteral("Show in the tray"));
    m_imageInBar
        = makeCheck(this, QVEStrings::text("MenuImageInBar", "With its icon"), QStringLiteral("Tray shows the icon"));
    m_nameInBar
        = makeCheck(this, QVEStrings::text("MenuNameInBar", "With its name"), QStringLiteral("Tray shows the name"));
    m_showImage = makeCheck(this, withLetter(QVEStrings::text("MenuShowImage", "Items show their icons"), u'i'),
        QStringLiteral("Items show their icons"));
    m_showCombo = makeCheck(this, withLetter(QVEStrings::text("MenuShowCombo", "Items show their keys"), u'k'),
        QStringLiteral("Items show their key combinations"));
    // The boxes are connected by clicked, which Qt sends for user clicks but not for setChecked().
    // With toggled, the setChecked() calls in displayWithMenu(), setValues() and modifyBox() would
    // come back here and register undo steps of their own.
    connect(m_inBar, &QCheckBox::clicked, this, &QVEMenuEditorWindow::modifyInBar);
    connect(m_imageInBar, &QCheckBox::clicked, this, &QVEMenuEditorWindow::modifyImageInBar);
    connect(m_nameInBar, &QCheckBox::clicked, this, &QVEMenuEditorWindow::modifyNameInBar);
    connect(m_showImage, &QCheckBox::clicked, this, &QVEMenuEditorWindow::modifyShowImage);
    connect(m_showCombo, &QCheckBox::clicked, this, &QVEMenuEditorWindow::modifyShowCombo);

    m_testButton = addButton(QVEStrings::text("Tester", "Test"), QStringLiteral("Test"));
    // Lets the items list ask this window before it takes menus, since only the window knows which
    // menu is being edited.
    m_items->acceptsMenus = [this](const QList<quint32> &ids) {
        return acceptsMenus(ids);
    };
    connect(m_testButton, &QPushButton::clicked, this, [this] {
        Busy busy(this);
        test();
    });

    setIconWidget(m_iconWell);
    auto *content = new QWidget(this);
    auto *boxes = new QGridLayout;
    boxes->addWidget(m_inBar, 0, 0);
    boxes->addWidget(m_imageInBar, 0, 1);
    boxes->addWidget(m_nameInBar, 0, 2);
    boxes->addWidget(m_showImage, 1, 0);
    boxes->addWidget(m_showCombo, 1, 1);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(boxes);
    layout->addLayout(tableBox(content, withLetter(QVEStrings::text("Elements", "Items"), u'e'), m_itemsTable,
                          m_addItem, m_removeItem),
        2);
    layout->addLayout(launchersAndContextsBox(content), 1);
    setContentWidget(content);

    QWidget *order[] = {nameField(), m_inBar, m_imageInBar, m_nameInBar, m_showImage, m_showCombo, m_itemsTable,
        m_addItem, m_removeItem, launchersTable(), addLauncherButton(), removeButton(launchersTable()), contextsTable(),
        addContextButton(), removeButton(contextsTable()), m_testButton, helpButton(), cancelButton(), okButton()};
    // setTabOrder() links two widgets at a time, so the loop starts at 1 and chains each entry to
    // the one before it. A widget added to the window needs a place in this array to be reached in
    // the intended order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_testButton->setText(withLetter(m_testButton->text(), u't'));
    cancelButton()->setText(withLetter(cancelButton()->text(), u'c'));
    okButton()->setText(withLetter(okButton()->text(), u'o'));
    content->setMinimumSize(560, 440);
}

QVEMenuEditorWindow::~QVEMenuEditorWindow() = default;

// ---- Display ----

void QVEMenuEditorWindow::displayWithMenu(const std::shared_ptr<QVMenu> &menu)
{
    // A window that is already editing keeps its menu; a second call would otherwise replace the
    // working values and lose the changes made so far.
    if (!menu || isEdited())
        return;
    m_menu = menu;
    m_iconWell->setImage(menu->imageValue());
    // The stored flags as stored; the tray rule is the setter's.
    m_inBar->setChecked(menu->inBar());
    // The icon and name boxes count only while the menu is in the tray. A menu stored with inBar
    // false and imageInBar true shows the icon box unticked and disabled.
    m_imageInBar->setChecked(menu->inBar() && menu->imageInBar());
    m_nameInBar->setChecked(menu->inBar() && menu->nameInBar());
    m_imageInBar->setEnabled(menu->inBar());
    m_nameInBar->setEnabled(menu->inBar());
    m_showImage->setChecked(menu->showImage());
    m_showCombo->setChecked(menu->showCombo());
    qova::UndoManager *undo = menu->undoManager();
    // The items, the launchers, the contexts and the frame are all given the menu's one undo
    // manager, so their steps form a single history.
    m_items->setUndoManager(undo);
    m_items->setReferences(menu->itemsDictArray());
    setLauncherAndContextReferences(undo, menu->launchersDictArray(), menu->contextsDictArray());
    observeStores();
    openFrame(menu.get(), undo, menu->nameValue(), menu->editorRect());
    updateRemoveButtons();
    buildAddMenus();
    buildItemsMenu();
}

void QVEMenuEditorWindow::makeFront()
{
    QVEEditingFrame::makeFront();
}

void QVEMenuEditorWindow::buildItemsMenu()
{
    QMenu *menu = m_addItem->menu();
    // The button's menu is kept between displays and filled again for each one; without clear()
    // the entries would pile up.
    menu->clear();
    connect(menu->addAction(QVEStrings::text("NouveauSeparateur", "New Separator")), &QAction::triggered, this, [this] {
        // The separator entry checks isEdited() here, while newActionFromModel() makes that check
        // itself.
        if (isEdited())
            m_items->addSeparator();
    });
    QMenu *actions = menu->addMenu(QVEStrings::text("NouvelleAction", "New Action"));
    fillActionsMenu(actions, this, [this](const QVariantMap &model) { newActionFromModel(model); });
}

// ---- The six values ----

void QVEMenuEditorWindow::setValues(const QString &name, bool inBar, bool imageInBar, bool nameInBar, bool showImage,
    bool showCombo, bool isUndo, const QString &undoString)
{
    if (!isEdited())
        return;
    // The old values must be read before anything below changes them, as they are what the undo
    // step restores. The array is captured by value, so the step owns its copy after this call has
    // returned.
    const QString previousName = lastName();
    const bool was[] = {m_inBar->isChecked(), m_imageInBar->isChecked(), m_nameInBar->isChecked(),
        m_showImage->isChecked(), m_showCombo->isChecked()};
    // Undoing calls setValues() again, which registers the state it is about to replace; that is
    // how the step can be reversed in turn. It passes isUndo as true, so the empty title is not
    // used.
    registerUndo(
        [this, previousName, was] { setValues(previousName, was[0], was[1], was[2], was[3], was[4], true, {}); });
    if (!isUndo && QVEEditingFrame::undoManager())
        QVEEditingFrame::undoManager()->setActionName(undoString);
    proposeName(name);

    // In the tray only with its icon or its name.
    const bool shownInBar = inBar && (imageInBar || nameInBar);
    // The three tray boxes are set together from shownInBar. For example, inBar true with both
    // imageInBar and nameInBar false gives shownInBar false: all three boxes end unticked, and the
    // icon and name boxes are disabled.
    m_inBar->setChecked(shownInBar);
    m_imageInBar->setChecked(shownInBar && imageInBar);
    m_nameInBar->setChecked(shownInBar && nameInBar);
    m_imageInBar->setEnabled(shownInBar);
    m_nameInBar->setEnabled(shownInBar);
    m_showImage->setChecked(showImage);
    m_showCombo->setChecked(showCombo);
}

// Turns a click that has already changed the box into one undoable change: reads the new state,
// restores the old one, then calls setValues() with the new state for this box and the current
// state for the others.
void QVEMenuEditorWindow::modifyBox(
    QCheckBox *box, const char *titleKey, const char *onFallback, const char *offFallback)
{
    if (!isEdited())
        return;
    const bool state = box->isChecked();
    // The key ends in 1 for a box just ticked and in 0 for one just unticked: "AnnulerInBar%1"
    // becomes "AnnulerInBar1" on ticking.
    const QString key = QString::fromLatin1(titleKey).arg(state ? 1 : 0);
    const QString title = QVEStrings::localized(key, QString::fromUtf8(state ? onFallback : offFallback));
    // Put back, so the setter registers the boxes as they were before the click.
    box->setChecked(!state);
    const bool inBar = box == m_inBar ? state : m_inBar->isChecked();
    // The tray box drives the icon box too. With all three off, ticking the tray box gives inBar
    // and imageInBar true, which satisfies the rule in setValues(); with imageInBar left false,
    // the tray box would untick itself at once. Unticking the icon box while the name box is off
    // takes the menu out of the tray.
    const bool imageInBar = box == m_inBar || box == m_imageInBar ? state : m_imageInBar->isChecked();
    const bool nameInBar = box == m_nameInBar ? state : m_nameInBar->isChecked();
    const bool showImage = box == m_showImage ? state : m_showImage->isChecked();
    const bool showCombo = box == m_showCombo ? state : m_showCombo->isChecked();
    setValues(lastName(), inBar, imageInBar, nameInBar, showImage, showCombo, false, title);
}

void QVEMenuEditorWindow::modifyInBar()
{
    modifyBox(m_inBar, "AnnulerInBar%1", "Show in Tray", "Hide from Tray");
}

void QVEMenuEditorWindow::modifyImageInBar()
{
    modifyBox(m_imageInBar, "AnnulerImageInBar%1", "Show Icon in Tray", "Hide Icon from Tray");
}

void QVEMenuEditorWindow::modifyNameInBar()
{
    modifyBox(m_nameInBar, "AnnulerNameInBar%1", "Show Name in Tray", "Hide Name from Tray");
}

void QVEMenuEditorWindow::modifyShowImage()
{
    modifyBox(m_showImage, "AnnulerShowImage%1", "Show Item Icons", "Hide Item Icons");
}

void QVEMenuEditorWindow::modifyShowCombo()
{
    modifyBox(m_showCombo, "AnnulerShowCombo%1", "Show Item Keys", "Hide Item Keys");
}

// ---- Test, icon, menus ----

QMenu *QVEMenuEditorWindow::test()
{
    if (!isEdited())
        return nullptr;
    // Built from the working items and the boxes as they stand, so the preview shows changes that
    // have not reached the menu yet.
    QMenu *preview
        = QVMenu::menuWithItemsDict(m_items->references(), m_showImage->isChecked(), m_showCombo->isChecked());
    if (!preview)
        return nullptr;
    // popup() returns while the menu is still open, so the menu has to delete itself when closed.
    // Callers must not use the returned pointer after that.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu::popup keeps the whole menu on the screen that holds the point.
    preview->popup(QCursor::pos());
    return preview;
}

void QVEMenuEditorWindow::giveImageToMenu()
{
    const int row = m_items->selectedRow();
    if (row < 0)
        return;
    const auto item = m_items->itemAt(row);
    // Submenus and separators match neither branch and leave the icon as it is.
    if (item->action)
        m_iconWell->setNewImage(item->action->imageValueWithSize(QVECustomImageView::kSize));
    else if (item->shortcut)
        m_iconWell->setNewImage(item->shortcut->imageValueWithSize(QVECustomImageView::kSize));
}

// The answer covers the whole list: one menu that cannot be contained refuses them all, with a
// single alert. An empty list is accepted.
bool QVEMenuEditorWindow::acceptsMenus(const QList<quint32> &menuIDs)
{
    if (!m_menu)
        return false;
    for (const quint32 id : menuIDs) {
        // The edited menu itself is tested by ID first; canContainMenuID() is asked only about
        // other menus.
        if (id == m_menu->IDValue() || !m_menu->canContainMenuID(id)) {
            QVHostServices::current()->runAlertPanel(
                QVEStrings::text("ImpossibleAjouterMenu", "The menu cannot be added"),
                QVEStrings::text("MenuMenuEdite", "A menu cannot contain itself, directly or through its submenus."),
                QStringLiteral("OK"), {}, {});
            return false;
        }
    }
    return true;
}

// ---- Items ----

void QVEMenuEditorWindow::editSeparatorAtIndex(int row)
{
    if (row < 0 || row >= m_items->count())
        return;
    // Keeps hold of the item, not just its row number, because the row may point to another item
    // once the modal panel has returned.
    const auto item = m_items->itemAt(row);
    if (item->type != QVEItemsList::SeparatorItem)
        return;
    Busy busy(this);
    QDialog panel(this);
    panel.setWindowTitle(QVEStrings::text("SeparatorPanelTitle", "Separator"));
    panel.setAccessibleName(QStringLiteral("Separator label"));
    auto *field = new QLineEdit(item->label, &panel);
    field->setAccessibleName(QStringLiteral("Label"));
    auto *form = new QFormLayout(&panel);
    form->addRow(QVEStrings::text("SeparatorLabel", "Label:"), field);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &panel);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &panel, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);
    // Cancel leaves the label alone. So does an editing session that ended while the panel was
    // open.
    if (QVEModalPanel::run(&panel) != QDialog::Accepted || !isEdited())
        return;
    // Rows may have changed while the panel ran: the label goes to the same separator.
    m_items->setSeparatorLabel(item, field->text());
}

// ---- Table commands ----

// ---- Store notices ----

// ---- OK and Cancel ----

void QVEMenuEditorWindow::closeWindow()
{
    // Runs while m_menu is still set, as the window's rectangle is saved into the menu here; both
    // callers clear m_menu only afterwards. The position is therefore kept after Cancel as well as
    // after OK.
    stopObserving();
    const QRectF rect = closeFrame();
    dropListsUndoSteps();
    if (m_menu)
        m_menu->setEditorRect(rect);
}

// Works in a fixed order: finish the field being typed in, check for cycles, copy the working
// values, close the window, write to the menu, update the stores. Each refusal comes before
// closeWindow(), so the window stays open with its changes intact.
void QVEMenuEditorWindow::stopEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_menu || !endFieldEditing())
        return;
    // Read once, so the list that is checked for cycles is the very list that is written.
    const QVariantList items = m_items->references();
    // Another window's OK may have made these items lead back to the menu meanwhile.
    if (m_menu->itemsMakeCycle(items)) {
        QVHostServices::current()->runAlertPanel(QVEStrings::text("ImpossibleAjouterMenu", "The menu cannot be added"),
            QVEStrings::text("MenuMenuEdite", "A menu cannot contain itself, directly or through its submenus."),
            QStringLiteral("OK"), {}, {});
        return;
    }
    // This local pointer keeps the menu alive after m_menu is cleared. The values below are also
    // copied out first, so the writes that follow closeWindow() no longer read the window's
    // widgets or lists.
    const std::shared_ptr<QVMenu> menu = m_menu;
    const QString name = nameField()->text();
    const bool flags[] = {m_inBar->isChecked(), m_imageInBar->isChecked(), m_nameInBar->isChecked(),
        m_showImage->isChecked(), m_showCombo->isChecked()};
    const QImage icon = m_iconWell->image();
    const QVariantList launchers = launchersList()->references();
    const QVariantList contexts = contextsList()->references();
    closeWindow();
    menu->setNameValue(name);
    menu->setInBar(flags[0]);
    menu->setImageInBar(flags[1]);
    menu->setNameInBar(flags[2]);
    menu->setShowImage(flags[3]);
    menu->setShowCombo(flags[4]);
    menu->setImageValue(icon);
    // A refusal by the menu is only logged; the launchers, the contexts and the updates below
    // still go through.
    if (!menu->setItemsDictArray(items))
        qCWarning(lcMenusPalettes) << "QVEMenuEditorWindow stopEditing - the items of menu" << menu->IDValue()
                                   << "were refused";
    menu->setLaunchersDictArray(launchers);
    menu->setContextsDictArray(contexts);
    // abortEditing() deletes a menu that is still new, so this is what lets the menu survive a
    // later Cancel.
    menu->setIsNew(false);
    // The updates come after all the writes, so whoever reacts to them reads the finished menu.
    // This window has already stopped observing.
    QVEContextsManager::sharedManager().updateContexts();
    QVELaunchersManager::sharedManager().updateLaunchers();
    QVEShortcutsManager::sharedManager().updateShortcuts();
    QVEActionsManager::sharedManager().updateActions();
    QVEMenusManager::sharedManager().updateMenus();
    m_menu.reset();
    // Comes last and uses the local pointer, since m_menu is empty by now and the menu may give up
    // its hold on this window here.
    menu->releaseEditor();
}

void QVEMenuEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_menu)
        return;
    const std::shared_ptr<QVMenu> menu = m_menu;
    closeWindow();
    // Cleared before the store deletes the menu, so another abortEditing() call arriving during
    // the deletion would stop at the test above.
    m_menu.reset();
    if (menu->isNew())
        QVEMenusManager::sharedManager().delMenusID({menu->IDValue()}, true, false, false);
    menu->releaseEditor();
}
