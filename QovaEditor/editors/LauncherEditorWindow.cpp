/*
 * Shows a launcher on the page that fits its type and carries the edits back to it.
 * displayWithLauncher() copies the parameters, fills one page from the copy and opens the frame;
 * stopEditing() has that page check its fields and write them into the copy, looks for an equal
 * launcher, then stores the copy or substitutes the equal one. abortEditing() drops the copy. Both
 * end through closeWindow(), which clears m_launcher and m_params, so they first take what they
 * still need into locals. Keys and window activation are passed on only while the page concerned
 * is in front.
 */
#include "LauncherEditorWindow.h"

#include "KeyField.h"
#include "LEAppView.h"
#include "LEDateView.h"
#include "LEKeyView.h"
#include "LEUSBView.h"
#include "LauncherEditorAlerts.h"
#include "QVUSBManager.h"
#include "UndoManager.h"

#include <QVELaunchersManager.h>
#include <QVLauncher.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;

// The constructor dereferences the manager for the USB page, so a null argument is replaced by the
// shared one here.
std::shared_ptr<LauncherEditorWindow> LauncherEditorWindow::newEditor(QVUSBManager *usbManager)
{
    return QVEEditingFrame::create<LauncherEditorWindow>(usbManager ? usbManager : &QVUSBManager::sharedManager());
}

LauncherEditorWindow::LauncherEditorWindow(QVUSBManager *usbManager)
    : QVEEditingFrame(QVEEditingKind::launcher())
    , m_usbManager(usbManager)
{
    setObjectName(QStringLiteral("LauncherEditorWindow"));
    auto *content = new QWidget(this);
    m_descriptionField = new QLabel(content);
    m_descriptionField->setWordWrap(true);
    m_descriptionField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteDescription")));
    m_usedWarningField = new QLabel(content);
    m_usedWarningField->setWordWrap(true);
    m_usedWarningField->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteWarning")));
    m_accessory = new QStackedWidget(content);
    m_noView = new QWidget(m_accessory);
    m_keyView = new LEKeyView(m_accessory);
    m_dateView = new LEDateView(m_accessory);
    m_appView = new LEAppView(m_accessory);
    m_usbView = new LEUSBView(*usbManager, m_accessory);
    for (QWidget *view : {m_noView, static_cast<QWidget *>(m_keyView), static_cast<QWidget *>(m_dateView),
             static_cast<QWidget *>(m_appView), static_cast<QWidget *>(m_usbView)})
        m_accessory->addWidget(view);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_descriptionField);
    layout->addWidget(m_accessory);
    layout->addWidget(m_usedWarningField);
    setContentWidget(content);
}

LauncherEditorWindow::~LauncherEditorWindow() = default;

// Answers null for launcher types without a page, so a caller need not know of the blank one.
QWidget *LauncherEditorWindow::currentView() const
{
    return m_accessory->currentWidget() == m_noView ? nullptr : m_accessory->currentWidget();
}

