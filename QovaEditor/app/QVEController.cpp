#include "QVEController.h"

#include <QVEEditingFrame.h>
#include <QVEEditingWindows.h>

#include "QVEAppLog.h"
#include "QVEAuthorization.h"
#include "QVEEditorHost.h"
#include "QVEEngineLink.h"
#include "QVEKeyRouter.h"
#include "QVEMainViewer.h"
#include "QVEMainWindow.h"
#include "QVEPreferencesEditor.h"
#include "QVEPreferencesFile.h"
#include "QVEPromptService.h"
#include "QVEReportWindow.h"
#include "QVEShellServices.h"
#include "QVETableCommands.h"

#include <Bundle.h>
#include <DistributedNotificationCenter.h>
#include <PropertyList.h>
#include <QVActionEditorController.h>
#include <QVEActionsManager.h>
#include <QVEFileDrops.h>
#include <QVEFiles.h>
#include <QVEHooks.h>
#include <QVEImages.h>
#include <QVEImporter.h>
#include <QVELaunchersManager.h>
#include <QVEMenusManager.h>
#include <QVEModelsManager.h>
#include <QVENotifications.h>
#include <QVEPalettesManager.h>
#include <QVEShortcutsManager.h>
#include <QVEStore.h>
#include <QVEStrings.h>
#include <QVHostServices.h>
#include <QVMenu.h>
#include <QVPalette.h>
#include <QVScreenPoint.h>
#include <QVShortcut.h>
#include <Sounds.h>
#include <UndoManager.h>
#include <UserDefaults.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QVETestableWindow::~QVETestableWindow() = default;

namespace {

QVEController *g_controller = nullptr;

} // namespace

QVEController::QVEController(const QString &editorBundlePath, QObject *parent)
    : QObject(parent)
    , m_editorBundlePath(editorBundlePath)
    , m_host(std::make_shared<QVEEditorHost>())
    , m_shell(std::make_shared<QVEShellServices>(this))
    , m_authorization(std::make_unique<QVEAuthorization>(
          std::make_shared<QVEAuthorization::PolkitBackend>(QVEAuthorization::installedHelperPath())))
{
    g_controller = this;
    static const bool tableAdded = [] {
        QVEStrings::addTable(QStringLiteral("EditorApp"));
        return true;
    }();
    Q_UNUSED(tableAdded);
    QVHostServices::install(m_host);
    QVScreenPoint::installPicker(&QVEEditorHost::pickScreenPoint);
    QVEWindowServices::install(m_shell);
    m_host->setHelpHandler([this](const QString &subject) { showHelpWithSubject(subject); });
    // The action views ask whether the engine is authorised and may ask to grant it.
    QVActionEditorController::setAuthorization({[this] { return isAuthenticated(); },
        [this] {
            setAdminAuthorizations();
        }});
    QVEKeyRouter::shared().install();
    QVEEngineLink::shared().setEnginePath(enginePath());
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &QVEController::commitData);
    }
}

QVEController::~QVEController()
{
    if (m_launcherToken.isValid())
        qova::DistributedNotificationCenter::defaultCenter().removeObserver(m_launcherToken);
    QVActionEditorController::setAuthorization({});
    delete m_mainWindow;
    delete m_report;
    if (QVHostServices::current() == m_host) {
        QVHostServices::install(nullptr);
        QVScreenPoint::installPicker(nullptr);
    }
    if (QVEWindowServices::current() == m_shell)
        QVEWindowServices::install(nullptr);
    if (g_controller == this)
        g_controller = nullptr;
}

QVEController *QVEController::shared()
{
    return g_controller;
}

void QVEController::setViewers(
    std::shared_ptr<QVEContextsViewer> contexts, std::array<std::shared_ptr<QVEMainViewer>, 3> lists)
{
    m_contexts = std::move(contexts);
    m_lists = std::move(lists);
}

QString QVEController::enginePath() const
{
    if (m_editorBundlePath.isEmpty())
        return {};
    // The editor's bundle lies in the folder of the engine's program.
    const QString engine = QFileInfo(m_editorBundlePath).absolutePath() + QStringLiteral("/Qova");
    return QFileInfo(engine).isFile() ? engine : QString();
}

void QVEController::finishLaunching()
{
    loadPlugins();
    // Every store exists before the files are read, so that each kind's file is read.
    QVEMenusManager::sharedManager();
    QVEPalettesManager::sharedManager();
    m_mainWindow = new QVEMainWindow(m_contexts, m_lists);
    m_mainWindow->setCloseHandlers(
        [this] {
            if (!settleEditingWindows(true) || !MIUpdateNow())
                return false;
            m_quitting = true;
            QTimer::singleShot(200, qApp, &QCoreApplication::quit);
            return true;
        },
        [this] {
            if (!revertToSaved())
                return false;
            m_quitting = true;
            QTimer::singleShot(200, qApp, &QCoreApplication::quit);
            return true;
        });
    m_mainWindow->setQuitWithoutQuestion([this] {
        if (hasUnsavedChanges() || editingWindowsHoldChanges())
            return false;
        // Nothing to save but where the windows and lists stand.
        QVEFiles::shared().writeWindowStates();
        m_quitting = true;
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
        return true;
    });
    QVEFiles::shared().readPrefs();
    snapshotSavedState();
    installEditingWindows();
    buildMenus();
    m_mainWindow->display();
    warnDamagedPreferences();

    // Seed the update checker's defaults from the preference, once.
    auto &defaults = qova::UserDefaults::shared();
    if (!defaults.objectForKey(QStringLiteral("SUCheckAtStartup")).isValid()) {
        const bool check = QVEPreferencesFile::shared().getValueForKey(QStringLiteral("GECheckUpdate")).toBool();
        defaults.setBool(check, QStringLiteral("SUCheckAtStartup"));
        if (check)
            defaults.setInteger(86400, QStringLiteral("SUScheduledCheckInterval"));
        defaults.synchronize();
    }
    connectEngineLink();
    offerAuthorizationOnce();
    if (defaults.boolForKey(QStringLiteral("debugTraceUSB")))
        qCInfo(lcEditorApp, "launcher path: %s", qPrintable(enginePath()));
    openHandedOffActions();
    warnHotkeyConflicts();
    auto &center = qova::NotificationCenter::defaultCenter();
    center.post(QVENotifications::kUpdateShortcuts);
    center.post(QVENotifications::kUpdateMenus);
    center.post(QVENotifications::kUpdatePalettes);
}

