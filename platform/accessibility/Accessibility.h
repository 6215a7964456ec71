#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <Qt>

#include <memory>
#include <optional>

namespace qova {

/// One element of another application's accessible tree on the desktop's accessibility bus: the
/// application's bus name and the element's object path.
struct AccessibleRef
{
    QString service;
    QString path;
    /// No element: an empty name or path, or the bus's null path.
    bool isNull() const;
    friend bool operator==(const AccessibleRef &, const AccessibleRef &) = default;
};
size_t qHash(const AccessibleRef &ref, size_t seed = 0);

/// The kinds of elements the editor tells apart; every other kind is Other.
enum class AccessibleRole {
    Other,
    Application,
    /// A top-level window: a frame, a window, a dialog or an alert.
    Window,
    PushButton,
    /// A text field (single- or multi-line, or a password's).
    Text,
    CheckBox,
    RadioButton,
    Slider,
    MenuBar,
    /// A menu of a menu bar, a submenu or a pop-up menu.
    Menu,
    /// An item of a menu (plain, check or radio).
    MenuItem,
    /// The parts of tables, lists and trees whose widgets are cells, not controls of the window.
    TableRow,
    TableCell,
    ListItem,
    TreeItem,
    /// A list, table or tree: its children are its rows and cells.
    ItemView,
};

/// The states of an element the editor reads, as the bus numbers them.
enum class AccessibleState : int {
    Active = 1,
    Checked = 4,
    Editable = 7,
    Enabled = 8,
    Focused = 12,
    Horizontal = 14,
    MultiLine = 17,
    Selected = 23,
    Sensitive = 24,
    Showing = 25,
    SingleLine = 26,
    Vertical = 29,
    Visible = 30,
    Indeterminate = 32,
};

/// An element's state set.
struct AccessibleStates
{
    quint64 bits = 0;
    bool has(AccessibleState state) const { return (bits >> int(state)) & 1U; }
    AccessibleStates &set(AccessibleState state, bool on = true)
    {
        bits = on ? bits | (quint64(1) << int(state)) : bits & ~(quint64(1) << int(state));
        return *this;
    }
};

/// The value of a slider and the like.
struct AccessibleValue
{
    double current = 0;
    double minimum = 0;
    double maximum = 0;
};

/// An application that publishes its tree on the bus.
struct AccessibleApplication
{
    AccessibleRef ref;
    /// The name it gives itself (often its program's name).
    QString name;
    /// 0 when the bus cannot tell.
    qint64 pid = 0;
};

/// The application that owns the window manager's active window, with its active window.
struct FrontApplication
{
    qint64 pid = 0;
    /// Null when the application publishes no tree on the bus.
    AccessibleRef application;
    /// Its window in the active state; null when none is (or the application publishes none).
    AccessibleRef activeWindow;
};

/// A change an application reports about one of its elements: a state named as the bus names it
/// ("showing", "selected", "focused", "checked"...) turned on or off.
struct AccessibleEvent
{
    AccessibleRef source;
    QString state;
    bool on = false;
};

/// The events of one application, while the object lives: the listeners it registered with the
/// bus are dropped when it is destroyed. Signals come on the main thread.
class AccessibleEventWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void event(const qova::AccessibleEvent &event);
    /// The application left the bus (it quit).
    void applicationGone();
};

/// Keys and buttons pressed and released anywhere on the desktop, also while another
/// application's menu holds the keyboard and the pointer. Nothing is grabbed or held back.
class RawInputWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Delivers at once every press and release the display took before this call. What an
    /// application announces about a click or a key can overtake that input's own raw event
    /// (they come by different roads): ask this first where the order matters.
    virtual void catchUp() { }

Q_SIGNALS:
    /// key: our virtual key code (36 Return, 76 the keypad's Enter, 53 Escape), -1 for none.
    void keyChanged(int key, bool pressed);
    /// 1 left, 2 middle, 3 right, 4 to 7 the wheel.
    void buttonChanged(int button, bool pressed);
};

/// What the editor asks of other applications' windows and elements, and of the desktop around
/// them: the accessibility bus (AT-SPI) and the X server. Main thread only.
///
/// Every question is bounded: it waits at most kQuestionTimeoutMs for its answer (an application
/// that hangs never freezes the editor), and inside a Look an application that let a question
/// time out is not asked again until the look ends, and nothing is asked once the look's whole
/// budget is spent. An answer of the wrong form counts as no answer. Walks stop at kWalkLimit
/// elements.
class Accessibility
{
public:
    static constexpr int kQuestionTimeoutMs = 250;
    static constexpr int kLookBudgetMs = 1000;
    static constexpr int kWalkLimit = 3000;
    /// How deep a descent to the element under a point or up to its window goes.
    static constexpr int kDepthLimit = 64;

    virtual ~Accessibility();

