#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QVEController;
class QVEEditingFrame;

/// The Window menu: the main window, then each open editing window by its title, the active one
/// checked; it follows windows opening, closing and renamed.
class QVEWindowMenu : public QObject
{
    Q_OBJECT

public:
    explicit QVEWindowMenu(QVEController &controller);

    /// Adds the menu to the bar.
    void build(QMenuBar *bar);
    void update();
    /// An editing window opened: its title is followed.
    void watchWindow(QVEEditingFrame *frame);

private:
    QVEController &m_controller;
    QPointer<QMenu> m_menu;
};
