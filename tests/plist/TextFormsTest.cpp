// Rectangles, points and dates in the text forms the object files keep.
#include "TextForms.h"
#include "support/TempDir.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>

using namespace qova;

// Numbers are taken in the order they appear and the text between them is skipped; missing ones
// count as 0 and a fifth is ignored. In "{{1e, 2.}, {-, 7}}" the lone "-" yields no number, so 7
// moves up to be the width and the height stays 0.
TEST(TextFormsTest, RectanglesAndPointsAreReadLeniently)
{
    const struct
    {
        const char *text;
        QRectF rect;
    } cases[] = {
        {"{{120, 340}, {480, 300}}", QRectF(120, 340, 480, 300)},
        {"{{-10.5,2e2},{3.25,.5}}", QRectF(-10.5, 200, 3.25, 0.5)},
        {"  {{ 1 , 2 } , { 3 , 4 }}  ", QRectF(1, 2, 3, 4)},
        {"{{1, 2}}", QRectF(1, 2, 0, 0)},
        {"x=1 y=-2 w=+3 h=4 and 5", QRectF(1, -2, 3, 4)},
        {"{{1e, 2.}, {-, 7}}", QRectF(1, 2, 7, 0)},
        {"{{1234567890123456789, -0}, {007, 999999999999999}}", QRectF(1234567890123456789.0, 0, 7, 999999999999999.0)},
        {"garbage", QRectF()},
        {"", QRectF()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rectFromString(QString::fromLatin1(c.text)), c.rect);
        // A point is the first two numbers of the text, so the full rectangle forms serve here
        // too.
        EXPECT_EQ(pointFromString(QString::fromLatin1(c.text)), c.rect.topLeft());
    }
}

TEST(TextFormsTest, RectanglesAndPointsAreWrittenInTheExactForm)
{
    // A negative zero loses its sign, and 1e6 is written out in full while 1e-7 keeps its
    // exponent.
    const struct
    {
        QRectF rect;
        const char *text;
    } cases[] = {
        {QRectF(), "{{0, 0}, {0, 0}}"},
        {QRectF(120, 340, 480, 300), "{{120, 340}, {480, 300}}"},
        {QRectF(-0.0, -7, 1e6, 2.5), "{{0, -7}, {1000000, 2.5}}"},
        {QRectF(0.1, 1.0 / 3, 1e-7, 123456.789), "{{0.1, 0.3333333333333333}, {1e-07, 123456.789}}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringFromRect(c.rect), QLatin1String(c.text));
        EXPECT_EQ(rectFromString(stringFromRect(c.rect)), c.rect);
        EXPECT_EQ(pointFromString(stringFromPoint(c.rect.topLeft())), c.rect.topLeft());
    }
    EXPECT_EQ(stringFromPoint(QPointF(3, -4.5)), QStringLiteral("{3, -4.5}"));
}

TEST(TextFormsTest, DatesAreReadAndWrittenInLocalTime)
{
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    EXPECT_EQ(stringFromDate(local), QStringLiteral("05/03/2024,14:07:09"));
    EXPECT_EQ(dateFromString(QStringLiteral("05/03/2024,14:07:09")), local);
    EXPECT_EQ(dateFromString(QStringLiteral("5/3/2024,14:7:9")), local);
    EXPECT_EQ(dateFromString(QStringLiteral("05/03/2024,14:07:09")).timeSpec(), Qt::LocalTime);
    EXPECT_EQ(stringFromDate(QDateTime()), QString());

    // Unlike rectangles, dates are read strictly: a field out of range, a missing comma, a
    // two-digit year or trailing text makes the whole date invalid. 2023 is not a leap year, so it
    // has no 29 February.
    const char *bad[]
        = {"", "garbage", "32/01/2024,00:00:00", "29/02/2023,10:00:00", "01/13/2024,10:00:00", "01/01/2024,24:00:00",
            "01/01/2024,10:60:00", "01/01/2024 10:00:00", "01/01/24,10:00:00", "01/01/2024,10:00:00 extra"};
    for (const char *text : bad)
        EXPECT_FALSE(dateFromString(QString::fromLatin1(text)).isValid()) << text;
}

TEST(TextFormsTest, DatesInAnotherZoneAreWrittenInLocalTime)
{
    qova::test::ScopedEnv tz("TZ", "UTC-3"); // POSIX sign: three hours east of UTC
    // The C library picks up the new TZ here, so this must run before the conversions below.
    tzset();
    const QDateTime utc(QDate(2024, 12, 31), QTime(22, 30, 0), QTimeZone::utc());
    // 22:30 plus three hours is 01:30 of the next day, which also carries the month and year over.
    EXPECT_EQ(stringFromDate(utc), QStringLiteral("01/01/2025,01:30:00"));
    EXPECT_EQ(dateFromString(QStringLiteral("01/01/2025,01:30:00")).toUTC(), utc);
}
