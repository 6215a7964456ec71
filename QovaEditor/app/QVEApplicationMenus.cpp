/*
 * Builds the editor's menu bar and keeps its items in step with the focus, the table selection and
 * the undo history. Items made by addCommand are filed by name in m_actions, and update finds them
 * there again to enable or retitle them. Commands for tables also carry their command number as a
 * property and go to whichever table has the focus when they are triggered. update runs when a
 * menu opens, the focus moves, the watched selection changes or the watched history changes; it
 * expects the items that build creates.
 */
#include "QVEApplicationMenus.h"

#include "QVEAuthorizationCommands.h"
#include "QVEController.h"
#include "QVEMainWindow.h"
#include "QVETableCommands.h"
#include "QVEUnsavedChanges.h"
#include "QVEWindowMenu.h"

#include <QVEFileDrops.h>
#include <QVEHooks.h>
#include <QVEImages.h>
#include <QVEMenusManager.h>
#include <QVEModelsManager.h>
#include <QVEPalettesManager.h>
#include <QVEStrings.h>
#include <UndoManager.h>
#include <UserDefaults.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>

QVEApplicationMenus::QVEApplicationMenus(QVEController &controller)
    : m_controller(controller)
{
}

// The name is the key in m_actions and has to be unique: a second item under the same name would
// replace the first there, and update would no longer reach it.
QAction *QVEApplicationMenus::addCommand(QMenu *menu, const QString &name, const QString &key, const QString &fallback,
    const QKeySequence &shortcut, std::function<void()> perform)
{
    const QString title = QVEStrings::localized(key, fallback);
    QAction *action = menu->addAction(QVEStrings::asWritten(title));
    // Holds the title as looked up, before asWritten prepares it for display in the menu.
    action->setProperty("accessibleName", title);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The key works from any window of the editor, not only from the one that holds the menu
        // bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // An item without a function is shown but disabled.
    if (perform)
        connect(action, &QAction::triggered, this, [perform = std::move(perform)] { perform(); });
    else
        action->setEnabled(false);
    m_actions.insert(name, action);
    return action;
}

