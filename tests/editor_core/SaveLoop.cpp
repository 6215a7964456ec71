// Saves the editor's object files again and again until it is killed: the crash-safety test
// stops it at random moments. Each save changes every kind, so that each file on disk is
// either the one before a save or the one after it.
#include "QVAction.h"
#include "QVEActionsManager.h"
#include "QVEContextsManager.h"
#include "QVEFiles.h"
#include "QVELaunchersManager.h"
#include "QVEMenusManager.h"
#include "QVEPalettesManager.h"
#include "QVEShortcutsManager.h"
#include "QVEStrings.h"
#include "QVLauncher.h"
#include "QVShortcut.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <editor bundle> <resources folder>\n", argv[0]);
        return 2;
    }
    QVEStrings::setEditorBundlePath(QString::fromLocal8Bit(argv[1]));
    QVEFiles::shared().setResourcesPath(QString::fromLocal8Bit(argv[2]));
    QVEMenusManager::sharedManager();
    QVEPalettesManager::sharedManager();
    auto &files = QVEFiles::shared();
    files.readPrefs();

    auto &actions = QVEActionsManager::sharedManager();
    auto &shortcuts = QVEShortcutsManager::sharedManager();
    auto &launchers = QVELaunchersManager::sharedManager();
    const bool prepare = argc > 3 && qstrcmp(argv[3], "--prepare") == 0;
    if (prepare) {
        // Enough objects that a save takes a while and a kill can land in the middle of a file.
        for (int i = shortcuts.objectCount(); i < 1000; ++i) {
            const quint32 id = QVAction::nextActionID();
            actions.addActionObject({{"actionID", id}, {"actionclass", "SaveLoopShortcut"},
                {"actionname", QStringLiteral("action %1").arg(id)}, {"actiondata", QVariantMap {{"Action", 1}}}});
            QVariantMap cut = QVShortcut::newData();
            cut.insert("cutactions",
                QVariantList {QVariantMap {{"cutactionID", id}, {"cutactionactive", true},
                    {"cutactionrunparams", QVariantMap()}, {"cutactionresultparams", QVariantMap()}}});
            shortcuts.addShortcutObject(cut);
            launchers.addLauncherObject(QVLauncher::newDataForType(i % 8));
        }
        QElapsedTimer timer;
        timer.start();
        const bool ok = files.writePrefs().ok();
        std::printf("save took %lld ms\n", static_cast<long long>(timer.elapsed()));
        return ok ? 0 : 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (quint64 round = 0;; ++round) {
        // One more object of each kind per round: every file changes.
        const quint32 id = QVAction::nextActionID();
        actions.addActionObject({{"actionID", id}, {"actionclass", "SaveLoopShortcut"},
            {"actionname", QStringLiteral("round %1").arg(round)}, {"actiondata", QVariantMap {{"Action", 1}}}});
        shortcuts.addShortcutObject(QVShortcut::newData());
        launchers.addLauncherObject(QVLauncher::newDataForType(7));
        QVEContextsManager::sharedManager().addContextObject(
            {{"contextID", QVEContextsManager::sharedManager().nextObjectID()}, {"contexttype", 3},
                {"contextname", QStringLiteral("round %1").arg(round)},
                {"contextparams", QVariantMap {{"contextactivatedapplication", "SaveLoopApp"}}}});
        QVEMenusManager::sharedManager().newMenu();
        QVEPalettesManager::sharedManager().newPalette();
        if (!files.writePrefs().ok())
            return 1;
        std::printf("saved %llu\n", static_cast<unsigned long long>(round));
        std::fflush(stdout);
    }
}
