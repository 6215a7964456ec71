#pragma once

#include "QVEItemsWindow.h"
#include "QVEMenuEditor.h"

#include <QString>
#include <memory>

class QCheckBox;
class QMenu;
class QMimeData;
class QVECustomImageView;
class QVEItemsList;
class QVMenu;

/// The editing window of one menu: name, icon, the tray flags, whether items show their icons
/// and key combinations, the items (shortcuts, actions, submenus, labelled separators), the
/// launchers and the contexts. Every change is an undo step of the menu's own undo manager
/// except the icon, the active flags and a separator's label; nothing reaches the menu before
/// OK. Test pops the working items up at the pointer.
///
/// Made by the menus store's editor factory (make()); the menu keeps it from editInEditor() to
/// releaseEditor().
class QVEMenuEditorWindow : public QVEItemsWindow, public QVEMenuEditor
{
    Q_OBJECT
public:
    static std::shared_ptr<QVEMenuEditorWindow> make();
    ~QVEMenuEditorWindow() override;

    // ---- QVEMenuEditor and the frame ----
    void displayWithMenu(const std::shared_ptr<QVMenu> &menu) override;
    void abortEditing() override;
    /// OK: refused (the window stays, an alert) with an empty name or items that now lead back
    /// to the menu.
    void stopEditing() override;
    void makeFront() override;
    bool testEditedObject() override
    {
        test();
        return true;
    }

    // ---- The six values ----
    /// The one undoable setter of the name and the five flags, with the tray rule: the tray
    /// box stays ticked only while its image or name box is ticked.
    void setValues(const QString &name, bool inBar, bool imageInBar, bool nameInBar, bool showImage, bool showCombo,
        bool isUndo, const QString &undoString);
    /// The boxes' actions (the box's new state is read from it).
    void modifyInBar();
    void modifyImageInBar();
    void modifyNameInBar();
    void modifyShowImage();
    void modifyShowCombo();

    /// The working items popped up at the pointer (deleted when closed).
    QMenu *test();
    /// The icon of the selected action or shortcut item; not undoable.
    void giveImageToMenu();
    /// False, after telling the user, when one of the menus is the edited one or leads back to
    /// it through its submenus.
    bool acceptsMenus(const QList<quint32> &menuIDs);
    /// The separator label panel; the label goes to the same separator after it.
    void editSeparatorAtIndex(int row) override;

    // ---- Parts, for tests ----
    std::shared_ptr<QVMenu> editedMenu() const { return m_menu; }
    QVECustomImageView *iconWell() const { return m_iconWell; }
    QCheckBox *inBarCheck() const { return m_inBar; }
    QCheckBox *imageInBarCheck() const { return m_imageInBar; }
    QCheckBox *nameInBarCheck() const { return m_nameInBar; }
    QCheckBox *showImageCheck() const { return m_showImage; }
    QCheckBox *showComboCheck() const { return m_showCombo; }

protected:
    bool hasSetImage() const override { return true; }
    void giveImageFromSelectedItem() override { giveImageToMenu(); }

private:
    friend class QVEEditingFrame;
    QVEMenuEditorWindow();
    void modifyBox(QCheckBox *box, const char *titleKey, const char *onFallback, const char *offFallback);
    void buildItemsMenu();
    void closeWindow();

    std::shared_ptr<QVMenu> m_menu;
    QVECustomImageView *m_iconWell = nullptr;
    QCheckBox *m_inBar = nullptr;
    QCheckBox *m_imageInBar = nullptr;
    QCheckBox *m_nameInBar = nullptr;
    QCheckBox *m_showImage = nullptr;
    QCheckBox *m_showCombo = nullptr;
    QPushButton *m_testButton = nullptr;
};