void QVEController::loadPlugins()
{
    if (m_editorBundlePath.isEmpty())
        return;
    // The engine's plug-ins lie beside its program, which holds the editor's bundle.
    const QDir enginePlugIns(QFileInfo(m_editorBundlePath).absolutePath() + QStringLiteral("/../PlugIns"));
    for (const QString &name : enginePlugIns.entryList({QStringLiteral("*.bundle")}, QDir::Dirs)) {
        const auto bundle = qova::Bundle::bundleWithPath(enginePlugIns.filePath(name));
        const QString className = bundle ? bundle->principalClassName() : QString();
        if (!className.isEmpty())
            m_engineClasses << className;
    }
    const QString folder = QDir(m_editorBundlePath).filePath(QStringLiteral("Contents/PlugIns"));
    m_pluginRecords = QVEModelsManager::sharedManager().loadPluginsInFolder(folder);
    for (const auto &record : m_pluginRecords) {
        if (record.ok) {
            qCInfo(
                lcEditorApp, "QVEController finishLaunching: plug-in %s accepted", qPrintable(record.principalClass));
            continue;
        }
        // A loaded class that is no action class answers neither of the two class questions.
        if (!record.principalClass.isEmpty() && record.failure == qova::Bundle::LoadFailure::None)
            qCWarning(lcEditorApp, "QVEController %s misisng pasteboardTypes", qPrintable(record.principalClass));
        qCWarning(lcEditorApp, "error loading bundle %s - %s", qPrintable(record.path), qPrintable(record.reason));
    }
}

QAction *QVEController::addCommand(QMenu *menu, const QString &name, const QString &key, const QString &fallback,
    const QKeySequence &shortcut, std::function<void()> perform)
{
    const QString title = QVEStrings::localized(key, fallback);
    QAction *action = menu->addAction(QVEStrings::asWritten(title));
    action->setProperty("accessibleName", title);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (perform)
        connect(action, &QAction::triggered, this, [perform = std::move(perform)] { perform(); });
    else
        action->setEnabled(false);
    m_actions.insert(name, action);
    return action;
}

