#pragma once

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace qova {

/// Text forms of rectangles, points and dates as the object files keep them.
///
/// Rectangles are "{{x, y}, {w, h}}" and points "{x, y}". Reading is lenient: the numbers
/// found in the text are taken in order, missing ones count as 0, and text without numbers
/// gives the zero rectangle or point. Writing gives exactly that form, with whole numbers
/// written as integers and others in their shortest decimal form.
QString stringFromRect(const QRectF &rect);
QRectF rectFromString(const QString &text);
QString stringFromPoint(const QPointF &point);
QPointF pointFromString(const QString &text);

/// Dates as "%d/%m/%Y,%H:%M:%S" ("31/12/2024,23:59:30") in local time. An invalid
/// QDateTime gives an empty string; text that is not such a date gives an invalid QDateTime.
QString stringFromDate(const QDateTime &date);
QDateTime dateFromString(const QString &text);

} // namespace qova
