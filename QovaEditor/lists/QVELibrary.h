#pragma once

#include "QVEListsHost.h"

#include <QVariantMap>
#include <QWidget>

class QTabWidget;
class QVELibraryViewer;

/// The library window: every launcher, action and context in three trees (tabs "1", "2", "3"),
/// from which the user opens, copies and deletes them and drags them into the editing windows.
/// The trees connect to their stores at the window's first display and follow them from then
/// on, shown or not. Its state ("displayed", "rect", "selobject") is kept as "LibraryPref".
class QVELibrary : public QWidget
{
    Q_OBJECT

public:
    explicit QVELibrary(QVEListsHost host, QWidget *parent = nullptr);
    ~QVELibrary() override;

    /// Shows the window in front on that tab (1 launchers, 2 actions, 3 contexts; another
    /// number keeps the tab shown); the first display connects the three trees.
    void display(int tab = 0);
    QVariantMap libraryPref() const;
    /// Moves the window and selects the saved tab; shows it when it was displayed.
    void setLibraryPref(const QVariantMap &state);

    QTabWidget *tabs() const { return m_tabs; }
    /// The tree of tab 1, 2 or 3; null for other numbers.
    QVELibraryViewer *viewer(int tab) const;
    bool isConnected() const { return m_connected; }

private:
    void selectTab(const QString &identifier);

    QTabWidget *m_tabs;
    QVELibraryViewer *m_viewers[3];
    bool m_connected = false;
};