void QVEController::buildMenus()
{
    QMenuBar *bar = m_mainWindow->menuBar();
    bar->setAccessibleName(QStringLiteral("Menu Bar"));

    QMenu *file = bar->addMenu(QVEStrings::text("MenuFichier", "&File"));
    QMenu *add = file->addMenu(QVEStrings::text("NouveauRaccourci", "New Shortcut"));
    add->setObjectName(QStringLiteral("QVEAddShortcutItem"));
    m_actions.insert(QStringLiteral("QVEAddShortcutItem"), add->menuAction());
    for (const QVariant &familyValue : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        const QVariantMap family = familyValue.toMap();
        QMenu *sub = add->addMenu(family.value(QStringLiteral("title")).toString());
        sub->setIcon(
            QVEImages::iconWithName(QStringLiteral("family%1").arg(family.value(QStringLiteral("familyID")).toInt())));
        for (const QVariant &modelValue : family.value(QStringLiteral("models")).toList()) {
            const QVariantMap model = modelValue.toMap();
            QAction *item = sub->addAction(model.value(QStringLiteral("modeltitle")).toString());
            item->setIcon(QIcon(QPixmap::fromImage(model.value(QStringLiteral("modelimage")).value<QImage>())));
            connect(item, &QAction::triggered, this, [model] { QVEFileDrops::shared().addObject(model); });
        }
    }
    add->setEnabled(!add->isEmpty());
    if (add->isEmpty())
        add->menuAction()->setToolTip(QVEStrings::text("AjouterSansModeles", "No action plug-in is installed"));
    addCommand(file, QStringLiteral("MINewMenu"), QStringLiteral("NouveauMenu"), QStringLiteral("New Menu"), {},
        [this] { MINewMenu(); });
    addCommand(file, QStringLiteral("MINewPalette"), QStringLiteral("NouvellePalette"), QStringLiteral("New Palette"),
        {}, [this] { MINewPalette(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("MIImport"), QStringLiteral("ImporterMenu"), QStringLiteral("Import…"),
        QKeySequence(Qt::CTRL | Qt::Key_I), [this] { MIImport(); });
    addCommand(file, QStringLiteral("MIUpdateNow"), QStringLiteral("Enregistrer"), QStringLiteral("Save"),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { MIUpdateNow(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("MIAuthenticate"), QStringLiteral("ActiverAut"),
        QStringLiteral("Authorise the Engine…"), {}, [this] { MIAuthenticate(); });
    addCommand(file, QStringLiteral("MIPreferences"), QStringLiteral("Preferences"), QStringLiteral("Preferences…"),
        QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { MIPreferences(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("revertAndTerminate"), QStringLiteral("RevertQuit"),
        QStringLiteral("Revert & Quit"), {}, [this] {
            if (revertToSaved()) {
                m_quitting = true;
                m_mainWindow->allowClose();
                QTimer::singleShot(200, qApp, &QCoreApplication::quit);
            }
        });
    addCommand(file, QStringLiteral("terminate"), QStringLiteral("QuitterMenu"), QStringLiteral("Quit"),
        QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { m_mainWindow->close(); });

    QMenu *edit = bar->addMenu(QVEStrings::text("MenuEdition", "&Edit"));
    // "Annuler" names Cancel in the string table: the items take the undo history's own words.
    addCommand(edit, QStringLiteral("undo"), QStringLiteral("MenuUndo"), qova::UndoManager::menuTitles().undo,
        QKeySequence::Undo, [this] {
            if (auto *undo = activeUndoManager())
                undo->undo();
        });
    addCommand(edit, QStringLiteral("redo"), QStringLiteral("MenuRedo"), qova::UndoManager::menuTitles().redo,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
            if (auto *undo = activeUndoManager())
                undo->redo();
        });
    edit->addSeparator();
    struct TableItem
    {
        const char *name;
        const char *key;
        const char *fallback;
        TableCommand command;
        QKeySequence shortcut;
    };
    const TableItem editItems[] = {
        {"cut", "Couper", "Cut", TableCommand::Cut, QKeySequence::Cut},
        {"copy", "Copier", "Copy", TableCommand::Copy, QKeySequence::Copy},
        {"paste", "Coller", "Paste", TableCommand::Paste, QKeySequence::Paste},
        {"clear", "Effacer", "Clear", TableCommand::Clear, QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {"duplicate", "Dupliquer", "Duplicate", TableCommand::Duplicate, QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"clearStructure", "EffacerStructure", "Clear Structure", TableCommand::ClearStructure, {}},
    };
    const TableItem objectItems[] = {
        {"edit", "Modifier", "Edit", TableCommand::Edit, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"run", "Tester", "Test", TableCommand::Run, QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"export", "Exporter", "Export…", TableCommand::Export, {}},
        {"activate", "Activer", "Activate", TableCommand::Activate, {}},
        {"editTarget", "ModifierCible", "Edit Target", TableCommand::EditTarget, {}},
        {"editRunParameters", "ParametresExecution", "Run Parameters…", TableCommand::EditRunParameters, {}},
        {"setImageToObject", "ChoisirImage", "Set Image…", TableCommand::SetImageToObject, {}},
    };
    auto addTableItems = [this](QMenu *menu, const auto &items) {
        for (const TableItem &item : items) {
            const TableCommand command = item.command;
            addCommand(menu, QString::fromLatin1(item.name), QString::fromLatin1(item.key),
                QString::fromUtf8(item.fallback), item.shortcut,
                [command] {
                    QAbstractItemView *table = nullptr;
                    if (TableCommandTarget *target = TableCommandTarget::focused(&table);
                        target && target->isEnabled(command, table))
                        target->perform(command, table);
                })
                ->setProperty("tableCommand", int(command));
        }
    };
    addTableItems(edit, editItems);
    // The two deletions differ in what goes with the objects: say so where the user chooses.
    m_actions.value(QStringLiteral("clear"))
        ->setToolTip(QVEStrings::text("EffacerAide",
            "Deletes the selected objects with the actions and launchers "
            "that nothing else uses"));
    m_actions.value(QStringLiteral("clearStructure"))
        ->setToolTip(QVEStrings::text("EffacerStructureAide",
            "Deletes the selected objects alone: their actions and launchers stay in the library"));
    edit->setToolTipsVisible(true);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("find"), QStringLiteral("Rechercher"), QStringLiteral("Find"),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_mainWindow->find(); });

    QMenu *objects = bar->addMenu(QVEStrings::text("MenuObjets", "&Objects"));
    addTableItems(objects, objectItems);
    objects->addSeparator();
    addCommand(objects, QStringLiteral("MILibrary"), QStringLiteral("Bibliotheque"), QStringLiteral("Library"),
        QKeySequence(Qt::CTRL | Qt::Key_L), [] { QVEWindowServices::current()->displayLibrary(0); });

    QMenu *engine = bar->addMenu(QVEStrings::text("MenuMoteur", "E&ngine"));
    addCommand(engine, QStringLiteral("MIStopShortcuts"), QStringLiteral("ArreterRaccourcis"),
        QStringLiteral("Stop Shortcuts"), QKeySequence(Qt::CTRL | Qt::Key_Period), [this] { MIStopShortcuts(); });
    addCommand(engine, QStringLiteral("MIShowReport"), QStringLiteral("AfficherRapport"), QStringLiteral("Show Report"),
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] { MIShowReport(); });
    addCommand(engine, QStringLiteral("cleanReport"), QStringLiteral("EffacerRapportMenu"),
        QStringLiteral("Clear Report"), {}, [this] { cleanReport(); });
    engine->addSeparator();
    addCommand(engine, QStringLiteral("restartLauncher"), QStringLiteral("RedemarrerMoteur"),
        QStringLiteral("Restart Engine"), {}, [this] { restartLauncher(); });
    addCommand(engine, QStringLiteral("MICheckVersion"), QStringLiteral("VerifierVersion"),
        QStringLiteral("Check for Updates"), {}, [this] { MICheckVersion(); });
    engine->setToolTipsVisible(true);
    file->setToolTipsVisible(true);
    connect(engine, &QMenu::aboutToShow, this, &QVEController::updateCheckItem);
    updateCheckItem();

    buildWindowMenu(bar);
    QMenu *help = bar->addMenu(QVEStrings::text("MenuAide", "&Help"));
    addCommand(help, QStringLiteral("showHelp"), QStringLiteral("AideQova"), QStringLiteral("Qova Help"),
        QKeySequence::HelpContents, [this] { showHelpWithSubject({}); });
    addCommand(help, QStringLiteral("showTutorial"), QStringLiteral("AideTutoriel"), QStringLiteral("Tutorial"), {},
        [this] { showHelpWithSubject(QStringLiteral("tutorial")); });
    addCommand(help, QStringLiteral("MIContact"), QStringLiteral("EnvoyerRemarques"), QStringLiteral("Send Feedback…"),
        {}, [this] { MIContact(); });

    for (QAction *action : std::as_const(m_actions)) {
        if (!action->property("accessibleName").isValid())
            action->setProperty("accessibleName", action->text());
    }
    for (QMenu *menu : {file, add, edit, objects, engine, help}) {
        menu->setAccessibleName(menu->title().remove(u'&'));
        // A disabled item says why in its tooltip.
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, &QVEController::updateMenus);
    }
    connect(qApp, &QApplication::focusChanged, this, &QVEController::updateMenus);
    updateMenus();
}

void QVEController::updateMenus()
{
    if (!m_mainWindow)
        return;
    QAbstractItemView *table = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&table);
    watchTableSelection(target ? table : nullptr);
    for (QAction *action : std::as_const(m_actions)) {
        const QVariant command = action->property("tableCommand");
        if (!command.isValid())
            continue;
        action->setEnabled(target && target->isEnabled(TableCommand(command.toInt()), table));
    }
    if (QAction *run = action(QStringLiteral("run"))) {
        // The run item reads by the list: "Tester" for shortcuts, "Previsualiser" for the others;
        // in an editing window's table it stays disabled.
        const QString title = target ? target->runTitle(table) : QString();
        if (!title.isEmpty())
            run->setText(QVEStrings::asWritten(title));
        else if (target)
            run->setEnabled(false);
        run->setToolTip(run->isEnabled() || !target
                ? QString()
                : QVEStrings::text("TesterHorsListes", "Only the objects of the main window's lists are tested"));
    }
    qova::UndoManager *undo = activeUndoManager();
    watchUndoManager(undo);
    QAction *undoItem = action(QStringLiteral("undo"));
    QAction *redoItem = action(QStringLiteral("redo"));
    undoItem->setEnabled(undo && undo->canUndo());
    redoItem->setEnabled(undo && undo->canRedo());
    undoItem->setText(undo ? undo->undoMenuItemTitle() : qova::UndoManager::menuTitles().undo);
    redoItem->setText(undo ? undo->redoMenuItemTitle() : qova::UndoManager::menuTitles().redo);
    action(QStringLiteral("restartLauncher"))->setEnabled(!enginePath().isEmpty());
    // The guide ships in the engine's bundle: an editor outside one has none to show.
    const bool guide = !helpFolder().isEmpty();
    action(QStringLiteral("showHelp"))->setEnabled(guide);
    action(QStringLiteral("showTutorial"))->setEnabled(guide);
    // A new menu or palette opens in its editing window: without one, nothing to offer yet.
    action(QStringLiteral("MINewMenu"))->setEnabled(QVEMenusManager::hasEditorFactory());
    action(QStringLiteral("MINewPalette"))->setEnabled(QVEPalettesManager::hasEditorFactory());
    updateAuthenticateItem();
}

void QVEController::connectEngineLink()
{
    m_launcherToken = qova::DistributedNotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVLauncherNotification"),
        [this](const QString &, const QVariantMap &userInfo) { launcherNotification(userInfo); }, this);
}

