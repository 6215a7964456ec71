/*
 * Decides when changes are saved, dropped or asked about as the editor closes. Unsaved changes are
 * found by comparing the stores' present contents with a snapshot taken after a successful save or
 * a revert. Changes in open editing windows are not in the stores yet, so settleEditingWindows()
 * has to run before the comparison or the save. Closing the window, the session manager and the
 * SIGTERM and SIGHUP signals all lead here, and m_quitting stops a late session end from saving
 * once quitting has been decided.
 */
#include "QVEUnsavedChanges.h"

#include "QVEAppLog.h"
#include "QVEController.h"
#include "QVEMainWindow.h"
#include "QVEPromptService.h"

#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>
#include <QVEFiles.h>
#include <QVEStore.h>
#include <QVEStrings.h>
#include <QVObjectFiles.h>
#include <UndoManager.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An edited frame alone is not enough: there must also be a step to undo or a name that differs
// from the last one. A window opened and left untouched thus raises no question.
bool frameHoldsChanges(QVEEditingFrame *frame)
{
    if (!frame->isEdited())
        return false;
    const qova::UndoManager *undo = frame->undoManager();
    return (undo && undo->canUndo()) || (frame->nameField() && frame->nameField()->text() != frame->lastName());
}

// Read end first, then write end; -1 means not installed yet. Global because a signal handler
// receives no object.
int g_signalPipe[2] = {-1, -1};

// May use only async-signal-safe calls, so it does no more than write the signal number as one
// byte; the real work happens later in the event loop.
void onSessionEndSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

QVEUnsavedChanges::QVEUnsavedChanges(QVEController &controller)
    : m_controller(controller)
{
}

void QVEUnsavedChanges::quitSoon()
{
    // Set at once, while the quit itself follows 200 ms later, after the close handler has
    // returned. A session end in between saves nothing, which matters after a revert.
    m_quitting = true;
    QTimer::singleShot(200, qApp, &QCoreApplication::quit);
}

void QVEUnsavedChanges::installCloseHandlers()
{
    QVEMainWindow *window = m_controller.mainWindow();
    window->setCloseHandlers(
        [this] {
            // The order matters: the windows hand over their changes first, then the stores are
            // written. A cancelled question or a failed save returns false, and the editor does
            // not quit.
            if (!settleEditingWindows(true) || !save())
                return false;
            quitSoon();
            return true;
        },
        [this] {
            if (!revertToSaved())
                return false;
            quitSoon();
            return true;
        });
    window->setQuitWithoutQuestion([this] {
        if (hasUnsavedChanges() || editingWindowsHoldChanges())
            return false;
        // Nothing to save but where the windows and lists stand.
        QVEFiles::shared().writeWindowStates();
        quitSoon();
        return true;
    });
}

bool QVEUnsavedChanges::save()
{
    const QVEFiles::SaveResult result = QVEFiles::shared().MIUpdateNow();
    // After a failed save the old snapshot stays, so the changes still count as unsaved.
    if (result.ok())
        snapshotSavedState();
    return result.ok();
}

bool QVEUnsavedChanges::revertToSaved()
{
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->removeAllObjects();
    }
    // The stores are emptied before this reading, so objects that were never saved do not survive
    // among those from the files.
    QVEFiles::shared().forgetFolders();
    QVEFiles::shared().readPrefs();
    // The histories are cleared last, after the removal and the reading, so Undo cannot step back
    // to the state before the revert.
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->undoManager()->removeAllActions();
    }
    snapshotSavedState();
    return true;
}

void QVEUnsavedChanges::revertAndQuit()
{
    if (revertToSaved()) {
        m_quitting = true;
        m_controller.mainWindow()->allowClose();
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    }
}

QVariantList QVEUnsavedChanges::storesState() const
{
    QVariantList state;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        QVEStore *store = QVEStore::storeForKind(kind);
        // Each kind adds two entries, with null ones when it has no store, so a position means the
        // same in every snapshot. As the current object ID is included, a change of that number
        // alone counts as unsaved.
        state << (store ? QVariant(store->dictArrayForFile()) : QVariant());
        state << (store ? QVariant(qint64(store->currentObjectID())) : QVariant());
    }
    return state;
}

