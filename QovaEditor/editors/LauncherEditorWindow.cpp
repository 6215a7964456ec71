#include "LauncherEditorWindow.h"

#include "KeyField.h"
#include "LEAppView.h"
#include "LEDateView.h"
#include "LEKeyView.h"
#include "LEUSBView.h"
#include "LauncherEditorAlerts.h"
#include "LauncherEditorLog.h"
#include "QVHostServices.h"
#include "QVUSBManager.h"
#include "UndoManager.h"

#include <QVELaunchersManager.h>
#include <QVLauncher.h>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace LauncherEditorAlerts;

std::shared_ptr<LauncherEditorWindow> LauncherEditorWindow::newEditor(QVUSBManager *usbManager)
{
    // The launcher lets go of its window from inside the window's own calls (OK, Cancel, a
    // substitution): the widget goes with the event loop, not there.
    return std::shared_ptr<LauncherEditorWindow>(
        new LauncherEditorWindow(usbManager ? usbManager : &QVUSBManager::sharedManager()),
        [](LauncherEditorWindow *window) {
            window->hide();
            window->deleteLater();
        });
}

LauncherEditorWindow::LauncherEditorWindow(QVUSBManager *usbManager)
    : QWidget(nullptr, Qt::Window)
    , m_usbManager(usbManager)
    , m_descriptionField(new QLabel(this))
    , m_usedWarningField(new QLabel(this))
    , m_accessory(new QStackedWidget(this))
    , m_noView(new QWidget(m_accessory))
    , m_keyView(new LEKeyView(m_accessory))
    , m_dateView(new LEDateView(m_accessory))
    , m_appView(new LEAppView(m_accessory))
    , m_usbView(new LEUSBView(*usbManager, m_accessory))
    , m_helpButton(new QPushButton(tr("Help"), this))
    , m_cancelButton(new QPushButton(tr("Cancel"), this))
    , m_okButton(new QPushButton(tr("OK"), this))
{
    setObjectName(QStringLiteral("LauncherEditorWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_descriptionField->setWordWrap(true);
    m_descriptionField->setAccessibleName(tr("Description"));
    m_usedWarningField->setWordWrap(true);
    m_usedWarningField->setAccessibleName(tr("Warning"));
    for (QWidget *view : {m_noView, static_cast<QWidget *>(m_keyView), static_cast<QWidget *>(m_dateView),
             static_cast<QWidget *>(m_appView), static_cast<QWidget *>(m_usbView)})
        m_accessory->addWidget(view);
    m_helpButton->setAccessibleName(m_helpButton->text());
    m_cancelButton->setAccessibleName(m_cancelButton->text());
    m_okButton->setAccessibleName(m_okButton->text());
    m_okButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_descriptionField);
    layout->addWidget(m_accessory);
    layout->addWidget(m_usedWarningField);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, [this] { stopEditing(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { abortEditing(); });
    connect(m_helpButton, &QPushButton::clicked, this,
        [] { QVHostServices::current()->showHelpWithSubject(text(QStringLiteral("LauncherHelpSubject"))); });
}

LauncherEditorWindow::~LauncherEditorWindow() = default;

QWidget *LauncherEditorWindow::currentView() const
{
    return m_accessory->currentWidget() == m_noView ? nullptr : m_accessory->currentWidget();
}

void LauncherEditorWindow::displayWithLauncher(const std::shared_ptr<QVLauncher> &launcher)
{
    if (!launcher)
        return;
    m_launcher = launcher;
    m_params = launcher->paramsDict();
    qova::UndoManager *undo = launcher->undoManager();
    switch (launcher->launcherType()) {
    case QVLauncher::HotKey:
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
        m_accessory->setCurrentWidget(m_noView);
        break;
    }
    // Only the shown view takes room.
    for (int i = 0; i < m_accessory->count(); ++i) {
        QWidget *view = m_accessory->widget(i);
        view->setSizePolicy(QSizePolicy::Preferred,
            view == m_accessory->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    setWindowTitle(format(QStringLiteral("TitreLanceur"), {launcher->nameValue()}));
    setAccessibleName(windowTitle());
    m_descriptionField->setText(launcher->descriptionValue());
    m_usedWarningField->setText(
        launcher->linkedObjects().size() >= 2 ? text(QStringLiteral("AttentionLanceurUtiliseX")) : QString());
    m_usedWarningField->setVisible(!m_usedWarningField->text().isEmpty());
    m_isEdited = true;
    adjustSize();
    const QRectF rect = launcher->editorRect();
    if (rect.width() > 0 && rect.height() > 0)
        move(rect.topLeft().toPoint());
    show();
    makeFront();
    if (launcher->launcherType() == QVLauncher::HotKey)
        m_keyView->keyField()->setFocus();
}

void LauncherEditorWindow::makeFront()
{
    show();
    raise();
    activateWindow();
}

bool LauncherEditorWindow::wantKeyEvent()
{
    return m_isEdited && m_accessory->currentWidget() == m_keyView && m_keyView->wantKeyEvent();
}

void LauncherEditorWindow::keyEvent(QKeyEvent *event)
{
    if (wantKeyEvent())
        m_keyView->keyEvent(event);
}

void LauncherEditorWindow::windowDidBecomeKey()
{
    if (m_isEdited && m_accessory->currentWidget() == m_usbView)
        m_usbView->windowDidBecomeKey();
}

void LauncherEditorWindow::windowDidResignKey()
{
    if (m_accessory->currentWidget() == m_usbView)
        m_usbView->windowDidResignKey();
}

bool LauncherEditorWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        windowDidBecomeKey();
    else if (event->type() == QEvent::WindowDeactivate)
        windowDidResignKey();
    return QWidget::event(event);
}

void LauncherEditorWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close button is Cancel.
    if (m_isEdited) {
        event->ignore();
        abortEditing();
        return;
    }
    QWidget::closeEvent(event);
}

bool LauncherEditorWindow::stopEditing()
{
    if (!m_isEdited || !m_launcher)
        return false;
    // Fields end their editing first, as leaving them would.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        m_okButton->setFocus();
    const int type = m_launcher->launcherType();
    switch (type) {
    case QVLauncher::HotKey:
        if (!m_keyView->validate())
            return false;
        m_keyView->writeParams(m_params);
        break;
    case QVLauncher::Date:
        if (!m_dateView->validate())
            return false;
        m_dateView->writeParams(m_params);
        break;
    case QVLauncher::Application:
        m_appView->writeParams(m_params);
        break;
    case QVLauncher::USBDevice:
        if (!m_usbView->validate())
            return false;
        m_usbView->writeParams(m_params);
        break;
    default:
        break;
    }

    QVELaunchersManager &store = QVELaunchersManager::sharedManager();
    std::shared_ptr<QVLauncher> equal = store.launcherWithTypeWithParams(type, m_params);
    if (equal == m_launcher)
        equal.reset();
    if (equal && !m_launcher->isNew()
        && alert(QStringLiteral("LanceurIdentique1"), QStringLiteral("LanceurIdentique2"),
               {QStringLiteral("Modifier"), QStringLiteral("Substituer")})
            == 1)
        return false;

    // From here on the window finishes its own work before anything can let go of it: the
    // substitution deletes the edited launcher, and the window with it.
    const auto self = shared_from_this();
    const std::shared_ptr<QVLauncher> launcher = m_launcher;
    const QVariantMap params = m_params;
    closeWindow();
    if (equal) {
        launcher->setIsNew(true);
        store.substituteLauncher(launcher, equal, true);
        store.updateLaunchers();
        return true;
    }
    launcher->setParamsDict(params);
    launcher->setIsNew(false);
    store.updateLaunchers();
    launcher->releaseEditor();
    return true;
}

void LauncherEditorWindow::abortEditing()
{
    if (!m_isEdited || !m_launcher)
        return;
    const auto self = shared_from_this();
    const std::shared_ptr<QVLauncher> launcher = m_launcher;
    closeWindow();
    if (launcher->isNew())
        QVELaunchersManager::sharedManager().delLaunchersID({launcher->IDValue()}, false, false);
    else
        launcher->releaseEditor();
}

void LauncherEditorWindow::closeWindow()
{
    m_isEdited = false;
    if (m_launcher)
        m_launcher->setEditorRect(QRectF(geometry()));
    m_usbView->finish();
    m_hold.release();
    hide();
    if (m_launcher) {
        // No step of this window's views may reach them once it is closed.
        qova::UndoManager *undo = m_launcher->undoManager();
        for (const void *view : {static_cast<const void *>(m_keyView), static_cast<const void *>(m_dateView),
                 static_cast<const void *>(m_appView), static_cast<const void *>(m_usbView)})
            undo->removeAllActionsWithTarget(view);
    }
    // The launcher's undo manager may go before this window does.
    m_keyView->setUndoManager(nullptr);
    m_dateView->setUndoManager(nullptr);
    m_appView->setUndoManager(nullptr);
    m_usbView->setUndoManager(nullptr);
    m_launcher.reset();
    m_params.clear();
}
