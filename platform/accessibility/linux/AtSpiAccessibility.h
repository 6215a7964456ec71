#pragma once

#include "Accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <memory>

namespace qova {

class X11InputPoster;
class X11WindowTitles;

/// The desktop's accessibility bus (AT-SPI over D-Bus, found through the session bus's
/// org.a11y.Bus) and the X server: the backend of Accessibility. The bus is reached at the first
/// question and again after it was lost.
class AtSpiAccessibility : public Accessibility
{
public:
    AtSpiAccessibility();
    ~AtSpiAccessibility() override;

    std::optional<bool> isEnabled() override;
    bool setEnabled(bool on) override;
    std::unique_ptr<AccessibleEventWatch> watchEvents(const AccessibleApplication &application) override;
    std::unique_ptr<RawInputWatch> watchRawInput() override;
    Qt::KeyboardModifiers heldModifiers() override;
    std::optional<QPoint> pointerLocation() override;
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
    /// The accessibility bus; null when it cannot be reached.
    QDBusConnection *bus();
    /// A method call to an element; an invalid message when no reply of the reply kind came.
    QDBusMessage call(Question &question, const AccessibleRef &element, const QString &interface, const QString &method,
        const QVariantList &arguments = {});
    /// A property of an element's interface; an invalid variant when it cannot be read.
    QVariant property(Question &question, const AccessibleRef &element, const QString &interface, const QString &name);
    /// The applications' windows in the state set answered, for the front window and the point.
    QList<std::pair<AccessibleRef, AccessibleStates>> windowsOf(Question &question, const AccessibleRef &application);

    std::unique_ptr<QDBusConnection> m_bus;
    QString m_busName;
    std::unique_ptr<X11InputPoster> m_pointer;
    std::unique_ptr<X11WindowTitles> m_windows;
};

} // namespace qova
