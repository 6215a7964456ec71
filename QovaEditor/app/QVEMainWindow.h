#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QVEContextsViewer;
class QVEMainObject;
class QVEMainViewer;

namespace qova {
class UndoManager;
}

/// The editor's main window: the contexts outline on the left, the three lists (shortcuts, menus,
/// palettes) in tabs on the right, a toolbar with the list buttons and the search field.
///
/// Its state ("WindowPref") is {"rect2", "leftsplitrect" (rect texts), "mainobject" (1 to 3),
/// "mainobjectsselection" (the lists' selection dictionaries), "selectedcontextid" (999999 when
/// no context is selected), "toolbaritems" (the toolbar's item identifiers in order)}.
///
/// Closing asks whether to save ("Quitter"), keep working ("Annuler") or drop the changes
/// ("Revert & Quit"); what each answer does is given to setCloseHandlers().
class QVEMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr quint32 kNoContext = 999999;
    /// The toolbar's item identifiers; "separator", "space" and "flexiblespace" are also allowed.
    static const QStringList &allowedToolbarItems();
    static const QStringList &defaultToolbarItems();

    /// The lists and the outline (null: an empty stand-in).
    QVEMainWindow(std::shared_ptr<QVEContextsViewer> contexts, std::array<std::shared_ptr<QVEMainViewer>, 3> lists,
        QWidget *parent = nullptr);
    ~QVEMainWindow() override;

    /// The window state, built now.
    QVariantMap windowPref() const;
    /// The state the next display() restores.
    void setWindowPref(const QVariantMap &state) { m_windowPref = state; }
    /// Restores the saved state and shows the window in front.
    void display();

    /// 0 before the first tab selection, then 1, 2 or 3.
    int currentViewerIdentifier() const { return m_current; }
    QVEMainViewer *currentViewer() const;
    QVEMainViewer *viewer(int identifier) const;
    QVEContextsViewer *contextsViewer() const { return m_contexts.get(); }
    void showMainViewerWithIdentifier(int identifier);

    std::optional<QVariantMap> selectedContextDict() const;
    /// Selects the object's tab, its first context in the outline and its row.
    void showMainObject(QVEMainObject *object);
    /// Where the object's row is on the screen (a row of the current list, or a context's row of
    /// the outline); (0, 0) when no row shows it.
    QPoint locationOfObject(const void *object) const;
    /// The undo manager the Undo command follows: the focused table's, else none.
    qova::UndoManager *undoManager() const;

    /// The toolbar buttons.
    void addMainObject();
    void deleteMainObjects();
    void editMainObjects();
    void duplicateMainObjects();
    /// The library window (the toolbar's Library button).
    void showLibrary();
    /// Makes the toolbar visible and the search field focused with its text selected.
    void find();

    QLineEdit *searchField() const { return m_search; }
    QTabWidget *tabs() const { return m_tabs; }
    QSplitter *splitter() const { return m_split; }
    QToolBar *toolbar() const { return m_toolbar; }
    QLabel *topInfoField() const { return m_topInfo; }
    void setTopInfoField(const QString &text);
    void setBottomInfoField(const QString &text);

    QStringList toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(const QStringList &items);
    /// The toolbar's context menu: one checkable item per allowed identifier, moves of the item
    /// under the pointer, and the default set.
    QMenu *toolbarMenu(const QString &itemUnderPointer);

    /// What the close question's answers do: save and quit, revert and quit; false keeps the
    /// window open.
    void setCloseHandlers(std::function<bool()> saveAndQuit, std::function<bool()> revertAndQuit);
    /// Asked first at each close: true when the window may close without the question (nothing
    /// unsaved); it then does what quitting needs by itself.
    void setQuitWithoutQuestion(std::function<bool()> quitWithoutQuestion);
    /// The next close happens without any question (the quit is already decided).
    void allowClose() { m_closeAllowed = true; }
    /// The close question; true when the window may close.
    bool windowShouldClose();

Q_SIGNALS:
    /// Asked by the toolbar's Library button.
    void libraryRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    /// The first size: the contexts and every column of the lists, with no column cut.
    QSize firstSize() const;
    /// frame moved (centred when asked) and shrunk so that it and its title bar lie on screen.
    static QRect onScreen(QRect frame, const QRect &screen, bool centre);
    void buildToolbar();
    void tabChanged(int index);
    QAction *toolbarAction(const QString &identifier);

    std::shared_ptr<QVEContextsViewer> m_contexts;
    std::array<std::shared_ptr<QVEMainViewer>, 3> m_lists;
    QSplitter *m_split;
    QTabWidget *m_tabs;
    QToolBar *m_toolbar;
    QLineEdit *m_search;
    QLabel *m_topInfo;
    QLabel *m_bottomInfo;
    QHash<QString, QAction *> m_toolbarActions;
    QStringList m_toolbarItems;
    QVariantMap m_windowPref;
    int m_current = 0;
    bool m_closeAllowed = false;
    std::function<bool()> m_saveAndQuit;
    std::function<bool()> m_revertAndQuit;
    std::function<bool()> m_quitWithoutQuestion;
};
