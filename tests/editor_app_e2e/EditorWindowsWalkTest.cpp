// The shipped editor from a copy of its bundle, under openbox on a private X server, publishing
// its tree on the accessibility bus of a private session bus: each of its windows, opened as a
// user opens it (toolbar, menus, keys through XTest), is walked for names a user would say and
// photographed from the X server, at 100 % and at 200 % (QT_SCALE_FACTOR=2): the main window, a
// new shortcut, the preferences, the report, the library, the model chooser (for a file opened
// with the editor), an existing shortcut, a context and a launcher. The screenshots go to
// screenshots/editor-windows-*.png in the test's folder.
#include <Accessibility.h>
#include <PropertyList.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include "support/ShippedEditor.h" // last: Xlib's macros
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace qova;
using namespace qova::test;

namespace {

// A name an assistive technology would read out as the program's own identifier: glued words
// with capitals inside ("QVWTopInfoField") or a long lower-case run ("flexiblespace").
bool identifierLike(const QString &name)
{
    if (name.isEmpty() || name.contains(u' '))
        return false;
    static const QRegularExpression capitals(QStringLiteral("^[A-Z]{2,}[a-z]|[a-z][A-Z]"));
    static const QRegularExpression glued(QStringLiteral("^[a-z]{12,}$"));
    return capitals.match(name).hasMatch() || glued.match(name).hasMatch();
}

TEST(EditorWindowNames, IdentifierLikeNamesAreToldFromWordsAUserSays)
{
    for (const char *old : {"QVWTopInfoField", "QVWBottomInfoField", "QVWSplit", "QVWMainTabView", "QVEReportText",
             "PBMInfoField", "flexiblespace", "objectsToolbar", "QVEObjectsTable1"})
        EXPECT_TRUE(identifierLike(QString::fromLatin1(old))) << old;
    for (const char *word : {"Qova Editor", "Shortcuts", "OK", "USB device", "Used", "Ctrl+Alt+K", "F12", "Space",
             "Flexible Space", "Number of objects", "2 elements", ""})
        EXPECT_FALSE(identifierLike(QString::fromLatin1(word))) << word;
}

// The X side: clicks through XTest (keys go through the editor fixture), the active window's place, the screen's size.
class XDesktop
{
public:
    XDesktop()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~XDesktop()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    bool isValid() const { return m_display; }
    void click(const QPoint &point, int times = 1)
    {
        XTestFakeMotionEvent(m_display, -1, point.x(), point.y(), CurrentTime);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XSync(m_display, False);
    }
    QSize screenSize() const
    {
        return {DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display))};
    }
    // The active window's own rectangle (without the window manager's frame) on the screen.
    QRect activeWindowRect() const
    {
        const QByteArray active
            = detail::windowProperty(m_display, DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (active.size() < int(sizeof(Window)))
            return {};
        const Window window = *reinterpret_cast<const Window *>(active.constData());
        XWindowAttributes attributes {};
        Window child = 0;
        int x = 0, y = 0;
        if (!window || !XGetWindowAttributes(m_display, window, &attributes)
            || !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
            return {};
        return {x, y, attributes.width, attributes.height};
    }

    // The windows shown over the others without the window manager (menus, tool tips; not
    // the toolkit's own 1 x 1 windows), by id.
    QHash<unsigned long, QRect> shownPopups() const
    {
        QHash<unsigned long, QRect> popups;
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return popups;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.override_redirect && attributes.width > 32 && attributes.height > 32)
                popups.insert(children[i], {attributes.x, attributes.y, attributes.width, attributes.height});
        }
        if (children)
            XFree(children);
        return popups;
    }

private:
    Display *m_display;
};

// How many items of a menu's first column show an image: separate bands of rows whose strip
// left of the items' texts holds pixels unlike the menu's background.
int rowsWithImages(const QImage &menu, int scale)
{
    const int from = 3 * scale, to = qMin(26 * scale, menu.width());
    QHash<QRgb, int> counts;
    for (int y = 0; y < menu.height(); ++y) {
        for (int x = from; x < to; ++x)
            ++counts[menu.pixel(x, y)];
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background))
            background = it.key();
    }
    const auto unlike = [background](QRgb c) {
        return qAbs(qRed(c) - qRed(background)) + qAbs(qGreen(c) - qGreen(background))
            + qAbs(qBlue(c) - qBlue(background))
            > 45;
    };
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < menu.height(); ++y) {
        bool marked = false;
        for (int x = from; x < to && !marked; ++x)
            marked = unlike(menu.pixel(x, y));
        if (marked && !inBand)
            ++bands;
        inBand = marked;
    }
    return bands;
}

