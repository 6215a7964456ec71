#pragma once

#include "Accessibility.h"

#include <QHash>
#include <QPointer>

#include <functional>

namespace qova {

/// A desktop made of scripted applications and elements, for tests: the trees, the front
/// application, the switch, the pointer and the modifiers are what the test sets; events and raw
/// input are sent by the test. An application can be made to stall: each question to it then
/// takes its whole time and gets no answer.
class FakeAccessibility : public Accessibility
{
public:
    struct Element
    {
        AccessibleRole role = AccessibleRole::Other;
        QString name;
        AccessibleStates states;
        std::optional<AccessibleValue> value;
        QString text;
        std::optional<QRect> extents;
        AccessibleRef parent;
        QList<AccessibleRef> children;
    };

    AccessibleRef addApplication(const QString &service, const QString &name, qint64 pid);
    /// Adds an element as the last child of parent.
    AccessibleRef add(const AccessibleRef &parent, Element element);
    Element &element(const AccessibleRef &ref) { return m_elements[ref]; }
    void setFront(qint64 pid, const AccessibleRef &application, const AccessibleRef &activeWindow);
    void setStalled(const QString &service, bool stalled);
    /// How many questions were put to the application's elements (stalled or not).
    int questionsTo(const QString &service) const { return m_questions.value(service); }
    /// The application leaves the bus: its elements are gone and its watches say so.
    void quitApplication(const QString &service);

    std::optional<bool> enabled = true;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    std::optional<QPoint> pointer;
    QList<qint64> activated;

    /// Sends to the live watches of the event's application.
    void sendEvent(const AccessibleEvent &event);
    /// late: held back until a watch catches up, as raw input overtaken by an application's
    /// event about it.
    void sendKey(int key, bool pressed, bool late = false);
    void sendButton(int button, bool pressed, bool late = false);
    int liveEventWatches() const;

    std::optional<bool> isEnabled() override { return enabled; }
    bool setEnabled(bool on) override;
    std::unique_ptr<AccessibleEventWatch> watchEvents(const AccessibleApplication &application) override;
    std::unique_ptr<RawInputWatch> watchRawInput() override;
    Qt::KeyboardModifiers heldModifiers() override { return modifiers; }
    std::optional<QPoint> pointerLocation() override { return pointer; }
    bool activateApplication(qint64 pid) override;

protected:
    QList<AccessibleApplication> askApplications(Question &question) override;
    FrontApplication askFrontApplication(Question &question) override;
    AccessibleRef askWindowAtPoint(Question &question, const AccessibleRef &application, const QPoint &screen) override;
    AccessibleRef askChildAtPoint(Question &question, const AccessibleRef &element, const QPoint &screen) override;
    std::optional<AccessibleRole> askRole(Question &question, const AccessibleRef &element) override;
    std::optional<QString> askName(Question &question, const AccessibleRef &element) override;
    std::optional<AccessibleStates> askStates(Question &question, const AccessibleRef &element) override;
    std::optional<AccessibleValue> askValue(Question &question, const AccessibleRef &element) override;
    std::optional<QString> askText(Question &question, const AccessibleRef &element) override;
    std::optional<QRect> askExtents(Question &question, const AccessibleRef &element) override;
    AccessibleRef askParent(Question &question, const AccessibleRef &element) override;
    std::optional<QList<AccessibleRef>> askChildren(Question &question, const AccessibleRef &element) override;
    std::optional<int> askIndexInParent(Question &question, const AccessibleRef &element) override;

private:
    /// The element when the question gets an answer: counted, and a stalled application's takes
    /// the question's whole time.
    const Element *answer(Question &question, const AccessibleRef &ref);

    QHash<AccessibleRef, Element> m_elements;
    QList<AccessibleApplication> m_applications;
    FrontApplication m_front;
    QSet<QString> m_stalled;
    QHash<QString, int> m_questions;
    int m_nextPath = 0;
    QList<std::pair<QString, QPointer<AccessibleEventWatch>>> m_watches;
    QList<QPointer<RawInputWatch>> m_inputs;
    QList<std::function<void()>> m_lateInput;
};

} // namespace qova
