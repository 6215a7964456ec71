#include "MenuLearning.h"

using namespace qova;

namespace {

constexpr int kReturnKey = 36;
constexpr int kEnterKey = 76;
constexpr int kEscapeKey = 53;

bool isMenuPart(AccessibleRole role)
{
    return role == AccessibleRole::Menu || role == AccessibleRole::MenuItem;
}

} // namespace

MenuLearning::MenuLearning(std::shared_ptr<Accessibility> a11y, QObject *parent)
    : QObject(parent)
    , m_a11y(std::move(a11y))
{
}

MenuLearning::~MenuLearning() = default;

bool MenuLearning::start(const AccessibleApplication &application)
{
    stop();
    auto events = m_a11y->watchEvents(application);
    auto input = m_a11y->watchRawInput();
    if (!events || !input)
        return false;
    m_events = std::move(events);
    m_input = std::move(input);
    connect(m_events.get(), &AccessibleEventWatch::event, this, &MenuLearning::event);
    connect(m_events.get(), &AccessibleEventWatch::applicationGone, this, [this] {
        stop();
        Q_EMIT applicationGone();
    });
    connect(m_input.get(), &RawInputWatch::keyChanged, this, &MenuLearning::key);
    connect(m_input.get(), &RawInputWatch::buttonChanged, this, &MenuLearning::button);
    m_lastItem = {};
    m_armed = false;
    if (application.pid > 0)
        m_a11y->activateApplication(application.pid);
    return true;
}

void MenuLearning::stop()
{
    m_events.reset();
    m_input.reset();
    m_lastItem = {};
    m_armed = false;
}

void MenuLearning::event(const AccessibleEvent &event)
{
    Accessibility::Look look(*m_a11y);
    const AccessibleRole role = m_a11y->role(event.source);
    if (event.state == QLatin1String("showing")) {
        // The release or Return that closed the menu may still be on its way.
        if (!event.on && m_input)
            m_input->catchUp();
        const bool menu = role == AccessibleRole::Menu || role == AccessibleRole::Window;
        if (event.on) {
            // A menu opening is no choice, whatever opened it.
            if (menu)
                m_armed = false;
        } else if ((menu || event.source == m_lastItem) && m_armed && isChoice(m_lastItem)) {
            // Some toolkits tell that the menu closed, others only that its items are hidden.
            const AccessibleRef item = m_lastItem;
            stop();
            Q_EMIT chosen(item);
        }
        return;
    }
    if ((event.state == QLatin1String("selected") || event.state == QLatin1String("focused")) && event.on
        && isMenuPart(role))
        m_lastItem = event.source;
}

bool MenuLearning::isChoice(const qova::AccessibleRef &item) const
{
    // An item that opens a submenu is no choice: the input caught up may belong to a later
    // click than the event at hand, made on an item of that submenu.
    if (item.isNull() || m_a11y->role(item) != AccessibleRole::MenuItem)
        return false;
    for (const AccessibleRef &child : m_a11y->children(item)) {
        if (m_a11y->role(child) == AccessibleRole::Menu)
            return false;
    }
    return true;
}

void MenuLearning::key(int key, bool pressed)
{
    if (!pressed)
        return;
    if (key == kReturnKey || key == kEnterKey) {
        m_armed = true;
    } else if (key == kEscapeKey) {
        m_armed = false;
        m_lastItem = {};
    }
}

void MenuLearning::button(int button, bool pressed)
{
    if (button < 1 || button > 3)
        return;
    m_armed = !pressed;
}

int MenuLearning::indexOfItemWithTitle(
    Accessibility &a11y, const QString &title, const AccessibleRef &parent, bool fromBottom)
{
    const QList<AccessibleRef> children = a11y.children(parent);
    for (int i = 0; i < children.size(); ++i) {
        if (a11y.name(children.at(i)) == title)
            return fromBottom ? int(children.size()) - i : i + 1;
    }
    return 0;
}

std::optional<QList<MenuLearning::Level>> MenuLearning::pathOfItem(
    Accessibility &a11y, const AccessibleRef &item, bool fromBottom, QStringList *notFound)
{
    Accessibility::Look look(a11y);
    // Up from the item to the menu bar. Toolkits differ in what stands between: a pop-up menu
    // whose parent is the item that opened it, or that item holding the items itself. The levels
    // are the items: the menu-item elements, and the menus that stand right in a menu bar or in
    // another menu.
    QList<AccessibleRef> levels;
    AccessibleRef current = item;
    AccessibleRole role = a11y.role(current);
    for (int depth = 0; depth < Accessibility::kDepthLimit; ++depth) {
        if (current.isNull())
            return std::nullopt;
        const AccessibleRef parent = a11y.parent(current);
        const AccessibleRole parentRole = a11y.role(parent);
        if (role == AccessibleRole::MenuItem
            || (role == AccessibleRole::Menu
                && (parentRole == AccessibleRole::MenuBar || parentRole == AccessibleRole::Menu)))
            levels.prepend(current);
        if (parentRole == AccessibleRole::MenuBar) {
            QList<Level> path;
            for (const AccessibleRef &level : levels) {
                Level l;
                l.name = a11y.name(level);
                l.index = indexOfItemWithTitle(a11y, l.name, a11y.parent(level), fromBottom);
                if (l.index == 0 && notFound)
                    notFound->append(l.name);
                path.append(l);
            }
            return path;
        }
        if (parent.isNull() || parentRole == AccessibleRole::Application || parentRole == AccessibleRole::Window)
            return std::nullopt;
        current = parent;
        role = parentRole;
    }
    return std::nullopt;
}
