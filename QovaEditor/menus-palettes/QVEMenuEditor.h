#pragma once

#include <memory>

class QVMenu;

/// The editing window of one menu, as the menu and the menus store see it. The windows layer
/// implements it; the menu keeps the open one until releaseEditor().
class QVEMenuEditor
{
public:
    virtual ~QVEMenuEditor();
    /// Copies the menu's values and lists into the window and shows it.
    virtual void displayWithMenu(const std::shared_ptr<QVMenu> &menu) = 0;
    /// Cancel: closes without writing back; a new menu is deleted through its store.
    virtual void abortEditing() = 0;
    virtual void makeFront() = 0;
};