void QVEController::openHandedOffActions()
{
    const QString path
        = QDir(QVEFiles::shared().prefsPathForDataType(1)).filePath(QStringLiteral("objecttoedit.plist"));
    if (!QFileInfo::exists(path))
        return;
    bool ok = false;
    const QVariantMap handOff = qova::PropertyList::readDictionaryFile(path, &ok);
    QList<quint32> ids;
    for (const QVariant &id : handOff.value(QStringLiteral("actiontoedit")).toList()) {
        bool number = false;
        const quint32 value = id.toUInt(&number);
        if (number)
            ids << value;
    }
    if (!ok)
        qCWarning(lcEditorApp, "QVEController: %s cannot be read; nothing is opened", qPrintable(path));
    if (!QFile::remove(path))
        qCWarning(lcEditorApp, "QVEController: %s cannot be deleted", qPrintable(path));
    if (!ids.isEmpty())
        QVEActionsManager::sharedManager().editActionsID(ids);
}

void QVEController::warnDamagedPreferences()
{
    auto &preferences = QVEPreferencesFile::shared();
    preferences.values();
    if (!preferences.wasDamaged())
        return;
    const QString file = QDir::toNativeSeparators(preferences.path());
    PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("PreferencesIllisibles"), QStringLiteral("%1 cannot be read."), {file}),
        QVEStrings::format(QStringLiteral("PreferencesIllisiblesInfo"),
            QStringLiteral("A copy is kept as %1. Until the file is mended or set again in the preferences, every "
                           "preference reads as off, for the editor and the engine."),
            {file + QStringLiteral(".damaged")}),
        {QVEStrings::text("OK", "OK")});
}