void QVEApplicationMenus::build(QMenuBar *bar)
{
    bar->setAccessibleName(QStringLiteral("Menu Bar"));

    QMenu *file = bar->addMenu(QVEStrings::text("MenuFichier", "&File"));
    QMenu *add = file->addMenu(QVEStrings::text("NouveauRaccourci", "New Shortcut"));
    add->setObjectName(QStringLiteral("QVEAddShortcutItem"));
    // This entry is a submenu and does not pass through addCommand, so it is filed by hand.
    m_actions.insert(QStringLiteral("QVEAddShortcutItem"), add->menuAction());
    // Each family is a map with a title, a familyID and a list of models, and becomes one submenu.
    // The family number picks the icon: 3 asks for "family3".
    for (const QVariant &familyValue : QVEModelsManager::sharedManager().modelsMenuEntries()) {
        const QVariantMap family = familyValue.toMap();
        QMenu *sub = add->addMenu(family.value(QStringLiteral("title")).toString());
        sub->setIcon(
            QVEImages::iconWithName(QStringLiteral("family%1").arg(family.value(QStringLiteral("familyID")).toInt())));
        for (const QVariant &modelValue : family.value(QStringLiteral("models")).toList()) {
            const QVariantMap model = modelValue.toMap();
            QAction *item = sub->addAction(model.value(QStringLiteral("modeltitle")).toString());
            item->setIcon(QIcon(QPixmap::fromImage(model.value(QStringLiteral("modelimage")).value<QImage>())));
            // The model's map is copied into the handler, because the loop variable is gone by the
            // time the user clicks.
            connect(item, &QAction::triggered, this, [model] { QVEFileDrops::shared().addObject(model); });
        }
    }
    // Without a single family the submenu would open empty, so it is disabled and its tooltip
    // gives the reason.
    add->setEnabled(!add->isEmpty());
    if (add->isEmpty())
        add->menuAction()->setToolTip(QVEStrings::text("AjouterSansModeles", "No action plug-in is installed"));
    addCommand(file, QStringLiteral("MINewMenu"), QStringLiteral("NouveauMenu"), QStringLiteral("New Menu"), {},
        [this] { m_controller.MINewMenu(); });
    addCommand(file, QStringLiteral("MINewPalette"), QStringLiteral("NouvellePalette"), QStringLiteral("New Palette"),
        {}, [this] { m_controller.MINewPalette(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("MIImport"), QStringLiteral("ImporterMenu"), QStringLiteral("Import…"),
        QKeySequence(Qt::CTRL | Qt::Key_I), [this] { m_controller.MIImport(); });
    addCommand(file, QStringLiteral("MIUpdateNow"), QStringLiteral("Enregistrer"), QStringLiteral("Save"),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { m_controller.MIUpdateNow(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("MIAuthenticate"), QStringLiteral("ActiverAut"),
        QStringLiteral("Authorise the Engine…"), {}, [this] { m_controller.MIAuthenticate(); });
    addCommand(file, QStringLiteral("MIPreferences"), QStringLiteral("Preferences"), QStringLiteral("Preferences…"),
        QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { m_controller.MIPreferences(); });
    file->addSeparator();
    addCommand(file, QStringLiteral("revertAndTerminate"), QStringLiteral("RevertQuit"),
        QStringLiteral("Revert & Quit"), {}, [this] { m_controller.unsavedChanges().revertAndQuit(); });
    // Closes the main window instead of ending the application directly, so the window's own close
    // handling takes part.
    addCommand(file, QStringLiteral("terminate"), QStringLiteral("QuitterMenu"), QStringLiteral("Quit"),
        QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { m_controller.mainWindow()->close(); });

    QMenu *edit = bar->addMenu(QVEStrings::text("MenuEdition", "&Edit"));
    // "Annuler" names Cancel in the string table: the items take the undo history's own words.
    addCommand(edit, QStringLiteral("undo"), QStringLiteral("MenuUndo"), qova::UndoManager::menuTitles().undo,
        QKeySequence::Undo, [this] {
            // Asked for at the moment of the command, because the active history can change after
            // the menu is built; there may be none.
            if (auto *undo = m_controller.activeUndoManager())
                undo->undo();
        });
    addCommand(edit, QStringLiteral("redo"), QStringLiteral("MenuRedo"), qova::UndoManager::menuTitles().redo,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
            if (auto *undo = m_controller.activeUndoManager())
                undo->redo();
        });
    edit->addSeparator();
    // One row for each command that acts on the focused table: the item's name in m_actions, the
    // key and English text of its title, the command and its shortcut, if it has one.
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
    // Takes the items as auto so that both arrays, of different lengths, can be passed by
    // reference without losing their size.
    auto addTableItems = [this](QMenu *menu, const auto &items) {
        for (const TableItem &item : items) {
            // Copied out of the row: the arrays end with build, while the handler lives as long as
            // the item.
            const TableCommand command = item.command;
            addCommand(menu, QString::fromLatin1(item.name), QString::fromLatin1(item.key),
                QString::fromUtf8(item.fallback), item.shortcut,
                [command] {
                    QAbstractItemView *table = nullptr;
                    // Finds the target afresh and asks again whether the command is allowed, since
                    // the state last set by update may be out of date when a key is pressed.
                    // focused also fills in the table that the command is for.
                    if (TableCommandTarget *target = TableCommandTarget::focused(&table);
                        target && target->isEnabled(command, table))
                        target->perform(command, table);
                })
                ->setProperty("tableCommand", int(command));
        }
    };
    // Has to come before the tooltips below, which look up two of these items by name.
    addTableItems(edit, editItems);
    // The two deletions differ in what goes with the objects: say so where the user chooses.
    m_actions.value(QStringLiteral("clear"))
        ->setToolTip(QVEStrings::text("EffacerAide",
            "Deletes the selected objects with the actions and launchers "
            "that nothing else uses"));
    m_actions.value(QStringLiteral("clearStructure"))
        ->setToolTip(QVEStrings::text("EffacerStructureAide",
            "Deletes the selected objects alone: their actions and launchers stay in the library"));
    // Qt menus do not show the tooltips of their items unless told to.
    edit->setToolTipsVisible(true);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("find"), QStringLiteral("Rechercher"), QStringLiteral("Find"),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_controller.mainWindow()->find(); });

    QMenu *objects = bar->addMenu(QVEStrings::text("MenuObjets", "&Objects"));
    addTableItems(objects, objectItems);
    objects->addSeparator();
    addCommand(objects, QStringLiteral("MILibrary"), QStringLiteral("Bibliotheque"), QStringLiteral("Library"),
        QKeySequence(Qt::CTRL | Qt::Key_L), [] { QVEWindowServices::current()->displayLibrary(0); });

    QMenu *engine = bar->addMenu(QVEStrings::text("MenuMoteur", "E&ngine"));
    addCommand(engine, QStringLiteral("MIStopShortcuts"), QStringLiteral("ArreterRaccourcis"),
        QStringLiteral("Stop Shortcuts"), QKeySequence(Qt::CTRL | Qt::Key_Period),
        [this] { m_controller.MIStopShortcuts(); });
    addCommand(engine, QStringLiteral("MIShowReport"), QStringLiteral("AfficherRapport"), QStringLiteral("Show Report"),
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_controller.MIShowReport(); });
    addCommand(engine, QStringLiteral("cleanReport"), QStringLiteral("EffacerRapportMenu"),
        QStringLiteral("Clear Report"), {}, [this] { m_controller.cleanReport(); });
    engine->addSeparator();
    addCommand(engine, QStringLiteral("restartLauncher"), QStringLiteral("RedemarrerMoteur"),
        QStringLiteral("Restart Engine"), {}, [this] { m_controller.restartLauncher(); });
    addCommand(engine, QStringLiteral("MICheckVersion"), QStringLiteral("VerifierVersion"),
        QStringLiteral("Check for Updates"), {}, [this] { m_controller.MICheckVersion(); });
    engine->setToolTipsVisible(true);
    file->setToolTipsVisible(true);
    // This item depends on the engine's settings and not on the focus, so it is refreshed when its
    // own menu opens and not in update.
    connect(engine, &QMenu::aboutToShow, this, &QVEApplicationMenus::updateCheckItem);
    // Sets the state once now, so that it is right before the menu has ever been opened.
    updateCheckItem();

    // Called at this point because menus stand on the bar in the order they are added: Window
    // comes between Engine and Help.
    m_controller.windowMenu().build(bar);
    QMenu *help = bar->addMenu(QVEStrings::text("MenuAide", "&Help"));
    addCommand(help, QStringLiteral("showHelp"), QStringLiteral("AideQova"), QStringLiteral("Qova Help"),
        QKeySequence::HelpContents, [this] { m_controller.showHelpWithSubject({}); });
    addCommand(help, QStringLiteral("showTutorial"), QStringLiteral("AideTutoriel"), QStringLiteral("Tutorial"), {},
        [this] { m_controller.showHelpWithSubject(QStringLiteral("tutorial")); });
    addCommand(help, QStringLiteral("MIContact"), QStringLiteral("EnvoyerRemarques"), QStringLiteral("Send Feedback…"),
        {}, [this] { m_controller.MIContact(); });

    // addCommand has already named its items. What remains is the New Shortcut entry, filed by
    // hand above.
    for (QAction *action : std::as_const(m_actions)) {
        if (!action->property("accessibleName").isValid())
            action->setProperty("accessibleName", action->text());
    }
    for (QMenu *menu : {file, add, edit, objects, engine, help}) {
        // The & only marks the access key: "E&ngine" is announced as "Engine".
        menu->setAccessibleName(menu->title().remove(u'&'));
        // A disabled item says why in its tooltip.
        menu->setToolTipsVisible(true);
        connect(menu, &QMenu::aboutToShow, this, &QVEApplicationMenus::update);
    }
    // Shortcuts work without any menu being opened, and a disabled item ignores its key, so the
    // states have to follow the focus as well.
    connect(qApp, &QApplication::focusChanged, this, &QVEApplicationMenus::update);
    update();
}

