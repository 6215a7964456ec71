/*
 * Turns rectangles, points and dates into text and back. Both geometry readers take their numbers
 * from one lenient scanner that returns exactly the count asked for, so they index its result
 * unchecked; the writers share one number formatter. Dates are read strictly instead: a pattern
 * and then calendar and clock checks must pass, or the result is an invalid QDateTime.
 */
#include "TextForms.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace qova {

namespace {

// ASCII digits only: scanNumbers() subtracts '0' from the character, which would give wrong values
// for the digits of other scripts that QChar::isDigit() accepts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The numbers of the text in order, at most `wanted` of them. A number is an optional sign,
// digits with an optional fraction (or a fraction alone) and an optional exponent; anything
// else separates numbers.
std::vector<double> scanNumbers(const QString &text, size_t wanted)
{
    std::vector<double> numbers;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && numbers.size() < wanted) {
        qsizetype start = i;
        qsizetype j = i;
        const bool negative = text[j] == QLatin1Char('-');
        if (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))
            ++j;
        qsizetype digits = 0;
        double whole = 0;
        while (j < n && isDigit(text[j])) {
            whole = whole * 10 + (text[j].unicode() - '0');
            ++j;
            ++digits;
        }
        // Frames and points are nearly always whole numbers: up to 15 digits they are exact as
        // doubles, with no need for the full conversion below.
        const bool plainWhole = digits > 0 && digits <= 15
            && (j >= n || (text[j] != QLatin1Char('.') && text[j] != QLatin1Char('e') && text[j] != QLatin1Char('E')));
        if (plainWhole) {
            numbers.push_back(negative ? -whole : whole);
            i = j;
            continue;
        }
        if (j < n && text[j] == QLatin1Char('.')) {
            ++j;
            while (j < n && isDigit(text[j])) {
                ++j;
                ++digits;
            }
        }
        // No digits after the sign or point, so just one character is skipped and scanning resumes
        // right behind it: in "--5" the first minus is dropped and "-5" is read.
        if (digits == 0) {
            i = start + 1;
            continue;
        }
        // An exponent counts only if a digit follows: "2e3" is 2000, while "2em" gives 2 and
        // leaves "em" to be skipped as separators.
        if (j < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
            qsizetype k = j + 1;
            if (k < n && (text[k] == QLatin1Char('-') || text[k] == QLatin1Char('+')))
                ++k;
            if (k < n && isDigit(text[k])) {
                while (k < n && isDigit(text[k]))
                    ++k;
                j = k;
            }
        }
        bool ok = false;
        const double v = QLocale::c().toDouble(QStringView(text).mid(start, j - start), &ok);
        // A number out of range is stored as 0 rather than left out, so that the ones after it
        // keep their positions.
        numbers.push_back(ok && std::isfinite(v) ? v : 0.0);
        i = j;
    }
    // "{5, 6" read as a rectangle gives 5, 6, 0, 0; callers rely on the full length.
    numbers.resize(wanted, 0.0);
    return numbers;
}

QString numberText(double v)
{
    if (v == 0)
        return QStringLiteral("0"); // also for -0
    // Below 2^53 the cast to qint64 is exact and in range, so 12.0 becomes "12"; larger values and
    // fractions take the shortest form that reads back the same.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

const QString kDateFormat = QStringLiteral("dd/MM/yyyy,HH:mm:ss");

} // namespace

QString stringFromRect(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(numberText(rect.x()), numberText(rect.y()), numberText(rect.width()), numberText(rect.height()));
}

QRectF rectFromString(const QString &text)
{
    const std::vector<double> v = scanNumbers(text, 4);
    return QRectF(v[0], v[1], v[2], v[3]);
}

QString stringFromPoint(const QPointF &point)
{
    return QStringLiteral("{%1, %2}").arg(numberText(point.x()), numberText(point.y()));
}

QPointF pointFromString(const QString &text)
{
    const std::vector<double> v = scanNumbers(text, 2);
    return QPointF(v[0], v[1]);
}

QString stringFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    return date.toLocalTime().toString(kDateFormat);
}

QDateTime dateFromString(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}),(\\d{1,2}):(\\d{1,2}):(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern lets "31/02/2024,10:00:00" through; QDate rejects such a day here.
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, Qt::LocalTime);
}

} // namespace qova