void QVEController::warnHotkeyConflicts()
{
    if (QVEPreferencesFile::shared().getValueForKey(QStringLiteral("GEHotkeyConflict")).isValid())
        return;
    const QString clashes = QVELaunchersManager::sharedManager().labelOfConflictingKeyBasedLaunchers();
    if (clashes.isEmpty())
        return;
    const int answer = PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("ConflitSystem1"),
            QStringLiteral("These hot keys are also the desktop's own:\n%1"), {clashes}),
        QVEStrings::text("ConflitSystem2", "The desktop may take them before Qova does."),
        {QVEStrings::text("OK", "OK"), QVEStrings::text("NePlusRappeler", "Do Not Remind Me")});
    if (answer == PromptService::SecondButton)
        QVEPreferencesFile::shared().setValueForKey(false, QStringLiteral("GEHotkeyConflict"));
}

QVEReportWindow *QVEController::reportWindow()
{
    if (!m_report)
        m_report = new QVEReportWindow;
    return m_report;
}

bool QVEController::MIUpdateNow()
{
    const QVEFiles::SaveResult result = QVEFiles::shared().MIUpdateNow();
    if (result.ok())
        snapshotSavedState();
    return result.ok();
}

void QVEController::MIStopShortcuts()
{
    QVEEngineLink::sendCommand(QStringLiteral("stopshortcuts"));
}

void QVEController::updateCheckItem()
{
    QAction *item = action(QStringLiteral("MICheckVersion"));
    if (!item)
        return;
    // The engine checks the address of its own settings; without one a check can only fail.
    const qova::UserDefaults engineDefaults(QStringLiteral("Qova"));
    const bool set = !engineDefaults.stringForKey(QStringLiteral("QVUpdateFeedURL")).trimmed().isEmpty();
    item->setEnabled(set);
    item->setToolTip(set ? QString()
                         : QVEStrings::text("PasAdresseMiseAJour",
                             "No address is set for update checks (QVUpdateFeedURL in the engine's settings)."));
}

void QVEController::MICheckVersion()
{
    QVEEngineLink::sendCommand(QStringLiteral("updatecheck"));
}

QVEPreferencesEditor *QVEController::preferencesEditor()
{
    if (m_preferences)
        return m_preferences;
    m_preferences = new QVEPreferencesEditor(m_mainWindow);
    QVEPreferencesEditor::Shell shell;
    shell.restartAndQuit = [this] {
        // The engine restarts first; then the editor quits through its close question, so
        // unsaved objects are asked about, not lost.
        auto done = std::make_shared<QMetaObject::Connection>();
        *done = connect(&QVEEngineLink::shared(), &QVEEngineLink::restartFinished, this, [this, done](bool) {
            disconnect(*done);
            if (m_mainWindow)
                m_mainWindow->close();
            else
                QCoreApplication::quit();
        });
        restartLauncher();
    };
    shell.checkVersion = [this] {
        if (!QVEEngineLink::isEngineRunning()) {
            QVHostServices::current()->runAlertPanel(QVEStrings::text("VerifierVersion", "Check for Updates"),
                QVEStrings::text("MoteurArreteVersion",
                    "The engine is not running, so it cannot check now. It checks at its next start when checking is "
                    "on."),
                QVEStrings::text("OK", "OK"));
            return;
        }
        MICheckVersion();
    };
    shell.enginePath = [this] {
        return enginePath();
    };
    shell.makeSharedFolder = [this](const QString &folder, QString *reason) {
        return m_authorization && m_authorization->makeSharedFolder(folder, reason) == QVEAuthorization::Outcome::Done;
    };
    m_preferences->setShell(shell);
    return m_preferences;
}

void QVEController::MIPreferences()
{
    preferencesEditor()->editPreferences();
}

void QVEController::MIShowReport()
{
    reportWindow()->showReport();
}

void QVEController::cleanReport()
{
    reportWindow()->cleanReport();
}

void QVEController::MIImport()
{
    QVEImporter::sharedImporter().tryImport();
}

void QVEController::MINewMenu()
{
    if (const auto context = m_mainWindow ? m_mainWindow->selectedContextDict() : std::nullopt)
        QVEMenusManager::sharedManager().newMenuWithContexts({*context});
    else
        QVEMenusManager::sharedManager().newMenu();
}

void QVEController::MINewPalette()
{
    if (const auto context = m_mainWindow ? m_mainWindow->selectedContextDict() : std::nullopt)
        QVEPalettesManager::sharedManager().newPaletteWithContexts({*context});
    else
        QVEPalettesManager::sharedManager().newPalette();
}

void QVEController::restartLauncher()
{
    QVEEngineLink::shared().restartLauncher();
}

