#pragma once

#include <Accessibility.h>

#include <QRect>
#include <QVariantMap>

#include <optional>

/// Reading the elements of the front window as items of an interface action: their kind, the
/// point and the title and value the engine needs, and what one look of the recording finds.
class InterfaceElements
{
public:
    /// 0 button, 1 single-line editable text field, 2 check box, 3 radio button, 4 slider; -1 any
    /// other element.
    static int typeForElement(qova::Accessibility &a11y, const qova::AccessibleRef &element);
    /// The item of the element ("Type", "Point", "Origin", "Title", "Value"), measured from the
    /// top-left corner of window; nullopt for an element that is not recorded: of another kind,
    /// disabled, inside a row of a list or table, a radio button that is off, a slider without
    /// a value.
    static std::optional<QVariantMap> dataForElement(
        qova::Accessibility &a11y, const qova::AccessibleRef &element, const qova::AccessibleRef &window);
    /// Where a slider's indicator stands, computed from its value, its range and its rectangle
    /// (the bus tells no indicator): along a horizontal slider from the left, along a vertical one
    /// from the bottom.
    static QPoint sliderIndicatorPoint(const QRect &extents, const qova::AccessibleValue &value, bool vertical);
    /// The rectangle of the frame drawn around an element: 2 px outside its own.
    static QRect frameForExtents(const QRect &extents) { return extents.adjusted(-2, -2, 2, 2); }

    /// What one look finds.
    struct Look
    {
        /// The element framed after the look (null: the frame is hidden).
        qova::AccessibleRef framed;
        std::optional<QRect> frame;
        /// The items to add, in order.
        QList<QVariantMap> added;
    };
    /// One look: with Ctrl+Shift+Alt held every supported element of the front window but its
    /// buttons; with Ctrl+Alt held on the element framed since the last look, that element;
    /// otherwise the element under the pointer becomes the framed one when it gives an item and
    /// lies in the front window.
    static Look look(qova::Accessibility &a11y, const qova::AccessibleRef &framed);
};
