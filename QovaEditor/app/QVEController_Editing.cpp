// The editing windows in the program: the shell's factories, the Window menu, the active window's
// undo in the Edit menu, keys routed to recording windows, the zoom and the rows windows zoom
// from, and the icon wells' panels, icons and texts.
#include "QVEController.h"

#include "QVEKeyRouter.h"
#include "QVEMainWindow.h"
#include "QVEPreferencesFile.h"
#include "QVEPromptService.h"
#include "QVEShellServices.h"
#include "QVETableCommands.h"

#include <QVEActionEditor.h>
#include <QVECustomImageView.h>
#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>
#include <QVEFiles.h>
#include <QVEStrings.h>
#include <QVHostServices.h>
#include <UndoManager.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>

namespace {

// Keys pressed in an editing window reach it while it records them.
class FrameKeyRecorder : public QVEKeyRecorder
{
public:
    explicit FrameKeyRecorder(QVEEditingFrame *frame)
        : m_frame(frame)
    {
    }
    bool editorWantKeyEvent() const override { return m_frame && m_frame->wantKeyEvent(); }
    void editorKeyEvent(QKeyEvent *event) override
    {
        if (m_frame)
            m_frame->keyEvent(event);
    }

private:
    QPointer<QVEEditingFrame> m_frame;
};

QHash<QVEEditingFrame *, std::shared_ptr<FrameKeyRecorder>> &frameRecorders()
{
    static QHash<QVEEditingFrame *, std::shared_ptr<FrameKeyRecorder>> recorders;
    return recorders;
}

} // namespace

void QVEController::setDontAnimateEditingWindow(bool value)
{
    m_dontAnimate = value;
    QVEEditingWindows::shared().setDontAnimate(value);
}

void QVEController::installEditingWindows()
{
    m_shell->actionEditorFactory = [] {
        return QVEActionEditor::create();
    };

    QVEEditingWindows &windows = QVEEditingWindows::shared();
    setDontAnimateEditingWindow(
        QVEPreferencesFile::shared().getValueForKey(QStringLiteral("GEDontAnimateWindow")).toBool());
    // Start-up and the preferences window's OK apply the preferences through one function.
    QVEFiles::setPreferencesApplier([controller = QPointer<QVEController>(this)](const QVariantMap &preferences) {
        if (controller)
            controller->setDontAnimateEditingWindow(preferences.value(QStringLiteral("GEDontAnimateWindow")).toBool());
    });
    // The setting outlives this controller (tests make several): it reaches the controller only
    // while it lives.
    windows.setLocationOfObject([controller = QPointer<QVEController>(this)](const void *object) {
        return controller && controller->m_mainWindow ? controller->m_mainWindow->locationOfObject(object)
                                                      : QPoint(0, 0);
    });
    windows.setMainWindowFrame([controller = QPointer<QVEController>(this)] {
        return controller && controller->m_mainWindow && controller->m_mainWindow->isVisible()
            ? controller->m_mainWindow->frameGeometry()
            : QRect();
    });
    connect(&windows, &QVEEditingWindows::windowOpened, this, [this](QVEEditingFrame *frame) {
        auto recorder = std::make_shared<FrameKeyRecorder>(frame);
        QVEKeyRecorder::registerRecorder(frame, recorder.get());
        frameRecorders().insert(frame, recorder);
        connect(frame, &QWidget::windowTitleChanged, this, &QVEController::updateWindowMenu, Qt::UniqueConnection);
        updateWindowMenu();
    });
    connect(&windows, &QVEEditingWindows::windowClosed, this, [this](QVEEditingFrame *frame) {
        QVEKeyRecorder::unregisterRecorder(frame);
        frameRecorders().remove(frame);
        updateWindowMenu();
    });

    QVECustomImageView::setTextLookup(
        [](const QString &key, const QString &fallback) { return QVEStrings::localized(key, fallback); });
    QVECustomImageView::setIconProvider(
        [](const QString &path, int size) { return QVHostServices::current()->iconImageForPathWithSize(path, size); });
    QVECustomImageView::setFileChooser([](const QString &title, const QStringList &filters) {
        return PromptService::current()->openFilePaths(title,
            QVEStrings::localized(QStringLiteral("Choisir"), QStringLiteral("Choose")), QDir::homePath(), filters,
            false);
    });
}

void QVEController::buildWindowMenu(QMenuBar *bar)
{
    m_windowMenu = bar->addMenu(QVEStrings::localized(QStringLiteral("MenuFenetre"), QStringLiteral("&Window")));
    m_windowMenu->setAccessibleName(m_windowMenu->title().remove(u'&'));
    // The check mark follows the active window, which changes without telling the menu.
    connect(m_windowMenu, &QMenu::aboutToShow, this, &QVEController::updateWindowMenu);
    updateWindowMenu();
}

void QVEController::updateWindowMenu()
{
    if (!m_windowMenu)
        return;
    m_windowMenu->clear();
    QAction *main = m_windowMenu->addAction(
        QVEStrings::localized(QStringLiteral("FenetrePrincipale"), QStringLiteral("Qova Editor")), this, [this] {
            if (m_mainWindow) {
                m_mainWindow->show();
                m_mainWindow->raise();
                m_mainWindow->activateWindow();
            }
        });
    main->setObjectName(QStringLiteral("mainWindowItem"));
    const QList<QVEEditingFrame *> open = QVEEditingWindows::shared().openWindows();
    if (!open.isEmpty())
        m_windowMenu->addSeparator();
    for (QVEEditingFrame *frame : open) {
        QPointer<QVEEditingFrame> target(frame);
        QAction *item = m_windowMenu->addAction(QVEStrings::asWritten(frame->windowTitle()), this, [target] {
            if (target && target->isEdited())
                target->makeFront();
        });
        item->setCheckable(true);
        item->setChecked(QVEEditingWindows::shared().activeFrame() == frame);
    }
}

qova::UndoManager *QVEController::activeUndoManager() const
{
    if (!m_mainWindow)
        return nullptr;
    if (m_mainWindow->isActiveWindow())
        return m_mainWindow->undoManager();
    if (qova::UndoManager *editing = QVEEditingWindows::shared().activeUndoManager())
        return editing;
    QAbstractItemView *table = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&table);
    return target ? target->undoManager(table) : nullptr;
}

void QVEController::watchTableSelection(QAbstractItemView *table)
{
    // A row selected in the focused table enables its commands (and their keys) at once, not only
    // when the focus moves or a menu opens.
    if (table == m_watchedTable)
        return;
    disconnect(m_selectionWatch);
    m_watchedTable = table;
    if (table && table->selectionModel())
        m_selectionWatch = connect(
            table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QVEController::updateMenus);
}

void QVEController::watchUndoManager(qova::UndoManager *undo)
{
    // The Edit menu's items (and their keys) follow the active history as it changes.
    if (undo == m_watchedUndo)
        return;
    disconnect(m_undoWatch);
    m_watchedUndo = undo;
    if (undo)
        m_undoWatch
            = connect(undo, &qova::UndoManager::stacksChanged, this, &QVEController::updateMenus, Qt::QueuedConnection);
}
