/*
 * Puts every question to another application through one gate, ask(), which applies a time limit
 * and skips services that stalled. The public getters reject null refs, then hand ask() a fallback
 * and a lambda that calls the matching virtual ask… method. A Look sets the deadline and stalled
 * set that ask() reads; outside one, questions have only their own timeout. elementAtPoint(),
 * windowOf() and descendants() combine many such questions, so callers should hold a Look around
 * them to bound the total time.
 */
#include "Accessibility.h"

#include "AtSpiAccessibility.h"
#include "FileManagerView.h"

#include <QMutex>

namespace qova {

namespace {

// Stands as the service for desktop-wide questions, so a registry that times out is put in
// m_stalled like an application: after applications() stalls, frontApplication() returns its
// fallback for the rest of the look.
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");

// Guards only the pointer below, not the look state inside the object it points to.
QMutex s_mutex;
std::shared_ptr<Accessibility> s_current;

} // namespace

bool AccessibleRef::isNull() const
{
    return service.isEmpty() || path.isEmpty() || path == QLatin1String("/org/a11y/atspi/null");
}

// Hashes the same two fields that operator== compares, so equal refs meet in the set descendants()
// uses to detect loops.
size_t qHash(const AccessibleRef &ref, size_t seed)
{
    return qHashMulti(seed, ref.service, ref.path);
}

Accessibility::~Accessibility() = default;

std::shared_ptr<Accessibility> Accessibility::current()
{
    QMutexLocker lock(&s_mutex);
    // Created on first use, and again after install(nullptr). The constructor runs with s_mutex
    // held, so it must not call current() or install().
    if (!s_current)
        s_current = std::make_shared<AtSpiAccessibility>();
    return s_current;
}

// Callers that still hold the previous pointer keep using that object; only later current() calls
// see the new one.
void Accessibility::install(std::shared_ptr<Accessibility> accessibility)
{
    QMutexLocker lock(&s_mutex);
    s_current = std::move(accessibility);
}

Accessibility::Look::Look(Accessibility &accessibility, int budgetMs)
    : m_accessibility(accessibility)
{
    // Only the step from depth 0 to 1 starts a budget. A nested look of 200 ms inside one of 1000
    // ms changes neither the deadline nor the stalled set.
    if (m_accessibility.m_lookDepth++ == 0) {
        m_accessibility.m_lookDeadline = QDeadlineTimer(budgetMs);
        m_accessibility.m_stalled.clear();
    }
}

Accessibility::Look::~Look()
{
    // Back to Forever once the outermost look ends; a spent deadline left in place would make
    // mayAsk() refuse every later question.
    if (--m_accessibility.m_lookDepth == 0) {
        m_accessibility.m_lookDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
        m_accessibility.m_stalled.clear();
    }
}

bool Accessibility::Look::expired() const
{
    return m_accessibility.m_lookDeadline.hasExpired();
}

bool Accessibility::mayAsk(const QString &service) const
{
    return !m_lookDeadline.hasExpired() && !m_stalled.contains(service);
}

template<typename T, typename F>
T Accessibility::ask(const QString &service, T fallback, F &&f)
{
    if (!mayAsk(service))
        return fallback;
    Question question;
    // A question gets what is left of the look, at most 250 ms: with 600 ms left it may take 250,
    // with 40 left only 40. The lower bound of 1 covers a deadline that runs out just after
    // mayAsk().
    if (!m_lookDeadline.isForever())
        question.timeoutMs = int(qBound(qint64(1), m_lookDeadline.remainingTime(), qint64(kQuestionTimeoutMs)));
    auto answer = f(question);
    if (question.timedOut) {
        qCInfo(lcQovaAccessibility, "Accessibility: %s did not answer within %d ms; it is left alone for this look",
            qPrintable(service), question.timeoutMs);
        // Remembered only inside a look, since it is a look's start and end that clear the set.
        if (m_lookDepth > 0)
            m_stalled.insert(service);
    }
    // An answer already of type T, such as a ref or value()'s optional, passes through unchanged,
    // even when empty. Otherwise it is an optional around T, and an empty one becomes the
    // fallback.
    if constexpr (std::is_same_v<decltype(answer), T>)
        return answer;
    else
        return answer ? T(*answer) : fallback;
}

QList<AccessibleApplication> Accessibility::applications()
{
    return ask(kRegistry, QList<AccessibleApplication>(), [&](Question &q) { return askApplications(q); });
}

FrontApplication Accessibility::frontApplication()
{
    return ask(kRegistry, FrontApplication(), [&](Question &q) { return askFrontApplication(q); });
}

AccessibleRef Accessibility::elementAtPoint(const AccessibleRef &application, const QPoint &screen)
{
    if (application.isNull())
        return {};
    AccessibleRef element = ask(
        application.service, AccessibleRef(), [&](Question &q) { return askWindowAtPoint(q, application, screen); });
    // Some toolkits answer the deepest element at once, others one level at a time.
    for (int depth = 0; !element.isNull() && depth < kDepthLimit; ++depth) {
        const AccessibleRef child
            = ask(element.service, AccessibleRef(), [&](Question &q) { return askChildAtPoint(q, element, screen); });
        // An element that names itself as its own child ends the descent. No answer gives a null
        // child, so the deepest element reached so far is returned.
        if (child.isNull() || child == element)
            break;
        element = child;
    }
    return element;
}

AccessibleRole Accessibility::role(const AccessibleRef &element)
{
    if (element.isNull())
        return AccessibleRole::Other;
    return ask(element.service, AccessibleRole::Other, [&](Question &q) { return askRole(q, element); });
}

QString Accessibility::name(const AccessibleRef &element)
{
    if (element.isNull())
        return {};
    return ask(element.service, QString(), [&](Question &q) { return askName(q, element); });
}

// No answer reads as an empty set, so has() is false for every state.
AccessibleStates Accessibility::states(const AccessibleRef &element)
{
    if (element.isNull())
        return {};
    return ask(element.service, AccessibleStates(), [&](Question &q) { return askStates(q, element); });
}

std::optional<AccessibleValue> Accessibility::value(const AccessibleRef &element)
{
    if (element.isNull())
        return std::nullopt;
    return ask(element.service, std::optional<AccessibleValue>(), [&](Question &q) { return askValue(q, element); });
}

QString Accessibility::text(const AccessibleRef &element)
{
    if (element.isNull())
        return {};
    return ask(element.service, QString(), [&](Question &q) { return askText(q, element); });
}

std::optional<QRect> Accessibility::extents(const AccessibleRef &element)
{
    if (element.isNull())
        return std::nullopt;
    return ask(element.service, std::optional<QRect>(), [&](Question &q) { return askExtents(q, element); });
}

AccessibleRef Accessibility::parent(const AccessibleRef &element)
{
    if (element.isNull())
        return {};
    return ask(element.service, AccessibleRef(), [&](Question &q) { return askParent(q, element); });
}

QList<AccessibleRef> Accessibility::children(const AccessibleRef &element)
{
    if (element.isNull())
        return {};
    return ask(element.service, QList<AccessibleRef>(), [&](Question &q) { return askChildren(q, element); });
}

int Accessibility::indexInParent(const AccessibleRef &element)
{
    if (element.isNull())
        return -1;
    return ask(element.service, -1, [&](Question &q) { return askIndexInParent(q, element); });
}

AccessibleRef Accessibility::windowOf(const AccessibleRef &element)
{
    AccessibleRef current = element;
    for (int depth = 0; !current.isNull() && depth < kDepthLimit; ++depth) {
        // Without an answer the role is Other, so the walk still tries the parent; if that yields
        // nothing either, the result is null.
        const AccessibleRole kind = role(current);
        if (kind == AccessibleRole::Window)
            return current;
        if (kind == AccessibleRole::Application)
            return {};
        current = parent(current);
    }
    return {};
}

QList<AccessibleRef> Accessibility::descendants(const AccessibleRef &element)
{
    // Each element's children go in a block, and the blocks of its children follow it in their
    // order: a walk that collects a node's children, then walks each child after the other.
    QList<AccessibleRef> result;
    // The start element counts as seen, so a loop back to it never puts it in the result.
    QSet<AccessibleRef> seen {element};
    // Work items: the element whose children are collected next; the stack keeps the order.
    QList<AccessibleRef> pending {element};
    while (!pending.isEmpty() && result.size() < kWalkLimit) {
        const AccessibleRef node = pending.takeLast();
        QList<AccessibleRef> block;
        for (const AccessibleRef &child : children(node)) {
            if (child.isNull() || seen.contains(child))
                continue; // a tree that loops is walked once
            seen.insert(child);
            block.append(child);
            // Counts the unfinished block too, so the result never exceeds kWalkLimit.
            if (result.size() + block.size() >= kWalkLimit)
                break;
        }
        result.append(block);
        // Pushed in reverse because takeLast() takes from the end. If A has children B and C, and
        // B has D, the result is B, C, D, then C's children.
        for (auto it = block.crbegin(); it != block.crend(); ++it)
            pending.append(*it);
    }
    if (result.size() >= kWalkLimit)
        qCInfo(lcQovaAccessibility, "Accessibility: a walk stopped at %d elements", kWalkLimit);
    return result;
}

} // namespace qova
