/*
 * Turns accessible elements of the front window into the item maps of an interface action and
 * decides what one look of a recording adds and frames. look reads the held keys and the pointer
 * and passes candidates to dataForElement, which rejects unsuitable ones through typeForElement
 * and isInRow before it builds an item. Nothing is remembered between looks: the caller hands back
 * the element framed by the previous one.
 */
#include "InterfaceElements.h"

#include <TextForms.h>

using namespace qova;

namespace {

// Contains both keys of kAddOne, so look has to test this combination first.
constexpr Qt::KeyboardModifiers kAddAll = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
constexpr Qt::KeyboardModifiers kAddOne = Qt::ControlModifier | Qt::AltModifier;

bool isRowPart(AccessibleRole role)
{
    return role == AccessibleRole::TableRow || role == AccessibleRole::TableCell || role == AccessibleRole::ListItem
        || role == AccessibleRole::TreeItem || role == AccessibleRole::ItemView;
}

// Inside a row of a list, table or tree: its widgets are the view's cells, not the window's
// controls.
bool isInRow(Accessibility &a11y, const AccessibleRef &element)
{
    // The climb starts at the parent, so the element's own role is not tested. It ends at the
    // window or application, and the depth limit stops a parent chain that never gets there; such
    // an element counts as outside a row.
    AccessibleRef current = a11y.parent(element);
    for (int depth = 0; !current.isNull() && depth < Accessibility::kDepthLimit; ++depth) {
        const AccessibleRole role = a11y.role(current);
        if (isRowPart(role))
            return true;
        if (role == AccessibleRole::Window || role == AccessibleRole::Application)
            return false;
        current = a11y.parent(current);
    }
    return false;
}

std::optional<QRect> frameOf(Accessibility &a11y, const AccessibleRef &element)
{
    const auto extents = a11y.extents(element);
    return extents ? std::optional(InterfaceElements::frameForExtents(*extents)) : std::nullopt;
}

} // namespace

int InterfaceElements::typeForElement(Accessibility &a11y, const AccessibleRef &element)
{
    switch (a11y.role(element)) {
    case AccessibleRole::PushButton:
        return 0;
    case AccessibleRole::Text: {
        const AccessibleStates states = a11y.states(element);
        // Read-only and multi-line texts are both refused, so a label or a text area is not taken
        // for a field.
        return states.has(AccessibleState::Editable) && !states.has(AccessibleState::MultiLine) ? 1 : -1;
    }
    case AccessibleRole::CheckBox:
        return 2;
    case AccessibleRole::RadioButton:
        return 3;
    case AccessibleRole::Slider:
        return 4;
    default:
        return -1;
    }
}

QPoint InterfaceElements::sliderIndicatorPoint(const QRect &extents, const AccessibleValue &value, bool vertical)
{
    const double range = value.maximum - value.minimum;
    // An empty or reversed range gives 0 instead of a division by zero, and a value outside its
    // range is held at the nearer end.
    const double fraction = range > 0 ? qBound(0.0, (value.current - value.minimum) / range, 1.0) : 0.0;
    const QPointF centre = QRectF(extents).center();
    // Screen y grows downwards, so the fraction is taken off the bottom edge: y 100, height 200
    // and fraction 0.25 give 300 - 50 = 250.
    if (vertical)
        return QPointF(centre.x(), extents.y() + extents.height() - fraction * extents.height()).toPoint();
    return QPointF(extents.x() + fraction * extents.width(), centre.y()).toPoint();
}

