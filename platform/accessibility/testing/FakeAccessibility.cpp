/*
 * Plays a whole accessible desktop from memory, so that code using the accessibility interface can
 * be tested without a bus. Elements live in one hash keyed by service and path, and parent and
 * child references between them form the trees. Questions about an element pass through answer(),
 * which counts them and acts out stalled applications. Events and raw input go the other way, from
 * the test straight to the watches handed out, which the callers own and the fake only observes.
 */
#include "FakeAccessibility.h"

#include <QThread>

namespace qova {

// Every application's root has the same path, so the service name alone tells the roots apart and
// has to be unique for each application.
AccessibleRef FakeAccessibility::addApplication(const QString &service, const QString &name, qint64 pid)
{
    const AccessibleRef ref {service, QStringLiteral("/org/a11y/atspi/accessible/root")};
    Element application;
    application.role = AccessibleRole::Application;
    application.name = name;
    m_elements.insert(ref, application);
    m_applications.append({ref, name, pid});
    return ref;
}

// The counter is shared by all applications and never goes back, so paths run "/fake/1", "/fake/2"
// and so on without reuse. Any parent already set in the passed element is overwritten, which
// keeps both directions of the link in agreement.
AccessibleRef FakeAccessibility::add(const AccessibleRef &parent, Element element)
{
    const AccessibleRef ref {parent.service, QStringLiteral("/fake/%1").arg(++m_nextPath)};
    element.parent = parent;
    m_elements.insert(ref, element);
    m_elements[parent].children.append(ref);
    return ref;
}

void FakeAccessibility::setFront(qint64 pid, const AccessibleRef &application, const AccessibleRef &activeWindow)
{
    m_front = {pid, application, activeWindow};
}

void FakeAccessibility::setStalled(const QString &service, bool stalled)
{
    if (stalled)
        m_stalled.insert(service);
    else
        m_stalled.remove(service);
}

void FakeAccessibility::quitApplication(const QString &service)
{
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        if (it.key().service == service)
            it = m_elements.erase(it);
        else
            ++it;
    }
    m_applications.removeIf([&](const AccessibleApplication &a) { return a.ref.service == service; });
    // The elements and the list entry are already gone here, so a handler that asks about the
    // application finds nothing.
    for (const auto &[watched, watch] : m_watches) {
        if (watched == service && watch)
            Q_EMIT watch->applicationGone();
    }
}

bool FakeAccessibility::setEnabled(bool on)
{
    // Tests whether the optional holds a value, not whether the switch is on. With nullopt the
    // desktop has no switch to set and the call fails; with false it can be turned on.
    if (!enabled)
        return false;
    enabled = on;
    return true;
}

void FakeAccessibility::sendEvent(const AccessibleEvent &event)
{
    for (const auto &[watched, watch] : m_watches) {
        // The pointer turns null when its owner destroys the watch, so entries of dead watches
        // stay in the list and are skipped.
        if (watched == event.source.service && watch)
            Q_EMIT watch->event(event);
    }
}

void FakeAccessibility::sendKey(int key, bool pressed, bool late)
{
    if (late) {
        // Stored as a call without the late flag, so that it is delivered at once when it is
        // replayed. Keys and buttons share this one list, which preserves their order relative to
        // each other.
        m_lateInput.append([this, key, pressed] { sendKey(key, pressed); });
        return;
    }
    for (const auto &input : m_inputs) {
        if (input)
            Q_EMIT input->keyChanged(key, pressed);
    }
}

void FakeAccessibility::sendButton(int button, bool pressed, bool late)
{
    if (late) {
        m_lateInput.append([this, button, pressed] { sendButton(button, pressed); });
        return;
    }
    for (const auto &input : m_inputs) {
        if (input)
            Q_EMIT input->buttonChanged(button, pressed);
    }
}

int FakeAccessibility::liveEventWatches() const
{
    int live = 0;
    for (const auto &[watched, watch] : m_watches)
        live += watch ? 1 : 0;
    return live;
}

std::unique_ptr<AccessibleEventWatch> FakeAccessibility::watchEvents(const AccessibleApplication &application)
{
    // An application whose root is not in the tree, such as one that has quit, gets no watch.
    if (!m_elements.contains(application.ref))
        return nullptr;
    auto watch = std::make_unique<AccessibleEventWatch>();
    m_watches.append({application.ref.service, watch.get()});
    return watch;
}

