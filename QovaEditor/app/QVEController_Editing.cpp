// The editing windows in the program: the shell's factories, keys routed to recording windows,
// the Window menu told of windows opening and closing, the zoom and the rows windows zoom from,
// and the icon wells' panels, icons and texts.
#include "QVEController.h"

#include "QVEKeyRouter.h"
#include "QVEMainWindow.h"
#include "QVEPreferencesFile.h"
#include "QVEPromptService.h"
#include "QVEShellServices.h"
#include "QVEWindowMenu.h"

#include <QVEActionEditor.h>
#include <QVECustomImageView.h>
#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>
#include <QVEFiles.h>
#include <QVEStrings.h>
#include <QVHostServices.h>

#include <QDir>
#include <QHash>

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
        m_windowMenu->watchWindow(frame);
        m_windowMenu->update();
    });
    connect(&windows, &QVEEditingWindows::windowClosed, this, [this](QVEEditingFrame *frame) {
        QVEKeyRecorder::unregisterRecorder(frame);
        frameRecorders().remove(frame);
        m_windowMenu->update();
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