    /// The services now installed: the desktop's accessibility bus until a test installs others.
    static std::shared_ptr<Accessibility> current();
    /// Installs services (null goes back to the desktop's).
    static void install(std::shared_ptr<Accessibility> accessibility);

    /// One look at the desktop: the questions asked while it lives share its budget, and an
    /// application that stalls is left alone for the rest of it. Looks nest; the outermost counts.
    class Look
    {
    public:
        explicit Look(Accessibility &accessibility, int budgetMs = kLookBudgetMs);
        ~Look();
        Look(const Look &) = delete;
        Look &operator=(const Look &) = delete;
        /// The budget is spent or every application asked stalled.
        bool expired() const;

    private:
        Accessibility &m_accessibility;
    };

    // ---- The desktop's switch ----
    /// Whether the desktop asks applications to publish their trees (org.a11y.Status IsEnabled).
    /// nullopt when the desktop has no accessibility bus to ask.
    virtual std::optional<bool> isEnabled() = 0;
    /// Sets the switch; false, with a log line, when it could not be set.
    virtual bool setEnabled(bool on) = 0;

    // ---- Applications ----
    QList<AccessibleApplication> applications();
    FrontApplication frontApplication();

    // ---- Elements ----
    /// The deepest element of the application under a screen point, in the top one of its
    /// windows there; null when none of its windows is there.
    AccessibleRef elementAtPoint(const AccessibleRef &application, const QPoint &screen);
    AccessibleRole role(const AccessibleRef &element);
    QString name(const AccessibleRef &element);
    AccessibleStates states(const AccessibleRef &element);
    std::optional<AccessibleValue> value(const AccessibleRef &element);
    /// The text a text element holds; empty for others.
    QString text(const AccessibleRef &element);
    /// The element's rectangle in screen coordinates.
    std::optional<QRect> extents(const AccessibleRef &element);
    AccessibleRef parent(const AccessibleRef &element);
    QList<AccessibleRef> children(const AccessibleRef &element);
    /// The element's position among its parent's children (0 the first); -1 unknown.
    int indexInParent(const AccessibleRef &element);

    /// The nearest window among the element and its ancestors; null when the chain ends first.
    AccessibleRef windowOf(const AccessibleRef &element);
    /// Every descendant of the element: its children in their order, then the descendants of each
    /// child, child after child, collected the same way. At most kWalkLimit elements.
    QList<AccessibleRef> descendants(const AccessibleRef &element);

    // ---- Events and input ----
    /// The state changes and focus of the application's elements (menus' "showing", items'
    /// "selected" and "focused"); null when the bus cannot be watched.
    virtual std::unique_ptr<AccessibleEventWatch> watchEvents(const AccessibleApplication &application) = 0;
    /// Null when the desktop's input cannot be watched.
    virtual std::unique_ptr<RawInputWatch> watchRawInput() = 0;
    /// The modifier keys held now, whichever application has the keyboard.
    virtual Qt::KeyboardModifiers heldModifiers() = 0;
    /// The pointer's position in screen coordinates.
    virtual std::optional<QPoint> pointerLocation() = 0;
    /// Brings a window of the process to the front through the window manager.
    virtual bool activateApplication(qint64 pid) = 0;

protected:
    /// One question to an application: the time it may take, and whether it took all of it.
    struct Question
    {
        int timeoutMs = kQuestionTimeoutMs;
        bool timedOut = false;
    };

    virtual QList<AccessibleApplication> askApplications(Question &question) = 0;
    /// The application's process and its active window; null refs when unknown.
    virtual FrontApplication askFrontApplication(Question &question) = 0;
    /// The window of the application under the point, the top one first; null when none.
    virtual AccessibleRef askWindowAtPoint(Question &question, const AccessibleRef &application, const QPoint &screen)
        = 0;
    /// The element's child under the point (one level); null when none.
    virtual AccessibleRef askChildAtPoint(Question &question, const AccessibleRef &element, const QPoint &screen) = 0;
    virtual std::optional<AccessibleRole> askRole(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<QString> askName(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<AccessibleStates> askStates(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<AccessibleValue> askValue(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<QString> askText(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<QRect> askExtents(Question &question, const AccessibleRef &element) = 0;
    virtual AccessibleRef askParent(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<QList<AccessibleRef>> askChildren(Question &question, const AccessibleRef &element) = 0;
    virtual std::optional<int> askIndexInParent(Question &question, const AccessibleRef &element) = 0;

private:
    // Asks the application of service through f(question) unless the look forbids it; a
    // question that timed out leaves the application alone for the rest of the look.
    template<typename T, typename F>
    T ask(const QString &service, T fallback, F &&f);
    bool mayAsk(const QString &service) const;

    int m_lookDepth = 0;
    QDeadlineTimer m_lookDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    QSet<QString> m_stalled;
};

} // namespace qova

Q_DECLARE_METATYPE(qova::AccessibleRef)
Q_DECLARE_METATYPE(qova::AccessibleEvent)
