#pragma once

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

namespace qova {
class UndoManager;
}

/// What the six kinds of editing windows differ in within the frame: the texts of the title, of
/// the rename's undo step, of the empty-name alert and of help, and whether there is a name field.
struct QVEEditingKind
{
    /// Windows of the same kind cascade away from one another ("action", "shortcut", ...).
    QString kind;
    QString titleKey;
    QString titleFallback;
    QString nameUndoKey;
    QString nameUndoFallback;
    QString emptyNameKey;
    QString emptyNameFallback;
    /// The help subject's key; empty when the window answers help itself (the action editor).
    QString helpKey;
    bool hasNameField = true;
    /// A first opening puts the window beside the main window instead of centring it: the
    /// outline the context was chosen in stays in view.
    bool besideMainWindow = false;

    static const QVEEditingKind &action();
    static const QVEEditingKind &shortcut();
    static const QVEEditingKind &launcher();
    static const QVEEditingKind &context();
    static const QVEEditingKind &menu();
    static const QVEEditingKind &palette();
};

/// The frame every editing window shares: a top-level window on one model object, with its icon
/// and name at the top, the window's own content in the middle and Help, the window's extra
/// buttons, Cancel and OK at the bottom.
///
/// The frame does the steps common to the six windows; each window calls them from its own
/// display, OK and Cancel:
/// - openFrame(): title and name, placement from the object's saved rectangle (centred when the
///   rectangle does not fit, cascaded away from a key window of the same kind), the Window menu's
///   entry, and showing, zoomed out of the object's row unless animation is off;
/// - endFieldEditing(): OK's first checks (a field that refuses its text, an empty name), with
///   their alerts; false keeps the window open;
/// - closeFrame(): the rectangle to save, the zoom back into the row, the window closed and its
///   Window-menu entry removed, and every undo step the window registered dropped, so that no step
///   reaches a closed window.
/// Renaming is undoable on the edited object's undo manager (setName(), through the name field).
///
/// Lifetime: a window is made by create(), whose shared pointer the edited object keeps; when the
/// last owner lets go, the window is deleted once no call of its own is running (deleteLater from
/// the outermost one) and its closing zoom has ended, never inside its own call chain. Public
/// steps that may lose their owner meanwhile (an alert's event loop, a store deleting the object)
/// hold a Busy guard and check isEdited() after each question.
class QVEEditingFrame : public QWidget
{
    Q_OBJECT

public:
    ~QVEEditingFrame() override;

