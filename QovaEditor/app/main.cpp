/*
 * Starts the editor, or hands its files to the one already running and ends. The bus name is
 * claimed before the controller exists, so a second start builds no windows. The owner then gives
 * the core its editor factories, connects the bus to the controller, finishes launching and enters
 * the event loop. Work that must wait for that loop, such as opening the files of the command
 * line, is queued with zero timers.
 */
#include "QVEApplication.h"
#include "QVEController.h"
#include "QVEEditorBus.h"
#include "QVEEngineLink.h"
#include "QVEMainLists.h"

#include <Bundle.h>
#include <HeapStart.h>
#include <QVObjectFiles.h>
#include <UserDefaults.h>

#include "ContextEditorWindow.h"
#include "LauncherEditorWindow.h"
#include "QVEMainWindow.h"
#include "QVEMenuEditorWindow.h"
#include "QVEMenusManager.h"
#include "QVEPaletteEditorWindow.h"
#include "QVEPalettesManager.h"
#include "QVEShellServices.h"
#include "QVEShortcutEditorWindow.h"
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    qova::HeapStart::startAgainForLargeStart(argv, QVObjectFiles::bytesReadAtStart());
    // Qt aborts the process when it cannot reach a display, so this is tested before the
    // application object is made, giving a readable message and status 1. An empty variable counts
    // as unset, and the offscreen platform needs neither.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen")) {
        std::fprintf(stderr, "Qova Editor: no display to open its windows on (DISPLAY is not set)\n");
        return 1;
    }
    QVEApplication app(argc, argv);
    QVEApplication::setApplicationName(QStringLiteral("Qova Editor"));
    QVEApplication::setApplicationVersion(QStringLiteral(QOVA_VERSION));
    QVEApplication::setDesktopFileName(QStringLiteral("org.qova.QovaEditor"));
    qova::UserDefaults::setSharedProgramName(QStringLiteral("Qova Editor"));

    QStringList files = app.arguments().mid(1);
    for (QString &file : files) {
        // The desktop may pass file: addresses.
        if (file.startsWith(QLatin1String("file://")))
            file = QUrl(file).toLocalFile();
    }
    switch (QVEEditorBus::claimOrHandOver(files)) {
    case QVEEditorBus::Start::NoBus:
        std::fprintf(stderr, "Qova Editor: cannot take its bus name without a session bus\n");
        return 1;
    case QVEEditorBus::Start::HandedOver:
        return 0;
    case QVEEditorBus::Start::Owner:
        break;
    }

    const QString bundle = qova::Bundle::bundlePathForExecutable(QCoreApplication::applicationFilePath());
    QVEController controller(bundle);
    // The factories let the core open editing windows without knowing their classes. They are in
    // place before finishLaunching() and before the event loop can deliver a request.
    controller.shellServices()->launcherEditorFactory = [] {
        return LauncherEditorWindow::newEditor();
    };
    controller.shellServices()->contextEditorFactory = [] {
        return ContextEditorWindow::newEditor();
    };
    controller.shellServices()->shortcutEditorFactory = [] {
        return QVEShortcutEditorWindow::make();
    };
    QVEMenusManager::setEditorFactory([]() -> std::shared_ptr<QVEMenuEditor> { return QVEMenuEditorWindow::make(); });
    QVEPalettesManager::setEditorFactory(
        []() -> std::shared_ptr<QVEPaletteEditor> { return QVEPaletteEditorWindow::make(); });
    // Declared after the controller and therefore destroyed before it, since both handlers hold
    // the controller by reference.
    QVEEditorBus bus;
    bus.setOpenFilesHandler([&controller](const QStringList &paths) { controller.openFiles(paths); });
    // The engine does not wait for the answer to Quit: the close question comes after the reply.
    bus.setQuitHandler([&controller] {
        // The engine asks the editor to quit when it ends; when the editor itself restarts it,
        // only the engine goes and comes back.
        if (QVEEngineLink::shared().isRestarting()) {
            std::fprintf(stderr, "Qova Editor: the engine quits for the restart it was asked for; the editor stays\n");
            return;
        }
        // Closing the main window, rather than quitting outright, gives its close question a
        // chance to keep the editor open. The controller is the timer's context object, so the
        // call is dropped if the controller goes first.
        QTimer::singleShot(0, &controller, [&controller] {
            if (controller.mainWindow())
                controller.mainWindow()->close();
            else
                QCoreApplication::quit();
        });
    });
    // Exported first: a second start during start-up's questions hands its files over too.
    if (!bus.exportObject())
        std::fprintf(stderr, "Qova Editor: cannot export its bus object\n");
    installMainLists(controller);
    controller.installSessionEndSignals();
    controller.finishLaunching();
    // Runs once the event loop has started, after the launch steps. Relative names are resolved
    // against the working directory: "a.txt" started from /tmp becomes /tmp/a.txt.
    if (!files.isEmpty())
        QTimer::singleShot(0, &controller, [&controller, files] {
            QStringList absolute;
            for (const QString &file : files)
                absolute << QFileInfo(file).absoluteFilePath();
            controller.openFiles(absolute);
        });
    return app.exec();
}
