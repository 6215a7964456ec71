/*
 * Checks and completes a typed time of day. Regular expressions judge its shape and
 * fieldsInRange() its numbers, for both validate(), which rates the text, and completed(), through
 * which fixup() adds missing fields.
 */
#include "TimeOfDayValidator.h"

#include <QRegularExpression>

namespace {

// Up to three fields of one or two digits; each must be in range as far as it is typed.
bool fieldsInRange(const QStringList &fields)
{
    static const int kLimits[] = {23, 59, 59};
    // Also keeps the index into kLimits within its three entries.
    if (fields.size() > 3)
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        // A field not typed yet, as after the colon in "12:", is no range error.
        if (fields[i].isEmpty())
            continue;
        if (fields[i].toInt() > kLimits[i])
            return false;
    }
    return true;
}

} // namespace

QValidator::State TimeOfDayValidator::validate(QString &input, int &) const
{
    static const QRegularExpression partial(QStringLiteral("^\\d{0,2}(:\\d{0,2}(:\\d{0,2})?)?$"));
    static const QRegularExpression whole(QStringLiteral("^\\d{1,2}:\\d{1,2}:\\d{1,2}$"));
    // "24" is refused at once, "2" is Intermediate and "9:5:0" is Acceptable.
    if (!partial.match(input).hasMatch() || !fieldsInRange(input.split(u':')))
        return Invalid;
    return whole.match(input).hasMatch() ? Acceptable : Intermediate;
}

QString TimeOfDayValidator::completed(const QString &input)
{
    static const QRegularExpression hours(QStringLiteral("^\\d{1,2}$"));
    static const QRegularExpression hoursMinutes(QStringLiteral("^\\d{1,2}:\\d{1,2}$"));
    static const QRegularExpression whole(QStringLiteral("^\\d{1,2}:\\d{1,2}:\\d{1,2}$"));
    const QString text = input.trimmed();
    if (!fieldsInRange(text.split(u':')))
        return {};
    if (whole.match(text).hasMatch())
        return text;
    if (hoursMinutes.match(text).hasMatch())
        return text + QStringLiteral(":00");
    if (hours.match(text).hasMatch())
        return text + QStringLiteral(":00:00");
    // Empty text and gaps such as "9:" or "9::5" end here.
    return {};
}

void TimeOfDayValidator::fixup(QString &input) const
{
    const QString done = completed(input);
    // An empty result leaves the user's text as typed.
    if (!done.isEmpty())
        input = done;
}