    /// A new window of type T owned by the returned pointer, deleted as described above.
    template<typename T, typename... Args>
    static std::shared_ptr<T> create(Args &&...args)
    {
        return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *frame) { frame->releaseWhenIdle(); });
    }

    const QVEEditingKind &kind() const { return m_kind; }
    /// The model object edited (an identity for the cascade and the Window menu; never read).
    const void *editedObject() const { return m_object; }
    /// The edited object's undo manager while the window is open.
    qova::UndoManager *undoManager() const;
    /// True from openFrame() until closeFrame().
    bool isEdited() const { return m_isEdited; }
    /// The last committed name (the name field's text is compared with it).
    QString lastName() const { return m_lastName; }

    // ---- Parts of the window (made by the frame; the windows fill them) ----
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *helpButton() const { return m_helpButton; }
    /// The title format of that key filled with name: one space between words, and no dangling
    /// ":" when the name is empty ("Launcher", not "Launcher: ").
    static QString titleForName(const QString &key, const QString &fallback, const QString &name);
    /// The icon at the left of the name (an image or an icon well); replaces the one before.
    void setIconWidget(QWidget *widget);
    /// The window's own content, between the name and the buttons.
    void setContentWidget(QWidget *widget);
    QWidget *contentWidget() const { return m_content; }
    /// A button of the window's own (Test, Run parameters...), placed before Cancel.
    QPushButton *addButton(const QString &text, const QString &accessibleName);

    // ---- The steps every window shares ----
    /// The undoable rename: registers its inverse on the object's undo manager (titled with
    /// undoString unless isUndo), then shows the name in the field, the title and the Window menu.
    void setName(const QString &name, bool isUndo, const QString &undoString);
    /// The name field's action: setName() with the field's text when it changed.
    void modifyName();
    /// Registers the inverse of a change of this window on the edited object's undo manager,
    /// tagged with the window: it is dropped when the window closes, and never runs once the
    /// window is gone. Nothing happens without an undo manager.
    void registerUndo(std::function<void()> inverse);
    /// A name proposed by the window's content (a plug-in): shown in the field, the title and the
    /// Window menu like a rename, without an undo step; the same name again changes nothing.
    void proposeName(const QString &name);
    /// Brings the window to the front and makes it active.
    virtual void makeFront();

    // ---- What each window answers ----
    /// OK and Cancel (the buttons, a close by the window manager, the object's closeEditor()).
    virtual void stopEditing() = 0;
    virtual void abortEditing() = 0;
    /// Help: the kind's help subject through the host; the action editor asks its action.
    virtual void showHelp();
    /// Key routing: while true every key pressed in the window goes to keyEvent().
    virtual bool wantKeyEvent() { return false; }
    virtual void keyEvent(QKeyEvent *event) { Q_UNUSED(event); }
    /// The engine asks to test the front window's object: windows that test do, and answer true.
    virtual bool testEditedObject() { return false; }

    // ---- Placement, as pure functions of Qt's y-down screen coordinates ----
    /// A saved rectangle moved inside the screen: not left of or above it, not past its right
    /// edge, its bottom inside the screen and its top at least 20 px below the screen's top.
    static QRect bestRect(const QRect &saved, const QRect &screen, const QSize &size);
    /// Beside the main window's frame: to its right when the screen has room there, else to its
    /// left, else against the screen's edge on the roomier side (covering part of it); its top
    /// level with the main window's content, and inside the screen as bestRect() keeps it.
    static QRect besideRect(const QRect &mainFrame, const QRect &screen, const QSize &size);
    /// Where a window opens: the saved rectangle clamped when it is valid (at least 10 wide and as
    /// high as the window now is), else beside besideFrame when one is given, else centred; then
    /// moved 20 px right of and below a key window of the same kind that it would otherwise sit at
    /// or right of, and at or under.
    static QRect placement(const QRectF &saved, const QSize &size, const QRect &screen,
        const std::optional<QRect> &keyWindow, const QRect &besideFrame = {});

    /// Adds the editing windows' string table to the editor's texts (once).
    static void addStringTable();

    /// The window of the frame that holds widget, if any.
    static QVEEditingFrame *frameOf(QWidget *widget);

protected:
    explicit QVEEditingFrame(const QVEEditingKind &kind, QWidget *parent = nullptr);

    /// Display's common steps, once the window's own fields are filled.
    void openFrame(const void *object, qova::UndoManager *undoManager, const QString &name, const QRectF &editorRect);
    /// OK's first two steps; false (after the alert) keeps the window open.
    bool endFieldEditing();
    /// OK's and Cancel's common closing; answers the rectangle to save as the object's.
    QRectF closeFrame();

    /// An alert through the host (texts looked up in the editor's tables).
    static int alert(const QString &titleKey, const QString &titleFallback, const QString &messageKey,
        const QString &messageFallback, const QStringList &buttons);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    /// Held by each step that may lose its owner before it returns.
    class Busy
    {
    public:
        explicit Busy(QVEEditingFrame *frame);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        QPointer<QVEEditingFrame> m_frame;
    };

private:
    void releaseWhenIdle();
    void deleteWhenDone();
    void setKeyboardOrder();
    QRect currentRect() const;
    void setTitleForName(const QString &name);

    const QVEEditingKind m_kind;
    QLineEdit *m_nameField = nullptr;
    QHBoxLayout *m_topRow = nullptr;
    QWidget *m_icon = nullptr;
    QVBoxLayout *m_contentBox = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPropertyAnimation *m_zoom = nullptr;

    const void *m_object = nullptr;
    QPointer<qova::UndoManager> m_undoManager;
    QString m_lastName;
    bool m_isEdited = false;
    int m_busy = 0;
    bool m_released = false;
};