// Brings the items up to date with the present focus and history. It can be called at any time
// after build, as it reads everything afresh and keeps only what it watches.
void QVEApplicationMenus::update()
{
    // Without a main window the items stay as they are.
    if (!m_controller.mainWindow())
        return;
    QAbstractItemView *table = nullptr;
    TableCommandTarget *target = TableCommandTarget::focused(&table);
    // With the focus outside a command table, null is passed and the former table is no longer
    // watched.
    watchTableSelection(target ? table : nullptr);
    for (QAction *action : std::as_const(m_actions)) {
        // Only the table items carry this property; the others are handled by name further down.
        const QVariant command = action->property("tableCommand");
        if (!command.isValid())
            continue;
        // With no target the table commands are all disabled, and their keys with them.
        action->setEnabled(target && target->isEnabled(TableCommand(command.toInt()), table));
    }
    // Has to follow the loop: the loop sets the item's state from the command alone, and an empty
    // title may then take it away again.
    if (QAction *run = action(QStringLiteral("run"))) {
        // The run item reads by the list: "Tester" for shortcuts, "Previsualiser" for the others;
        // in an editing window's table it stays disabled.
        const QString title = target ? target->runTitle(table) : QString();
        if (!title.isEmpty())
            run->setText(QVEStrings::asWritten(title));
        else if (target)
            run->setEnabled(false);
        // The explanation appears only when a table has the focus and still cannot run its
        // objects. Otherwise the tooltip is cleared, so that an old reason does not linger.
        run->setToolTip(run->isEnabled() || !target
                ? QString()
                : QVEStrings::text("TesterHorsListes", "Only the objects of the main window's lists are tested"));
    }
    qova::UndoManager *undo = m_controller.activeUndoManager();
    watchUndoManager(undo);
    QAction *undoItem = action(QStringLiteral("undo"));
    QAction *redoItem = action(QStringLiteral("redo"));
    // These items are used without a null test: they are there because build adds them before it
    // first calls update.
    undoItem->setEnabled(undo && undo->canUndo());
    redoItem->setEnabled(undo && undo->canRedo());
    // A history supplies its own titles; without one the general words for undo and redo come
    // back, so no title of a former history is left standing.
    undoItem->setText(undo ? undo->undoMenuItemTitle() : qova::UndoManager::menuTitles().undo);
    redoItem->setText(undo ? undo->redoMenuItemTitle() : qova::UndoManager::menuTitles().redo);
    // With an empty engine path there is nothing to restart.
    action(QStringLiteral("restartLauncher"))->setEnabled(!m_controller.enginePath().isEmpty());
    // The guide ships in the engine's bundle: an editor outside one has none to show.
    const bool guide = !m_controller.helpFolder().isEmpty();
    action(QStringLiteral("showHelp"))->setEnabled(guide);
    action(QStringLiteral("showTutorial"))->setEnabled(guide);
    // A new menu or palette opens in its editing window: without one, nothing to offer yet.
    action(QStringLiteral("MINewMenu"))->setEnabled(QVEMenusManager::hasEditorFactory());
    action(QStringLiteral("MINewPalette"))->setEnabled(QVEPalettesManager::hasEditorFactory());
    m_controller.authorizationCommands().updateItem();
}