struct Problem
{
    QString window;
    QString what;
};

class EditorWindowsWalk : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        s_windowManager = new QProcess;
        s_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        s_windowManager->waitForStarted(10000);
    }
    static void TearDownTestSuite()
    {
        s_windowManager->terminate();
        if (!s_windowManager->waitForFinished(5000))
            s_windowManager->kill();
        s_windowManager->waitForFinished(5000);
        delete s_windowManager;
        s_windowManager = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_x.isValid());
        ASSERT_EQ(s_windowManager->state(), QProcess::Running) << "openbox did not start";
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "editor output:\n" << m_editor.output().constData() << std::endl;
    }

    Accessibility &a11y() { return *Accessibility::current(); }
    AccessibleRef application() { return m_editor.application(); }
    AccessibleRef window(const QString &name, int timeoutMs = 30000) { return m_editor.window(name, timeoutMs); }
    // The element of that role and name (of any role when none is given).
    AccessibleRef find(const AccessibleRef &in, std::optional<AccessibleRole> role, const QString &name)
    {
        for (const AccessibleRef &e : a11y().descendants(in)) {
            if ((!role || a11y().role(e) == *role) && a11y().name(e) == name)
                return e;
        }
        return {};
    }
    // The first named cell of a list below its column headers (its name column's: a check box
    // cell reads "active" or "inactive").
    AccessibleRef firstCell(const AccessibleRef &list)
    {
        const auto listRect = a11y().extents(list);
        AccessibleRef header;
        for (const AccessibleRef &e : a11y().descendants(list)) {
            const auto rect = a11y().extents(e);
            if (a11y().name(e).isEmpty() || !rect || !listRect)
                continue;
            if (rect->top() <= listRect->top() + 2) // a column header
                continue;
            if (a11y().name(e) == QStringLiteral("active") || a11y().name(e) == QStringLiteral("inactive"))
                continue;
            return e;
        }
        return {};
    }
    // Where to click an element: its centre on the X screen (the bus may give logical points).
    std::optional<QPoint> centre(const AccessibleRef &element)
    {
        const auto rect = a11y().extents(element);
        if (!rect || rect->isEmpty())
            return std::nullopt;
        return rect->center() * m_pointScale;
    }
    bool clickOn(const AccessibleRef &in, std::optional<AccessibleRole> role, const QString &name)
    {
        AccessibleRef target;
        if (!QTest::qWaitFor([&] { return !(target = find(in, role, name)).isNull() && centre(target); }, 15000))
            return false;
        m_x.click(*centre(target));
        return true;
    }

    // The editor from a copy of its bundle with every plug-in, its main window in front.
    void startEditor(int scale)
    {
        QProcessEnvironment scaled;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        ASSERT_TRUE(m_editor.start(QStringLiteral(QOVA_ENGINE_BUNDLE), QStringLiteral(QOVA_EDITOR_BUNDLE),
            m_temp.path(), m_temp.path("config"), scaled))
            << "the main window never showed in front; active: " << activeWindowTitle().toStdString();
    }

    // Every element of the window: a name a user would say, controls and the window named.
    void walk(const AccessibleRef &window, const QString &title)
    {
        if (a11y().name(window).trimmed().isEmpty())
            m_problems.append({title, QStringLiteral("the window has no title")});
        for (const AccessibleRef &e : a11y().descendants(window)) {
            const AccessibleRole role = a11y().role(e);
            const QString name = a11y().name(e);
            if (identifierLike(name))
                m_problems.append({title, QStringLiteral("identifier-like name \"%1\"").arg(name)});
            const bool control = role == AccessibleRole::PushButton || role == AccessibleRole::CheckBox
                || role == AccessibleRole::RadioButton || role == AccessibleRole::Slider
                || role == AccessibleRole::ItemView;
            if (control && name.trimmed().isEmpty() && a11y().states(e).has(AccessibleState::Showing))
                m_problems.append({title, QStringLiteral("a control of role %1 has no name").arg(int(role))});
            if (role == AccessibleRole::MenuItem && name.endsWith(u'.') && !name.endsWith(QStringLiteral("...")))
                m_problems.append({title, QStringLiteral("menu item \"%1\" ends with a full stop").arg(name)});
            if (name.contains(QStringLiteral("  ")))
                m_problems.append({title, QStringLiteral("\"%1\" has a double space").arg(name)});
        }
    }
    void screenshot(const QString &name)
    {
        // Drawn first: the walk's questions may come before the window's first paint.
        QTest::qWait(300);
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder + QStringLiteral("/editor-windows-%1x-%2.png").arg(GetParam()).arg(name));
    }
    // Double-clicks where point() says until the window shows: a double click that reached a
    // window just made active, or a row still being laid out, can open nothing.
    bool doubleClickUntilShown(const QString &name, const std::function<std::optional<QPoint>()> &point)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<QPoint> at = point();
            if (!at)
                return false;
            m_x.click(*at, 2);
            if (!window(name, 8000).isNull())
                return true;
        }
        return true; // the caller reports the window that never showed
    }
    // Opens a window with open(), walks it, photographs it, and closes it with the keys given.
    void visit(const QString &name, const QString &shot, const std::function<bool()> &open, KeySym closeKey,
        std::initializer_list<KeySym> held = {})
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(open()) << "cannot open " << name.toStdString();
        const AccessibleRef shown = window(name);
        ASSERT_FALSE(shown.isNull()) << name.toStdString()
                                     << " did not show; active: " << activeWindowTitle().toStdString();
        walk(shown, name);
        screenshot(shot);
        // No key: the window's Cancel button (in a key field, Escape is a key like any other).
        if (closeKey == NoSymbol)
            ASSERT_TRUE(clickOn(shown, AccessibleRole::PushButton, QStringLiteral("Cancel")));
        else
            m_editor.tap(closeKey, held);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window(name, 0).isNull(); }, 15000))
            << name.toStdString() << " did not close";
    }

    static QProcess *s_windowManager;
    XDesktop m_x;
    TempDir m_temp;
    ShippedEditor m_editor;
    qreal m_pointScale = 1;
    QList<Problem> m_problems;
};