void QVEUnsavedChanges::snapshotSavedState()
{
    m_savedState = storesState();
}

bool QVEUnsavedChanges::hasUnsavedChanges() const
{
    return storesState() != m_savedState;
}

void QVEUnsavedChanges::commitData(QSessionManager &manager)
{
    Q_UNUSED(manager);
    saveForSessionEnd();
}

void QVEUnsavedChanges::saveForSessionEnd()
{
    if (m_quitting)
        return;
    // Nobody is there to answer: the open windows' changes are taken as with OK, then saved.
    settleEditingWindows(false);
    if (!hasUnsavedChanges())
        return;
    qCInfo(lcEditorApp, "QVEController: the session ends; the changes are saved");
    save();
}

bool QVEUnsavedChanges::editingWindowsHoldChanges() const
{
    const auto frames = QVEEditingWindows::shared().openWindows();
    return std::any_of(frames.begin(), frames.end(), frameHoldsChanges);
}

bool QVEUnsavedChanges::settleEditingWindows(bool ask)
{
    // Guarded pointers, because ending the editing of one window may delete it or another; a
    // deleted frame reads as null in the loops below.
    QList<QPointer<QVEEditingFrame>> changed;
    for (QVEEditingFrame *frame : QVEEditingWindows::shared().openWindows()) {
        if (frameHoldsChanges(frame))
            changed << frame;
    }
    if (changed.isEmpty())
        return true;
    // Without a question the changes are kept, as if the first button had been pressed.
    int answer = PromptService::FirstButton;
    if (ask) {
        QStringList titles;
        for (const auto &frame : std::as_const(changed))
            titles << frame->windowTitle();
        answer = PromptService::current()->alert(
            QVEStrings::text("FenetresModifiees", "Keep the changes of the open editing windows?"),
            QVEStrings::format(QStringLiteral("FenetresModifieesInfo"),
                QStringLiteral("These windows hold changes not yet confirmed with OK:\n%1"), {titles.join(u'\n')}),
            {QVEStrings::text("Garder", "Keep Them"), QVEStrings::text("Annuler", "Cancel"),
                QVEStrings::text("Abandonner", "Discard Them")});
        if (answer == PromptService::SecondButton)
            return false;
    }
    for (const auto &frame : std::as_const(changed)) {
        if (!frame)
            continue;
        if (answer == PromptService::FirstButton)
            frame->stopEditing();
        else
            frame->abortEditing();
    }
    // A window whose OK was refused (its own alert said why) stays open, and nothing is saved.
    for (const auto &frame : std::as_const(changed)) {
        if (frame && frame->isEdited()) {
            qCInfo(lcEditorApp, "QVEController: %s keeps its changes open", qPrintable(frame->windowTitle()));
            return false;
        }
    }
    return true;
}

void QVEUnsavedChanges::installSessionEndSignals()
{
    // The pipe and handlers belong to the whole process, so a second call does nothing.
    if (g_signalPipe[0] >= 0)
        return;
    // Non-blocking on both ends: the handler cannot hang on a full pipe, and the reading loop
    // below ends when the pipe is empty. O_CLOEXEC keeps the ends out of programs started from
    // here.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(
            lcEditorApp, "QVEController: no pipe for signals (%s); SIGTERM ends the editor unsaved", strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Empties the pipe, so several signals lead to one save. The last byte names the signal in
        // the log: SIGHUP followed by SIGTERM is logged as SIGTERM.
        while (::read(g_signalPipe[0], &byte, 1) == 1) { }
        qCInfo(lcEditorApp,
            "QVEController: %s received (log-out or shut-down); the changes are saved and the editor quits",
            byte == SIGHUP ? "SIGHUP" : "SIGTERM");
        saveForSessionEnd();
        // Only after the save, since saveForSessionEnd() returns at once when this is set.
        m_quitting = true;
        if (QVEMainWindow *window = m_controller.mainWindow())
            window->allowClose();
        QCoreApplication::quit();
    });
    // Installed last, when pipe and notifier are ready, so the handler has a valid end to write
    // to.
    struct sigaction action = {};
    action.sa_handler = onSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}