// Called on its own when the Engine menu opens, so the settings are read again each time and a
// newly set address counts without a restart of the editor.
void QVEApplicationMenus::updateCheckItem()
{
    QAction *item = action(QStringLiteral("MICheckVersion"));
    if (!item)
        return;
    // The engine checks the address of its own settings; without one a check can only fail.
    const qova::UserDefaults engineDefaults(QStringLiteral("Qova"));
    // An address made only of spaces counts as none.
    const bool set = !engineDefaults.stringForKey(QStringLiteral("QVUpdateFeedURL")).trimmed().isEmpty();
    item->setEnabled(set);
    item->setToolTip(set ? QString()
                         : QVEStrings::text("PasAdresseMiseAJour",
                             "No address is set for update checks (QVUpdateFeedURL in the engine's settings)."));
}

// Keeps one connection at a time, to the selection of the focused table. Null is allowed and
// simply ends the watch.
void QVEApplicationMenus::watchTableSelection(QAbstractItemView *table)
{
    // A row selected in the focused table enables its commands (and their keys) at once, not only
    // when the focus moves or a menu opens.
    if (table == m_watchedTable)
        return;
    // Without this the former table would go on calling update after the focus has left it. On the
    // first call there is no connection yet, and disconnecting an empty one does nothing.
    disconnect(m_selectionWatch);
    m_watchedTable = table;
    // A view has no selection model until it has been given a model, so there may be nothing to
    // connect to.
    if (table && table->selectionModel())
        m_selectionWatch = connect(
            table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &QVEApplicationMenus::update);
}

// The same scheme as for the table: one history at a time, and null when there is none. update
// calls this on each run, so the early return keeps it from connecting again every time.
void QVEApplicationMenus::watchUndoManager(qova::UndoManager *undo)
{
    // The Edit menu's items (and their keys) follow the active history as it changes.
    if (undo == m_watchedUndo)
        return;
    disconnect(m_undoWatch);
    m_watchedUndo = undo;
    // The connection is queued, so update runs from the event loop once the history has finished
    // its change, and not in the middle of it.
    if (undo)
        m_undoWatch = connect(
            undo, &qova::UndoManager::stacksChanged, this, &QVEApplicationMenus::update, Qt::QueuedConnection);
}