std::optional<QVariantMap> InterfaceElements::dataForElement(
    Accessibility &a11y, const AccessibleRef &element, const AccessibleRef &window)
{
    const int type = typeForElement(a11y, element);
    if (type < 0)
        return std::nullopt;
    const AccessibleStates states = a11y.states(element);
    if (!states.has(AccessibleState::Enabled))
        return std::nullopt;
    if (isInRow(a11y, element))
        return std::nullopt;
    if (window.isNull())
        return std::nullopt;
    const QPoint origin = a11y.extents(window).value_or(QRect()).topLeft();
    const QRect extents = a11y.extents(element).value_or(QRect());
    // Halves are kept by dividing as doubles. An element at x 110, 25 wide, in a window at x 100
    // gets the point x 110 + 12.5 - 100 = 22.5.
    const QPointF centre = QPointF(extents.topLeft()) + QPointF(extents.width() / 2.0, extents.height() / 2.0);
    QVariantMap item {{QStringLiteral("Type"), type},
        {QStringLiteral("Point"), stringFromPoint(centre - QPointF(origin))}, {QStringLiteral("Origin"), 0}};
    switch (type) {
    case 0:
        item.insert(QStringLiteral("Title"), a11y.name(element));
        item.insert(QStringLiteral("Value"), QString());
        break;
    case 1:
        item.insert(QStringLiteral("Title"), QString());
        item.insert(QStringLiteral("Value"), a11y.text(element));
        break;
    case 2:
        item.insert(QStringLiteral("Title"), a11y.name(element));
        // Indeterminate is tested first, so it wins if Checked is set as well. The states 0, 1 and
        // 2 lead to the label keys "ItemName20" to "ItemName22".
        item.insert(QStringLiteral("Value"),
            states.has(AccessibleState::Indeterminate) ? 2
                : states.has(AccessibleState::Checked) ? 1
                                                       : 0);
        break;
    case 3:
        // Only the selected button of a group says which one the action chooses.
        if (!states.has(AccessibleState::Checked))
            return std::nullopt;
        item.insert(QStringLiteral("Title"), a11y.name(element));
        item.insert(QStringLiteral("Value"), 1);
        break;
    case 4: {
        const auto value = a11y.value(element);
        if (!value)
            return std::nullopt;
        const QPoint indicator = sliderIndicatorPoint(extents, *value, states.has(AccessibleState::Vertical));
        item.insert(QStringLiteral("Title"), stringFromPoint(QPointF(indicator - origin)));
        // Stored as a percentage of the maximum: 20 of 50 gives 40. A maximum of 0 is stored as 0
        // to avoid the division.
        item.insert(QStringLiteral("Value"), value->maximum == 0 ? 0.0 : value->current / value->maximum * 100.0);
        break;
    }
    default:
        break;
    }
    return item;
}

InterfaceElements::Look InterfaceElements::look(Accessibility &a11y, const AccessibleRef &framed)
{
    Accessibility::Look bounded(a11y);
    Look result;
    const FrontApplication front = a11y.frontApplication();
    const AccessibleRef window = front.activeWindow;
    const Qt::KeyboardModifiers held = a11y.heldModifiers();
    if (!window.isNull() && (held & kAddAll) == kAddAll) {
        // Walking a large window may take longer than a plain look.
        Accessibility::Look walk(a11y, 4 * Accessibility::kLookBudgetMs);
        for (const AccessibleRef &element : a11y.descendants(window)) {
            // Buttons are left out of the walk, so they are added only one at a time through the
            // framed element.
            if (typeForElement(a11y, element) == 0)
                continue;
            if (const auto item = dataForElement(a11y, element, window))
                result.added.append(*item);
        }
        result.framed = framed;
        // The frame stays on the same element, but its rectangle is read again in case the element
        // has moved.
        if (!framed.isNull())
            result.frame = frameOf(a11y, framed);
        return result;
    }
    const auto pointer = a11y.pointerLocation();
    // The empty result has a null framed element, which hides the frame.
    if (front.application.isNull() || !pointer)
        return result;
    const AccessibleRef element = a11y.elementAtPoint(front.application, *pointer);
    if (element.isNull())
        return result;
    const auto item = dataForElement(a11y, element, window);
    // Adding one element takes two looks: the first frames it, and a later one with the keys held
    // adds it. Each further look with the keys still held returns the item again. The frame stays
    // even if the element no longer gives an item.
    if (element == framed) {
        if ((held & kAddOne) == kAddOne && item)
            result.added.append(*item);
        result.framed = framed;
        result.frame = frameOf(a11y, framed);
        return result;
    }
    // The hit test covers the whole application, while points are measured from the active window,
    // so an element of another window is refused and the frame is hidden.
    if (item && !window.isNull() && a11y.windowOf(element) == window) {
        result.framed = element;
        result.frame = frameOf(a11y, element);
    }
    return result;
}