std::unique_ptr<RawInputWatch> FakeAccessibility::watchRawInput()
{
    // Catching up delivers the input held back, in order.
    class Watch : public RawInputWatch
    {
    public:
        // Keeps a reference to the fake, which must therefore outlive the watch for catchUp() to
        // work.
        explicit Watch(FakeAccessibility &fake)
            : m_fake(fake)
        {
        }
        void catchUp() override
        {
            // The list is emptied before the first delivery, so a handler that calls catchUp()
            // again does not replay the same input. Delivery goes to all live input watches, not
            // just to the one catching up.
            for (const auto &deliver : std::exchange(m_fake.m_lateInput, {}))
                deliver();
        }

    private:
        FakeAccessibility &m_fake;
    };
    auto watch = std::make_unique<Watch>(*this);
    m_inputs.append(watch.get());
    return watch;
}

bool FakeAccessibility::activateApplication(qint64 pid)
{
    // Recorded before the lookup, so the test also sees attempts for a pid that no application
    // has.
    activated.append(pid);
    for (const AccessibleApplication &application : m_applications) {
        if (application.pid == pid)
            return true;
    }
    return false;
}

// Counts the question first, so stalled ones and those about unknown elements are included. A
// stall really sleeps for the question's timeout on the calling thread and marks it timed out,
// while an unknown element gives null at once. The pointer leads into the hash and holds only
// until elements are added or removed.
const FakeAccessibility::Element *FakeAccessibility::answer(Question &question, const AccessibleRef &ref)
{
    ++m_questions[ref.service];
    if (m_stalled.contains(ref.service)) {
        QThread::msleep(ulong(question.timeoutMs));
        question.timedOut = true;
        return nullptr;
    }
    const auto it = m_elements.constFind(ref);
    return it == m_elements.cend() ? nullptr : &*it;
}

// Does not go through answer(): a stalled application is still listed without delay, and nothing
// is counted.
QList<AccessibleApplication> FakeAccessibility::askApplications(Question &)
{
    return m_applications;
}

FrontApplication FakeAccessibility::askFrontApplication(Question &)
{
    return m_front;
}

// Among windows that contain the point, the active one wins; otherwise it is the first in child
// order. If A and B overlap there and B is active, the result is B; if neither is active, it is A.
AccessibleRef FakeAccessibility::askWindowAtPoint(
    Question &question, const AccessibleRef &application, const QPoint &screen)
{
    const Element *app = answer(question, application);
    if (!app)
        return {};
    AccessibleRef found;
    for (const AccessibleRef &window : app->children) {
        const Element &e = m_elements[window];
        if (!e.extents || !e.extents->contains(screen))
            continue;
        if (e.states.has(AccessibleState::Active))
            return window;
        if (found.isNull())
            found = window;
    }
    return found;
}

// Looks one level down only and takes the first child containing the point, so reaching a deeper
// element needs one question for each level. The children's extents are read directly and not
// counted as questions.
AccessibleRef FakeAccessibility::askChildAtPoint(Question &question, const AccessibleRef &element, const QPoint &screen)
{
    const Element *e = answer(question, element);
    if (!e)
        return {};
    for (const AccessibleRef &child : e->children) {
        const Element &c = m_elements[child];
        if (c.extents && c.extents->contains(screen))
            return child;
    }
    return {};
}

std::optional<AccessibleRole> FakeAccessibility::askRole(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? std::optional(e->role) : std::nullopt;
}

std::optional<QString> FakeAccessibility::askName(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? std::optional(e->name) : std::nullopt;
}

std::optional<AccessibleStates> FakeAccessibility::askStates(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? std::optional(e->states) : std::nullopt;
}

std::optional<AccessibleValue> FakeAccessibility::askValue(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    // nullopt stands both for no answer and for an element without a value; only the question's
    // timedOut flag reveals a stall.
    return e ? e->value : std::nullopt;
}

std::optional<QString> FakeAccessibility::askText(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? std::optional(e->text) : std::nullopt;
}

std::optional<QRect> FakeAccessibility::askExtents(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? e->extents : std::nullopt;
}

AccessibleRef FakeAccessibility::askParent(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? e->parent : AccessibleRef();
}

std::optional<QList<AccessibleRef>> FakeAccessibility::askChildren(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    return e ? std::optional(e->children) : std::nullopt;
}

std::optional<int> FakeAccessibility::askIndexInParent(Question &question, const AccessibleRef &element)
{
    const Element *e = answer(question, element);
    if (!e)
        return std::nullopt;
    const auto it = m_elements.constFind(e->parent);
    // -1 means that the element answered but its parent is unknown or does not list it, whereas
    // nullopt means no answer. The second child of a known parent gets 1.
    return it == m_elements.cend() ? -1 : int(it->children.indexOf(element));
}

} // namespace qova