void LauncherEditorWindow::displayWithLauncher(const std::shared_ptr<QVLauncher> &launcher)
{
    if (!launcher)
        return;
    m_launcher = launcher;
    // The pages work on this copy. The launcher keeps its own parameters until stopEditing()
    // stores the copy, so Cancel has nothing to put back.
    m_params = launcher->paramsDict();
    qova::UndoManager *undo = launcher->undoManager();
    switch (launcher->launcherType()) {
    case QVLauncher::HotKey:
        // Taken for hot-key launchers only; closeWindow() gives it back on OK and on Cancel alike.
        m_hold.take();
        m_keyView->setUndoManager(undo);
        m_keyView->displayWithParams(m_params);
        m_accessory->setCurrentWidget(m_keyView);
        break;
    case QVLauncher::Date:
        m_dateView->setUndoManager(undo);
        m_dateView->displayWithParams(m_params);
        m_accessory->setCurrentWidget(m_dateView);
        break;
    case QVLauncher::Application:
        m_appView->setUndoManager(undo);
        m_appView->displayWithParams(m_params);
        m_accessory->setCurrentWidget(m_appView);
        break;
    case QVLauncher::USBDevice:
        m_usbView->setUndoManager(undo);
        m_usbView->displayWithParams(m_params, launcher->isNew());
        m_accessory->setCurrentWidget(m_usbView);
        break;
    default:
        // A type without a page still opens the window, with its description and OK and Cancel.
        m_accessory->setCurrentWidget(m_noView);
        break;
    }
    // Only the shown view takes room.
    for (int i = 0; i < m_accessory->count(); ++i) {
        // A stacked widget asks for room for its largest page. The Ignored vertical policy takes
        // the hidden pages out of the height, so adjustSize() below fits the shown one; the width
        // still suits the widest page.
        QWidget *view = m_accessory->widget(i);
        view->setSizePolicy(QSizePolicy::Preferred,
            view == m_accessory->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    m_descriptionField->setText(launcher->descriptionValue());
    m_usedWarningField->setText(launcher->linkedObjects().size() >= 2
            ? LauncherEditorAlerts::text(QStringLiteral("AttentionLanceurUtiliseX"))
            : QString());
    // A hidden label takes no room in the layout, so this too comes before adjustSize(). One
    // linked object gives no warning, two or more do.
    m_usedWarningField->setVisible(!m_usedWarningField->text().isEmpty());
    adjustSize();
    openFrame(launcher.get(), undo, launcher->nameValue(), launcher->editorRect());
    // openFrame() has just put the focus on the first field in Tab order, so the key field can
    // take it only afterwards.
    if (launcher->launcherType() == QVLauncher::HotKey)
        m_keyView->keyField()->setFocus();
}

void LauncherEditorWindow::makeFront()
{
    QVEEditingFrame::makeFront();
}

// Answers false once editing has ended, even while the closing zoom still shows the window.
bool LauncherEditorWindow::wantKeyEvent()
{
    return isEdited() && m_accessory->currentWidget() == m_keyView && m_keyView->wantKeyEvent();
}

void LauncherEditorWindow::keyEvent(QKeyEvent *event)
{
    if (wantKeyEvent())
        m_keyView->keyEvent(event);
}

void LauncherEditorWindow::windowDidBecomeKey()
{
    if (isEdited() && m_accessory->currentWidget() == m_usbView)
        m_usbView->windowDidBecomeKey();
}

// Unlike activation, this does not ask isEdited(): the USB page also hears of the loss when the
// window goes inactive because it is closing.
void LauncherEditorWindow::windowDidResignKey()
{
    if (m_accessory->currentWidget() == m_usbView)
        m_usbView->windowDidResignKey();
}

// Qt reports activation as events to the window. They are turned into the two calls above and
// still go on to the frame.
bool LauncherEditorWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        windowDidBecomeKey();
    else if (event->type() == QEvent::WindowDeactivate)
        windowDidResignKey();
    return QVEEditingFrame::event(event);
}

void LauncherEditorWindow::stopEditing()
{
    // Keeps the window from being deleted before this function returns, even if a question or the
    // store lets go of it.
    Busy busy(this);
    if (!isEdited() || !m_launcher || !endFieldEditing())
        return;
    const int type = m_launcher->launcherType();
    // Each check may ask the user, and a question runs an event loop: the window may have been
    // closed meanwhile (its launcher deleted), so it is asked again after each.
    switch (type) {
    case QVLauncher::HotKey:
        if (!m_keyView->validate() || !isEdited())
            return;
        // Reaches the copy only; the launcher is still unchanged if the user goes back to editing
        // after the question below.
        m_keyView->writeParams(m_params);
        break;
    case QVLauncher::Date:
        if (!m_dateView->validate() || !isEdited())
            return;
        m_dateView->writeParams(m_params);
        break;
    case QVLauncher::Application:
        if (!m_appView->validate() || !isEdited())
            return;
        m_appView->writeParams(m_params);
        break;
    case QVLauncher::USBDevice:
        if (!m_usbView->validate() || !isEdited())
            return;
        m_usbView->writeParams(m_params);
        break;
    default:
        break;
    }

    QVELaunchersManager &store = QVELaunchersManager::sharedManager();
    std::shared_ptr<QVLauncher> equal = store.launcherWithTypeWithParams(type, m_params);
    // The search can find the edited launcher itself, for instance when OK is pressed with nothing
    // changed. That is no duplicate, and the copy is stored as usual.
    if (equal == m_launcher)
        equal.reset();
    // A new launcher gives way to its equal without a question; one that was stored before asks
    // first. Answer 1 is the first button and goes back to editing.
    if (equal && !m_launcher->isNew()) {
        if (LauncherEditorAlerts::alert(QStringLiteral("LanceurIdentique1"), QStringLiteral("LanceurIdentique2"),
                {QStringLiteral("Modifier"), QStringLiteral("Substituer")})
            == 1)
            return;
        // The question may have outlived the equal launcher, so its ID is looked up again before
        // anything is substituted.
        if (!isEdited() || !store.launcherWithID(equal->IDValue()))
            return;
    }

    // From here on the window finishes its own work before anything can let go of it: the
    // substitution deletes the edited launcher, and the window with it (later).
    const std::shared_ptr<QVLauncher> launcher = m_launcher;
    const QVariantMap params = m_params;
    // Closes before the store is touched. From here only the two locals hold the launcher and its
    // new parameters.
    closeWindow();
    if (equal) {
        launcher->setIsNew(true);
        store.substituteLauncher(launcher, equal, true);
        store.updateLaunchers();
        return;
    }
    launcher->setParamsDict(params);
    launcher->setIsNew(false);
    store.updateLaunchers();
    // Comes last because the launcher keeps this window; the guard above puts the deletion off
    // until the function has returned.
    launcher->releaseEditor();
}

void LauncherEditorWindow::abortEditing()
{
    Busy busy(this);
    if (!isEdited() || !m_launcher)
        return;
    // closeWindow() resets the member, and the launcher is still needed after it.
    const std::shared_ptr<QVLauncher> launcher = m_launcher;
    closeWindow();
    // A launcher that is still new was not accepted with OK, so Cancel takes it out of the store;
    // an existing one just lets the window go.
    if (launcher->isNew())
        QVELaunchersManager::sharedManager().delLaunchersID({launcher->IDValue()}, false, false);
    else
        launcher->releaseEditor();
}

// Must run while m_launcher is still set: the undo manager and the place to save the window's
// rectangle are both reached through it.
void LauncherEditorWindow::closeWindow()
{
    m_usbView->finish();
    m_hold.release();
    if (m_launcher) {
        // No step of this window's views may reach them once it is closed.
        qova::UndoManager *undo = m_launcher->undoManager();
        for (const void *view : {static_cast<const void *>(m_keyView), static_cast<const void *>(m_dateView),
                 static_cast<const void *>(m_appView), static_cast<const void *>(m_usbView)})
            undo->removeAllActionsWithTarget(view);
        // closeFrame() ends the editing and answers the window's rectangle, which
        // displayWithLauncher() hands to openFrame() the next time.
        m_launcher->setEditorRect(closeFrame());
    }
    // The launcher's undo manager may go before this window does.
    m_keyView->setUndoManager(nullptr);
    m_dateView->setUndoManager(nullptr);
    m_appView->setUndoManager(nullptr);
    m_usbView->setUndoManager(nullptr);
    m_launcher.reset();
    m_params.clear();
}