bool QVEController::revertToSaved()
{
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->removeAllObjects();
    }
    QVEFiles::shared().forgetFolders();
    QVEFiles::shared().readPrefs();
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        if (QVEStore *store = QVEStore::storeForKind(kind))
            store->undoManager()->removeAllActions();
    }
    snapshotSavedState();
    return true;
}

void QVEController::launcherNotification(const QVariantMap &userInfo)
{
    const QString word = userInfo.value(QStringLiteral("action")).toString();
    const QVariant param = userInfo.value(QStringLiteral("param0"));
    if (word == QLatin1String("report")) {
        const QVariant line = userInfo.value(QStringLiteral("report"));
        if (line.metaType().id() != QMetaType::QString) {
            qCWarning(lcEditorLink, "QVEController launcherNotification report ignored: no report text");
            return;
        }
        addToReport(line.toString());
    } else if (word == QLatin1String("editaction")) {
        bool ok = false;
        const quint32 id = param.toUInt(&ok);
        if (!ok) {
            qCWarning(lcEditorLink, "QVEController launcherNotification editaction ignored: param0 is no action ID");
            return;
        }
        QVEActionsManager::sharedManager().editActionsID({id});
    } else if (word == QLatin1String("testedited")) {
        tryTestEditedObject();
    }
}

void QVEController::addToReport(const QString &line)
{
    reportWindow()->addToReport(line);
}

void QVEController::tryTestEditedObject()
{
    if (auto *window = dynamic_cast<QVETestableWindow *>(QApplication::activeWindow())) {
        window->testEditedObject();
        return;
    }
    if (QVEEditingFrame *frame = QVEEditingWindows::shared().activeFrame(); frame && frame->testEditedObject())
        return;
    qova::Sounds::playFailSound();
}

void QVEController::openFiles(const QStringList &paths)
{
    if (m_mainWindow) {
        m_mainWindow->show();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    }
    for (const QString &path : paths)
        QVEFileDrops::shared().addFileDrop(path);
}

QList<int> QVEController::usersMenuOrder(const QStringList &titles)
{
    QList<int> order;
    for (int i = 0; i < titles.size(); ++i) {
        int at = 0;
        while (at < order.size() && titles.at(order.at(at)).compare(titles.at(i), Qt::CaseInsensitive) < 0)
            ++at;
        order.insert(at, i);
    }
    return order;
}

QMenu *QVEController::menuForObjects(const QList<QVEMainObject *> &objects, QWidget *parent)
{
    if (objects.isEmpty())
        return nullptr;
    QStringList titles;
    QList<QImage> images;
    for (QVEMainObject *object : objects) {
        if (auto *shortcut = dynamic_cast<QVShortcut *>(object)) {
            titles << shortcut->linkNameValue();
            images << shortcut->imageValueWithSize(16);
        } else if (auto *menu = dynamic_cast<QVMenu *>(object)) {
            titles << menu->linkNameValue();
            images << menu->imageValueWithSize(16);
        } else if (auto *palette = dynamic_cast<QVPalette *>(object)) {
            titles << palette->linkNameValue();
            images << palette->imageValueWithSize(16);
        } else {
            titles << object->nameValue();
            images << QImage();
        }
    }
    auto *menu = new QMenu(parent);
    menu->setAccessibleName(QVEStrings::text("Utilisateurs", "Used By"));
    for (int index : usersMenuOrder(titles)) {
        QAction *item = menu->addAction(QVEStrings::asWritten(titles.at(index)));
        item->setProperty("accessibleName", titles.at(index));
        if (!images.at(index).isNull())
            item->setIcon(QIcon(QPixmap::fromImage(images.at(index))));
        const quint32 id = objects.at(index)->IDValue();
        QVEMainObject *object = objects.at(index);
        const int kind = dynamic_cast<QVShortcut *>(object) ? 1
            : dynamic_cast<QVMenu *>(object)                ? 2
            : dynamic_cast<QVPalette *>(object)             ? 3
                                                            : 0;
        // The object is found again by its ID when chosen: the menu may outlive it.
        connect(item, &QAction::triggered, this, [kind, id] {
            if (kind == 1)
                QVEShortcutsManager::sharedManager().editObjectsID({id});
            else if (kind == 2)
                QVEMenusManager::sharedManager().editObjectsID({id});
            else if (kind == 3)
                QVEPalettesManager::sharedManager().editObjectsID({id});
        });
    }
    return menu;
}

void QVEController::editObjectFromMenu(QVEMainObject *object)
{
    if (!object)
        return;
    if (dynamic_cast<QVShortcut *>(object))
        QVEShortcutsManager::sharedManager().editObjectsID({object->IDValue()});
    else if (dynamic_cast<QVMenu *>(object))
        QVEMenusManager::sharedManager().editObjectsID({object->IDValue()});
    else if (dynamic_cast<QVPalette *>(object))
        QVEPalettesManager::sharedManager().editObjectsID({object->IDValue()});
}

void QVEController::addMissingPlugin(const QString &className)
{
    if (m_missingPlugins.contains(className))
        return;
    m_missingPlugins << className;
    if (m_engineClasses.contains(className)) {
        // Not missing: the engine runs these actions; the editor keeps them as they are stored.
        qCInfo(lcEditorApp, "QVEController: %s has no editing half here; its actions are kept and run by the engine",
            qPrintable(className));
        return;
    }
    qCWarning(
        lcEditorApp, "QVEController: the plug-in %s is missing in the editor and in the engine", qPrintable(className));
    PromptService::current()->alert(
        QVEStrings::format(QStringLiteral("PluginManquant"), QStringLiteral("The plug-in %1 is missing."), {className}),
        QVEStrings::text("RaccourciInactif", "Shortcuts using its actions do nothing until it is installed again."),
        {QVEStrings::text("OK", "OK")});
}