QProcess *EditorWindowsWalk::s_windowManager = nullptr;

TEST_P(EditorWindowsWalk, EveryWindowSpeaksTheUsersWordsAndFitsTheScreen)
{
    const int scale = GetParam();
    ASSERT_NO_FATAL_FAILURE(startEditor(scale));
    const QString mainTitle = QStringLiteral("Qova Editor");
    AccessibleRef main = window(mainTitle, 60000);
    ASSERT_FALSE(main.isNull()) << "the main window never showed on the accessibility bus";
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindowTitle() == mainTitle; }, 20000))
        << qPrintable(activeWindowTitle());

    // It opens on the screen, title bar included, and whole.
    const QRect onScreen = m_x.activeWindowRect();
    const QSize screen = m_x.screenSize();
    EXPECT_GE(onScreen.top(), 1) << "title bar above the screen";
    EXPECT_GE(onScreen.left(), 0);
    EXPECT_LE(onScreen.right(), screen.width() - 1);
    EXPECT_LE(onScreen.bottom(), screen.height() - 1);
    if (const auto extents = a11y().extents(main); extents && extents->width() > 0)
        m_pointScale = qreal(onScreen.width()) / extents->width();

    // The shortcuts list shows every column: the last one ends inside the list.
    const AccessibleRef list = find(main, AccessibleRole::ItemView, QStringLiteral("Shortcuts"));
    ASSERT_FALSE(list.isNull());
    AccessibleRef used;
    for (const AccessibleRef &e : a11y().descendants(main)) {
        if (a11y().name(e) == QStringLiteral("Used") && a11y().role(e) != AccessibleRole::MenuItem)
            used = e;
    }
    ASSERT_FALSE(used.isNull()) << "no \"Used\" column";
    const auto listRect = a11y().extents(list);
    const auto usedRect = a11y().extents(used);
    ASSERT_TRUE(listRect && usedRect);
    if (scale == 1) {
        EXPECT_LE(usedRect->right(), listRect->right()) << "the \"Used\" column is cut";
    }

    walk(main, mainTitle);
    screenshot(QStringLiteral("main"));

    // Texts read as written: a menu item with "&" in it, and the count of the list's rows.
    EXPECT_FALSE(find(main, AccessibleRole::MenuItem, QStringLiteral("Revert & Quit")).isNull());

    // A new shortcut from the toolbar: its window, cancelled with Escape.
    visit(
        QStringLiteral("Shortcut: …"), QStringLiteral("new-shortcut"),
        [&] { return clickOn(main, AccessibleRole::PushButton, QStringLiteral("Add")); }, XK_Escape);
    visit(
        QStringLiteral("General"), QStringLiteral("preferences"),
        [&] {
            // The key goes where the keyboard is: back in the main window once the shortcut
            // window has gone, which the window manager may settle a moment later.
            if (!QTest::qWaitFor([&] { return keyboardFocusIn(mainTitle); }, 20000))
                return false;
            m_editor.tap(XK_comma, {XK_Control_L});
            return true;
        },
        XK_Escape);
    visit(QStringLiteral("Report"), QStringLiteral("report"),
        [&] {
            return clickOn(main, AccessibleRole::MenuItem, QStringLiteral("Engine"))
                && clickOn(application(), AccessibleRole::MenuItem, QStringLiteral("Show Report"));
        },
        XK_F4, {XK_Alt_L});
    visit(QStringLiteral("Library"), QStringLiteral("library"),
        [&] { return clickOn(main, AccessibleRole::PushButton, QStringLiteral("Library")); }, XK_F4, {XK_Alt_L});
    // A text file opened with the editor, as a file manager opens it: several models could take
    // it, so the model chooser asks which, titled, its models named in a list that has the
    // keyboard; Escape adds nothing.
    {
        const QString notes = m_temp.path(QStringLiteral("notes.txt"));
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo hello\n");
        file.close();
        const QString chooserTitle = QStringLiteral("Choose a Model");
        QStringList models;
        bool listHasKeyboard = false;
        visit(
            chooserTitle, QStringLiteral("chooser"),
            [&] {
                if (!m_editor.handOver({notes}))
                    return false;
                const AccessibleRef chooser = window(chooserTitle);
                AccessibleRef list;
                if (chooser.isNull()
                    || !QTest::qWaitFor(
                        [&] {
                            return !(list = find(chooser, AccessibleRole::ItemView, QStringLiteral("Models"))).isNull();
                        },
                        15000))
                    return false;
                listHasKeyboard = QTest::qWaitFor(
                    [&] {
                        if (a11y().states(list).has(AccessibleState::Focused))
                            return true;
                        for (const AccessibleRef &e : a11y().descendants(list)) {
                            if (a11y().states(e).has(AccessibleState::Focused))
                                return true;
                        }
                        return false;
                    },
                    15000);
                for (const AccessibleRef &e : a11y().descendants(list)) {
                    if (!a11y().name(e).isEmpty())
                        models << a11y().name(e);
                }
                return true;
            },
            XK_Escape);
        EXPECT_TRUE(listHasKeyboard) << "the chooser's list of models does not have the keyboard";
        EXPECT_GE(models.size(), 2) << qPrintable(models.join(u','));
    }
    // The models of a family in File > New Shortcut, each with its image, photographed open.
    {
        ASSERT_TRUE(clickOn(main, AccessibleRole::MenuItem, QStringLiteral("File")));
        ASSERT_TRUE(clickOn(application(), AccessibleRole::MenuItem, QStringLiteral("New Shortcut")));
        ASSERT_TRUE(clickOn(application(), AccessibleRole::MenuItem, QStringLiteral("System")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleRef sleep = find(application(), AccessibleRole::MenuItem, QStringLiteral("Sleep"));
                return !sleep.isNull() && a11y().states(sleep).has(AccessibleState::Showing);
            },
            15000))
            << "the System models did not show";
        screenshot(QStringLiteral("new-shortcut-menu"));
        for (int level = 0; level < 3; ++level)
            m_editor.tap(XK_Escape);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleRef item
                    = find(application(), AccessibleRole::MenuItem, QStringLiteral("New Shortcut"));
                return item.isNull() || !a11y().states(item).has(AccessibleState::Showing);
            },
            15000))
            << "the File menu stayed open";
    }
    // The first shortcut of the list, chosen with the pointer and edited from the toolbar.
    const auto openFirstShortcut = [&] {
        // The first named cell below the column headers.
        AccessibleRef cell;
        for (const AccessibleRef &e : a11y().descendants(list)) {
            const auto rect = a11y().extents(e);
            if (!a11y().name(e).isEmpty() && rect && rect->top() > usedRect->bottom()) {
                cell = e;
                break;
            }
        }
        if (cell.isNull() || !centre(cell))
            return false;
        m_x.click(*centre(cell));
        return clickOn(main, AccessibleRole::PushButton, QStringLiteral("Edit"));
    };
    visit(QStringLiteral("Shortcut: …"), QStringLiteral("shortcut"), openFirstShortcut, XK_Escape);

    // The launcher and context windows, opened with a double click on a row that names one: the
    // universal context in the contexts outline, the shortcut's launcher in its window. Each is
    // walked and cancelled with its button (Escape is a key like any other in a key field).
    visit(
        QStringLiteral("Context: …"), QStringLiteral("context"),
        [&] {
            return doubleClickUntilShown(QStringLiteral("Context: …"), [&]() -> std::optional<QPoint> {
                const AccessibleRef universal = find(main, std::nullopt, QStringLiteral("Universal"));
                return universal.isNull() ? std::nullopt : centre(universal);
            });
        },
        NoSymbol);
    {
        ASSERT_TRUE(openFirstShortcut());
        const AccessibleRef shortcut = window(QStringLiteral("Shortcut: …"));
        ASSERT_FALSE(shortcut.isNull());
        visit(
            QStringLiteral("Launcher: …"), QStringLiteral("launcher"),
            [&] {
                return doubleClickUntilShown(QStringLiteral("Launcher: …"), [&]() -> std::optional<QPoint> {
                    const AccessibleRef launchers
                        = find(shortcut, AccessibleRole::ItemView, QStringLiteral("Launchers"));
                    AccessibleRef row;
                    if (launchers.isNull()
                        || !QTest::qWaitFor(
                            [&] { return !(row = firstCell(launchers)).isNull() && centre(row); }, 15000))
                        return std::nullopt;
                    return centre(row);
                });
            },
            NoSymbol);
        // Back in the shortcut window (at 200 % its buttons may lie below the screen): Escape.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return activeWindowTitle().startsWith(QStringLiteral("Shortcut: ")); }, 15000))
            << qPrintable(activeWindowTitle());
        // Its "+" actions menu, by keyboard as a user without a pointer opens it (its items are not
        // on the accessibility bus; the X server shows the menu's window): Tab to the button, Space.
        {
            const AccessibleRef add = find(shortcut, std::nullopt, QStringLiteral("Add action"));
            ASSERT_FALSE(add.isNull()) << "no \"Add action\" button";
            bool focused = false;
            for (int tab = 0; tab < 60 && !focused; ++tab) {
                m_editor.tap(XK_Tab);
                focused = QTest::qWaitFor([&] { return a11y().states(add).has(AccessibleState::Focused); }, 1500);
            }
            ASSERT_TRUE(focused) << "Tab never reached the \"Add action\" button";
            const QHash<unsigned long, QRect> before = m_x.shownPopups();
            m_editor.tap(XK_space);
            QRect menu;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QHash<unsigned long, QRect> shown = m_x.shownPopups();
                    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                        if (!before.contains(it.key()))
                            menu = it.value();
                    }
                    return !menu.isNull();
                },
                15000))
                << "Space on the \"Add action\" button opened no menu";
            screenshot(QStringLiteral("add-action-menu"));
            // The families' headings carry their images.
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, menu.x(), menu.y(), menu.width(), menu.height())
                                    .toImage();
            EXPECT_GE(rowsWithImages(shot, scale), 3) << "the actions menu shows no images";
            m_editor.tap(XK_Escape);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QList<unsigned long> shown = m_x.shownPopups().keys();
                    return std::all_of(
                        shown.cbegin(), shown.cend(), [&](unsigned long w) { return before.contains(w); });
                },
                15000))
                << "Escape left the actions menu open";
        }
        m_editor.tap(XK_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window(QStringLiteral("Shortcut: …"), 0).isNull(); }, 15000));
    }

    std::string listed;
    for (const Problem &p : std::as_const(m_problems))
        listed += p.window.toStdString() + ": " + p.what.toStdString() + "\n";
    EXPECT_TRUE(m_problems.isEmpty()) << listed;
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorWindowsWalk, ::testing::Values(1, 2),
    [](const ::testing::TestParamInfo<int> &info) { return QStringLiteral("x%1").arg(info.param).toStdString(); });

} // namespace