QString QVEController::helpFolder() const
{
    const QString engine = enginePath();
    if (engine.isEmpty())
        return {};
    // The guide lies in the engine bundle's resources, beside the default files.
    const QString folder = QFileInfo(engine).absolutePath() + QStringLiteral("/../Resources/Help");
    return QFileInfo::exists(folder + QStringLiteral("/index.html")) ? QDir::cleanPath(folder) : QString();
}

void QVEController::showHelpWithSubject(const QString &subject)
{
    const QString folder = helpFolder();
    if (folder.isEmpty()) {
        qCInfo(
            lcEditorApp, "QVEController showHelpWithSubject %s: the user guide is not installed", qPrintable(subject));
        return;
    }
    // A page of that name when the guide has one (the tutorial), else the guide's first page.
    QString page = folder + QStringLiteral("/") + subject.toLower() + QStringLiteral(".html");
    if (subject.isEmpty() || subject.contains(u'/') || !QFileInfo::exists(page))
        page = folder + QStringLiteral("/index.html");
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        qCWarning(lcEditorApp, "QVEController showHelpWithSubject: no program opens %s", qPrintable(page));
}

QString QVEController::stringForMail(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString QVEController::feedbackMailURL(const QString &subjectKey, const QString &bodyKey, const QString &reason) const
{
    const QString version = qova::Bundle::bundleWithPath(m_editorBundlePath)
        ? qova::Bundle::bundleWithPath(m_editorBundlePath)->version()
        : QString();
    // The system by its own name (PRETTY_NAME of /etc/os-release) and the machine's architecture.
    const QString systemText
        = QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
    QString body;
    if (reason.isEmpty())
        body = QVEStrings::format(bodyKey, QStringLiteral("Qova Editor %1 on %2\n\n"), {version, systemText});
    else
        body = QVEStrings::format(
            bodyKey, QStringLiteral("Qova Editor %1 on %2 stopped an error: %3\n\n"), {version, systemText, reason});
    const QString subject = QVEStrings::format(subjectKey, QStringLiteral("Qova %1"), {version});
    const QString address = QVEStrings::text("FeedbackAddress", "qova@localhost");
    return QStringLiteral("mailto:%1?subject=%2&body=%3")
        .arg(stringForMail(address), stringForMail(subject), stringForMail(body));
}

void QVEController::openURL(const QString &url)
{
    Q_EMIT openingURL(url);
    if (!QDesktopServices::openUrl(QUrl(url)))
        qCWarning(lcEditorApp, "QVEController: cannot open %s", qPrintable(url));
}

void QVEController::MIContact()
{
    openURL(feedbackMailURL(QStringLiteral("FeedbackSubject"), QStringLiteral("FeedbackMessage")));
}

void QVEController::exceptionOccurred(const QString &reason)
{
    qCCritical(lcEditorApp, "QVEController: an error reached the event loop: %s", qPrintable(reason));
    PromptService::current()->alert(QVEStrings::text("ExceptionOccur", "An unexpected error occurred."),
        QVEStrings::text("ReportException", "Qova Editor goes on. Please tell us what you were doing."),
        {QVEStrings::text("OK", "OK")});
    openURL(feedbackMailURL(QStringLiteral("ExceptionSubject"), QStringLiteral("ExceptionMessage"), reason));
}

QVariantList QVEController::storesState() const
{
    QVariantList state;
    for (QVObjectFiles::Kind kind : QVObjectFiles::kinds()) {
        QVEStore *store = QVEStore::storeForKind(kind);
        state << (store ? QVariant(store->dictArrayForFile()) : QVariant());
        state << (store ? QVariant(qint64(store->currentObjectID())) : QVariant());
    }
    return state;
}

void QVEController::snapshotSavedState()
{
    m_savedState = storesState();
}

bool QVEController::hasUnsavedChanges() const
{
    return storesState() != m_savedState;
}

void QVEController::commitData(QSessionManager &manager)
{
    Q_UNUSED(manager);
    saveForSessionEnd();
}

void QVEController::saveForSessionEnd()
{
    if (m_quitting)
        return;
    // Nobody is there to answer: the open windows' changes are taken as with OK, then saved.
    settleEditingWindows(false);
    if (!hasUnsavedChanges())
        return;
    qCInfo(lcEditorApp, "QVEController: the session ends; the changes are saved");
    MIUpdateNow();
}

namespace {

bool frameHoldsChanges(QVEEditingFrame *frame)
{
    if (!frame->isEdited())
        return false;
    const qova::UndoManager *undo = frame->undoManager();
    return (undo && undo->canUndo()) || (frame->nameField() && frame->nameField()->text() != frame->lastName());
}

int g_signalPipe[2] = {-1, -1};

void onSessionEndSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

bool QVEController::editingWindowsHoldChanges() const
{
    const auto frames = QVEEditingWindows::shared().openWindows();
    return std::any_of(frames.begin(), frames.end(), frameHoldsChanges);
}

bool QVEController::settleEditingWindows(bool ask)
{
    QList<QPointer<QVEEditingFrame>> changed;
    for (QVEEditingFrame *frame : QVEEditingWindows::shared().openWindows()) {
        if (frameHoldsChanges(frame))
            changed << frame;
    }
    if (changed.isEmpty())
        return true;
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

void QVEController::installSessionEndSignals()
{
    if (g_signalPipe[0] >= 0)
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(
            lcEditorApp, "QVEController: no pipe for signals (%s); SIGTERM ends the editor unsaved", strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) == 1) { }
        qCInfo(lcEditorApp,
            "QVEController: %s received (log-out or shut-down); the changes are saved and the editor quits",
            byte == SIGHUP ? "SIGHUP" : "SIGTERM");
        saveForSessionEnd();
        m_quitting = true;
        if (m_mainWindow)
            m_mainWindow->allowClose();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void QVEController::setAuthorization(std::unique_ptr<QVEAuthorization> authorization)
{
    m_authorization = std::move(authorization);
    updateAuthenticateItem();
}

bool QVEController::authorizationUsable() const
{
    // Without the engine beside the editor, or without the helper installed, there is nothing to
    // authorise.
    return m_authorization && !enginePath().isEmpty() && m_authorization->isAvailable();
}

bool QVEController::isAuthenticated() const
{
    return m_authorization && m_authorization->isAuthenticated();
}

void QVEController::updateAuthenticateItem()
{
    QAction *item = action(QStringLiteral("MIAuthenticate"));
    if (!item)
        return;
    item->setText(isAuthenticated() ? QVEStrings::text("DesactiverAut", "Withdraw the Engine's Authorisation…")
                                    : QVEStrings::text("ActiverAut", "Authorise the Engine…"));
    item->setProperty("accessibleName", item->text());
    item->setEnabled(authorizationUsable());
    QString why;
    if (enginePath().isEmpty())
        why = QVEStrings::text(
            "AutSansMoteur", "The editor runs outside the engine's bundle: there is no engine to authorise.");
    else if (!m_authorization || !m_authorization->isAvailable())
        why = QVEStrings::format(QStringLiteral("AutSansAssistant"),
            QStringLiteral("The helper %1 is not installed: \"sudo cmake --install build\" installs it with its "
                           "polkit policy (see the README)."),
            {QVEAuthorization::installedHelperPath()});
    item->setToolTip(why);
}

void QVEController::offerAuthorizationOnce()
{
    auto &defaults = qova::UserDefaults::shared();
    const auto bundle = qova::Bundle::bundleWithPath(m_editorBundlePath);
    const QString version = bundle ? bundle->version() : QString();
    const QVariant stored = defaults.objectForKey(QStringLiteral("GEAskAuthenticateVersion"));
    const bool offered = stored.isValid() && stored.toString() == version;
    if (!offered) {
        defaults.setObject(version, QStringLiteral("GEAskAuthenticateVersion"));
        defaults.synchronize();
    }
    if (!authorizationUsable())
        return;
    // polkit's answer may take seconds: the window is up and answering meanwhile.
    m_authorization->refreshInBackground(this, [this, offered] {
        updateAuthenticateItem();
        if (!offered && !m_authorization->isAuthenticated())
            MIAuthenticate();
    });
}

void QVEController::MIAuthenticate()
{
    if (!authorizationUsable())
        return;
    if (m_authorization->isAuthenticated()) {
        removeAdminAuthorizations();
        return;
    }
    const int answer = PromptService::current()->alert(
        QVEStrings::text("WantPrivilege", "Let Qova's engine take its privileged steps?"),
        QVEStrings::text("InfoPrivilege",
            "Some actions (network locations, power) need an administrator's approval. An administrator can "
            "approve them once for your engine, so that it does not ask each time."),
        {QVEStrings::text("Authenticate", "Authorise…"), QVEStrings::text("PlusTard", "Later")});
    if (answer == PromptService::FirstButton)
        setAdminAuthorizations();
}

void QVEController::setAdminAuthorizations()
{
    if (!authorizationUsable())
        return;
    if (m_authorization->grant() != QVEAuthorization::Outcome::Done) {
        updateAuthenticateItem();
        PromptService::current()->alert(QVEStrings::text("AuthenticateBad1", "The engine was not authorised."),
            QVEStrings::text("AuthenticateBad2", "The administrator's approval was not given."),
            {QVEStrings::text("OK", "OK")});
        return;
    }
    updateAuthenticateItem();
    PromptService::current()->alert(
        QVEStrings::text("AuthenticateOK", "The engine is authorised."), QString(), {QVEStrings::text("OK", "OK")});
    restartLauncher();
}

void QVEController::removeAdminAuthorizations()
{
    if (!authorizationUsable())
        return;
    if (m_authorization->revoke() != QVEAuthorization::Outcome::Done) {
        updateAuthenticateItem();
        PromptService::current()->alert(
            QVEStrings::text("DeauthenticateBad1", "The engine's authorisation was not withdrawn."),
            QVEStrings::text("AuthenticateBad2", "The administrator's approval was not given."),
            {QVEStrings::text("OK", "OK")});
        return;
    }
    updateAuthenticateItem();
    PromptService::current()->alert(QVEStrings::text("DeauthenticateOK", "The engine's authorisation is withdrawn."),
        QString(), {QVEStrings::text("OK", "OK")});
    restartLauncher();
}
