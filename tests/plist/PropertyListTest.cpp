// Property lists: fixtures round-trip exactly in both forms, values without a property-list
// form are refused, and damaged or hostile input gives an error, never a crash.
#include "PropertyList.h"
#include "PlistCompare.h"
#include "PropertyListReading.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QPoint>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sys/stat.h>

using qova::PropertyList;
using qova::test::sameValue;
using qova::test::TempDir;

namespace {

// The macro must expand to a string literal, since it is joined to "/" at compile time. An empty
// name gives the data directory itself, which the damaged-files test uses as a path that is not a
// regular file.
QString dataFile(const char *name)
{
    return QStringLiteral(QOVA_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Fixed to UTC so that expected values do not depend on the time zone of the machine running the
// tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// The expected content of both types.plist and types.bplist, so the two forms must read to
// identical values.
QVariantMap typesValue()
{
    // Integers are spelled as qint64 because sameValue compares types: a plain int would fail
    // against a correct reading. Only the value beyond INT64_MAX is a quint64. "real whole" is 3.0
    // and must not come back as an integer. The length 6 keeps the zero byte at the start of
    // "data".
    return {
        {"bool false", false},
        {"bool true", true},
        {"data", QByteArray("\x00\x01\x02\x03\xfe\xff", 6)},
        {"data empty", QByteArray()},
        {"date", utc(2024, 2, 29, 23, 59, 58)},
        {"date before 2001", utc(1970, 1, 1, 0, 0, 0)},
        {"int max", std::numeric_limits<qint64>::max()},
        {"int min", std::numeric_limits<qint64>::min()},
        {"int minus one", qint64(-1)},
        {"int zero", qint64(0)},
        {"int32 max", qint64(2147483647)},
        {"uint32 max", qint64(4294967295)},
        {"uint64 max", std::numeric_limits<quint64>::max()},
        {"real fraction", 0.1},
        {"real negative", -2.5},
        {"real tiny", 1e-300},
        {"real whole", 3.0},
        {"string", QStringLiteral("plain")},
        {"string empty", QString()},
        {"string escaped", QStringLiteral("<tag> & \"quotes\" 'apostrophes'")},
        {"string spaces", QStringLiteral("  two lines\n and a\ttab  ")},
    };
}

// Non-ASCII text stands in keys as well as values, because a reader may decode the two on
// different paths. The emoji 😀 lies outside the 16-bit range and takes two UTF-16 units in a
// QString.
QVariantMap unicodeValue()
{
    return {
        {QStringLiteral("clé"), QStringLiteral("Raccourci numéro un")},
        {"emoji", QStringLiteral("⌘⇧ Ausführen 😀")},
        {QStringLiteral("日本語"),
            QVariantList {QStringLiteral("キーボード"), QStringLiteral("Ελληνικά"), QStringLiteral("עברית")}},
    };
}

// The top level is a list, which the dictionary-only test also relies on to provoke a refusal.
QVariantList nestedValue()
{
    // The "list" entry holds 1, true, "1" and 1.0 side by side: four values that a loose
    // comparison could confuse and that differ here in type.
    const QVariantMap deep {
        {"empty array", QVariantList()},
        {"empty dict", QVariantMap()},
        {"list", QVariantList {qint64(1), true, QStringLiteral("1"), 1.0}},
    };
    return {QVariantList(), QVariantMap(), QVariantList {QVariantList {QVariantList {QVariantMap {{"deep", deep}}}}}};
}

// Expected content of Actions.plist, used for the round trip and again as the successful case of
// readDictionaryFile.
QVariantMap actionsValue()
{
    const QVariantMap action {
        {"actionID", qint64(7)},
        {"actionclass", QStringLiteral("TypeTextShortcut")},
        {"actiondata", QVariantMap {{"Action", qint64(2)}}},
        {"actioneditorrect", QStringLiteral("{{120, 340}, {480, 300}}")},
        {"actionname", QStringLiteral("Type the signature")},
        {"actionnotused", false},
    };
    return {{"actionsarray", QVariantList {action}}, {"nextID", qint64(8)}};
}

// Pairs a file in the test data directory with the value it must read to.
struct Fixture
{
    const char *file;
    // A plain function pointer, so the lambdas in the table must not capture anything. The value
    // is built when the test calls it, not during static initialisation.
    QVariant (*expected)();
};

// A file and its binary twin name the same builder, which is what makes the test demand equal
// readings from both forms.
const Fixture kFixtures[] = {
    {"types.plist",
        [] {
            return QVariant(typesValue());
        }},
    {"types.bplist",
        [] {
            return QVariant(typesValue());
        }},
    {"unicode.plist",
        [] {
            return QVariant(unicodeValue());
        }},
    {"unicode.bplist",
        [] {
            return QVariant(unicodeValue());
        }},
    {"nested.plist",
        [] {
            return QVariant(nestedValue());
        }},
    {"Actions.plist",
        [] {
            return QVariant(actionsValue());
        }},
};

} // namespace

// Each fixture is read, compared, then written in both formats, once to memory and once to a file.
// Comparing the rereadings with the expected value rather than with the first reading keeps an
// error in that reading from hiding itself.
TEST(PropertyListTest, FixturesReadAndRoundTripExactly)
{
    TempDir tmp;
    for (const Fixture &f : kFixtures) {
        SCOPED_TRACE(f.file);
        const QVariant expected = f.expected();
        QString error;
        const QVariant read = PropertyList::readFile(dataFile(f.file), &error);
        // Stops the test here because the later steps would otherwise try to write an invalid
        // value and bury the real error.
        ASSERT_TRUE(read.isValid()) << qPrintable(error);
        EXPECT_TRUE(sameValue(read, expected));

        for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            SCOPED_TRACE(format == PropertyList::Format::Xml ? "xml" : "binary");
            const QByteArray bytes = PropertyList::toData(read, format, &error);
            ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
            // The signature must be present exactly when binary was asked for, so a writer that
            // ignored the format argument would fail in one of the two rounds.
            EXPECT_EQ(bytes.startsWith("bplist00"), format == PropertyList::Format::Binary);
            EXPECT_TRUE(sameValue(PropertyList::fromData(bytes, &error), expected)) << qPrintable(error);

            // The name is the same for all six fixtures in both formats, so after the first write
            // the other eleven replace an existing file, often one in the other format.
            const QString path = tmp.path(QStringLiteral("copy.plist"));
            ASSERT_TRUE(PropertyList::writeFile(path, read, &error, format)) << qPrintable(error);
            EXPECT_TRUE(sameValue(PropertyList::readFile(path, &error), expected)) << qPrintable(error);
        }
    }
}

// What other readers see in the XML: signed numbers stay signed, booleans stay booleans.
TEST(PropertyListTest, XmlWriterKeepsTypesInTheText)
{
    // quint32 4294967295 would print as -1 if it passed through a signed 32-bit type, and
    // UINT64_MAX would do the same through a signed 64-bit one. The int and qint64 cases of -1
    // must give the same text.
    const struct
    {
        QVariant value;
        const char *xml;
    } cases[] = {
        {QVariant(qint64(-1)), "<integer>-1</integer>"},
        {QVariant(int(-1)), "<integer>-1</integer>"},
        {QVariant(quint32(4294967295u)), "<integer>4294967295</integer>"},
        {QVariant(std::numeric_limits<quint64>::max()), "<integer>18446744073709551615</integer>"},
        {QVariant(std::numeric_limits<qint64>::min()), "<integer>-9223372036854775808</integer>"},
        {QVariant(true), "<true/>"},
        {QVariant(false), "<false/>"},
        {QVariant(QStringLiteral("a<b&c")), "<string>a&lt;b&amp;c</string>"},
        {QVariant(utc(2024, 2, 29, 23, 59, 58)), "<date>2024-02-29T23:59:58Z</date>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        QString error;
        // The value is wrapped in a list and looked for as a substring, so the check does not
        // depend on the header or the indentation around it.
        const QByteArray xml = PropertyList::toData(QVariantList {c.value}, PropertyList::Format::Xml, &error);
        EXPECT_TRUE(xml.contains(c.xml)) << xml.constData();
    }
}

// The XML writer against libplist: what it writes, libplist and our reader both read back to the
// same values of the same types.
TEST(PropertyListTest, XmlWriterAgreesWithTheLibrary)
{
    // The table below feeds one XML text to two readers. Each row gives the value written and,
    // where writing changes the value or its type, the value expected back.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Tab, line feed, carriage return and U+007F are characters of XML 1.0; the other control
    // characters, U+FFFE and U+FFFF are not and are written as U+FFFD.
    QString controls;
    // Built in step with controls, one output character per input character, so the two strings
    // keep the same length and a dropped character shows up as well as a wrong one.
    QString controlsWritten;
    // Starts at 1 because a string holding NUL is refused outright, not replaced; the test of
    // refused values covers that.
    for (char16_t c = 1; c < 0x20; ++c) {
        controls.append(QChar(c));
        controlsWritten.append(c == '\t' || c == '\n' || c == '\r' ? QChar(c) : QChar(0xFFFD));
    }
    controls.append(QChar(0x7F));
    controlsWritten.append(QChar(0x7F));
    controls.append(QChar(0xFFFE));
    controls.append(QChar(0xFFFF));
    // One replacement character each for U+FFFE and U+FFFF, appended just above.
    controlsWritten.append(QString(2, QChar(0xFFFD)));
    QByteArray allBytes;
    // Every byte value once, so the base64 text is exercised with zero bytes and bytes above 0x7F.
    for (int b = 0; b < 256; ++b)
        allBytes.append(char(b));
    // The string counts as the first level and the loop adds kMaxDepth - 1 lists around it, which
    // makes exactly kMaxDepth levels, the deepest value that must still be accepted.
    QVariant deepest = QStringLiteral("bottom");
    for (int k = 1; k < PropertyList::kMaxDepth; ++k)
        deepest = QVariantList {deepest};
    // Noon at two hours east of UTC is 10:00 UTC, and the 999 ms must be dropped, not rounded up:
    // the expected date is 10:00:00.
    const QDateTime zoned(QDate(2024, 6, 1), QTime(12, 0, 0, 999), QTimeZone(2 * 3600));

    // Narrow integers are expected back as qint64. For unsigned input the border is INT64_MAX:
    // 9223372036854775807 fits and returns as qint64, while 9223372036854775808 stays quint64. A
    // float returns as the double nearest to it, so 0.1f is compared with double(0.1f), not with
    // 0.1. String lists and hashes come back as plain lists and maps.
    const struct
    {
        const char *name;
        QVariant written;
        QVariant expected; // when it differs from what was written
    } cases[] = {
        {"signed integers",
            QVariantList {qint64(0), qint64(-1), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                int(-5), short(-32768), qint8(-128), QVariant::fromValue(long(-7))},
            QVariantList {qint64(0), qint64(-1), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                qint64(-5), qint64(-32768), qint64(-128), qint64(-7)}},
        {"unsigned integers",
            QVariantList {uint(4294967295u), ushort(65535), uchar(255), quint64(9223372036854775807ull),
                quint64(9223372036854775808ull), std::numeric_limits<quint64>::max()},
            QVariantList {qint64(4294967295), qint64(65535), qint64(255), qint64(9223372036854775807),
                quint64(9223372036854775808ull), std::numeric_limits<quint64>::max()}},
        {"reals",
            QVariantList {0.1, -0.0, 0.0, 3.0, -2.5, 1e-300, 5e-324, 1e300, std::numeric_limits<double>::max(),
                -std::numeric_limits<double>::max(), 1.0 / 3, 123456789012345678.0}},
        {"reals that are not numbers", QVariantList {inf, -inf, std::numeric_limits<double>::quiet_NaN()}},
        {"single-precision real", QVariant(0.1f), QVariant(double(0.1f))},
        {"booleans", QVariantList {true, false}},
        {"dates",
            QVariantList {utc(2024, 2, 29, 23, 59, 58), utc(2001, 1, 1, 0, 0, 0), utc(1970, 1, 1, 0, 0, 0),
                utc(1932, 12, 13, 20, 45, 52), utc(2069, 1, 19, 3, 14, 7)}},
        {"dates with fractions of a second keep the second they lie in",
            QVariantList {utc(2031, 7, 14, 8, 30, 15, 250), utc(1999, 12, 31, 23, 59, 58, 999),
                utc(1970, 1, 1, 15, 54, 37, 194), utc(2000, 12, 31, 23, 59, 59, 500), zoned},
            QVariantList {utc(2031, 7, 14, 8, 30, 15), utc(1999, 12, 31, 23, 59, 58), utc(1970, 1, 1, 15, 54, 37),
                utc(2000, 12, 31, 23, 59, 59), utc(2024, 6, 1, 10, 0, 0)}},
        {"data", QVariantList {QByteArray(""), allBytes, QByteArray(5000, '\xA5'), QByteArray("a")}},
        {"strings",
            QVariantList {QStringLiteral(""), QStringLiteral("plain"),
                QStringLiteral("<tag attr=\"v\"> & 'x' ]]> &amp; &#65;"), QStringLiteral("  spaces\taround\n  "),
                QStringLiteral("a\r\nb\rc")}},
        {"control characters", controls, controlsWritten},
        {"non-ASCII text",
            QVariantList {QStringLiteral("clé Ausführen ⌘⇧ 日本語 עברית"), QStringLiteral("😀 𝄞 \U0010FFFF"),
                QString(QChar(0xFFFD))}},
        {"a lone surrogate becomes the replacement character", QString(QChar(0xD800)) + QStringLiteral("x"),
            QString(QChar(0xFFFD)) + QStringLiteral("x")},
        {"keys",
            QVariantMap {
                {QString(), 1}, {QStringLiteral("<&>"), 2}, {QStringLiteral("clé 😀"), 3}, {QStringLiteral("\x01 "), 4}},
            QVariantMap {{QString(), qint64(1)}, {QStringLiteral("<&>"), qint64(2)},
                {QStringLiteral("clé 😀"), qint64(3)}, {QString(QChar(0xFFFD)) + QLatin1Char(' '), qint64(4)}}},
        {"empty containers",
            QVariantList {QVariantList(), QVariantMap(), QVariantMap {{"a", QVariantList {QVariantList()}}}}},
        {"lists of strings and hashes", QVariantList {QStringList {"a", "b"}, QVariantHash {{"z", true}, {"a", false}}},
            QVariantList {
                QVariantList {QStringLiteral("a"), QStringLiteral("b")}, QVariantMap {{"a", false}, {"z", true}}}},
        {"a single value at the top", QStringLiteral("just text")},
        {"nesting to the limit", deepest},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid variant can mark "same as written" because it has no property-list form
        // itself and so could never be a real expectation.
        const QVariant expected = c.expected.isValid() ? c.expected : c.written;
        QString error;
        const QByteArray xml = PropertyList::toData(c.written, PropertyList::Format::Xml, &error);
        ASSERT_FALSE(xml.isEmpty()) << qPrintable(error);
        // The whole header is compared byte for byte, so any change to the declaration, the
        // document type or the line breaks between them shows here.
        EXPECT_TRUE(
            xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                           "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"));
        EXPECT_TRUE(xml.endsWith("</plist>\n"));
        // The library's reading comes first and our reader's next, from the same bytes. A fault
        // shared by our writer and our reader would cancel out in the second check but not in this
        // one.
        EXPECT_TRUE(sameValue(qova::plistdetail::readXmlWithLibrary(xml, &error), expected)) << qPrintable(error);
        EXPECT_TRUE(sameValue(PropertyList::fromData(xml, &error), expected)) << qPrintable(error);
        // Well-formed XML 1.0 for any XML parser.
        QXmlStreamReader reader(xml);
        // atEnd() also becomes true when the reader meets an error, so the loop ends on malformed
        // text and hasError() afterwards tells the two endings apart.
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
        // Raw control characters have no place in XML text, and no other XML parser would read a
        // carriage return back as one.
        for (const char c : xml)
            EXPECT_TRUE(uchar(c) >= 0x20 || c == '\n' || c == '\t') << "character " << int(c);
    }
}

// The type written is lost on purpose: only the number survives, and a number that fits in qint64
// is read as one, even if it was unsigned.
TEST(PropertyListTest, WrittenIntegerTypesReadBackAsQint64)
{
    // Each entry has a different C++ type, and 65535 would come back as -1 if ushort were widened
    // through a signed 16-bit type.
    const QVariantList written {int(-5), uint(7), qlonglong(-9), qulonglong(11), short(-3), ushort(65535)};
    const QVariantList expected {qint64(-5), qint64(7), qint64(-9), qint64(11), qint64(-3), qint64(65535)};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary})
        EXPECT_TRUE(sameValue(PropertyList::fromData(PropertyList::toData(written, format)), expected));
}

// The same two dates go through both formats, so the loss of the fraction is tied to XML alone.
TEST(PropertyListTest, DatesKeepSecondsInXmlAndMillisecondsInBinary)
{
    const QDateTime precise = utc(2031, 7, 14, 8, 30, 15, 250);
    // Counted from 2001 this is -31622401.75 seconds. Rounding toward zero would give -31622401,
    // which is 23:59:59; the second the date lies in is 23:59:58.
    const QDateTime early = utc(1999, 12, 31, 23, 59, 58, 250);
    const QVariantList value {precise, early};
    EXPECT_TRUE(sameValue(PropertyList::fromData(PropertyList::toData(value, PropertyList::Format::Binary)), value));
    EXPECT_TRUE(sameValue(PropertyList::fromData(PropertyList::toData(value, PropertyList::Format::Xml)),
        QVariantList {utc(2031, 7, 14, 8, 30, 15), utc(1999, 12, 31, 23, 59, 58)}));

    // A date in another zone is the same instant, read back in UTC.
    const QDateTime zoned(QDate(2024, 6, 1), QTime(12, 0), QTimeZone(2 * 3600));
    // The format is left at its default, because fromData is given only the bytes.
    const QVariant back = PropertyList::fromData(PropertyList::toData(zoned));
    EXPECT_EQ(back.toDateTime(), utc(2024, 6, 1, 10, 0, 0));
    // Needed besides the line above, since QDateTime equality compares instants and would accept
    // the same moment in another zone.
    EXPECT_EQ(back.toDateTime().timeSpec(), Qt::UTC);
}

namespace {

// A binary property list whose root is the date stored as those seconds since 2001.
QByteArray binaryDate(double seconds)
{
    // The double's bits are copied into an integer so that the shifts below can emit them high
    // byte first, whatever the byte order of the machine.
    quint64 bits;
    std::memcpy(&bits, &seconds, 8);
    // The layout that follows is 8 bytes of signature, 1 marker byte and 8 bytes of double, 17 in
    // all. The object therefore starts at 8 and the offset table at 17, the two numbers written
    // further down.
    QByteArray out("bplist00\x33");
    for (int k = 7; k >= 0; --k)
        out += char((bits >> (8 * k)) & 0xff);
    out += char(8); // offset table: the one object
    // Fields left at zero include the root index, so the root is object 0. The 8-byte numbers are
    // stored high byte first, which is why small values go into their last bytes, 15 and 31.
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = 1; // one object
    trailer[31] = char(17); // the offset table's place
    return out + trailer;
}

} // namespace

// A date is read to the nearest millisecond, and a date read and written unchanged is written
// back as it was read, however often: reading and writing round alike, before 2001 too.
TEST(PropertyListTest, BinaryDatesStayPutThroughRewrites)
{
    // 2001-01-01 00:00:00 UTC in milliseconds since 1970, the unit and origin of
    // toMSecsSinceEpoch().
    const qint64 epoch2001 = 978307200000;
    // For the first row, 978307200 - 978249922.8054 is 57277.1946 seconds, or 57277194.6 ms, which
    // rounds to 57277195. The row just short of a whole second gives -100999.9999 ms and must
    // round to -101000; cutting the fraction off would give -100999.
    const struct
    {
        const char *name;
        double seconds; // since 2001
        qint64 msSince1970;
    } cases[] = {
        {"1970-01-01 15:54:37.1946", -978249922.8054, 57277195},
        {"1970-01-01 15:54:37.195 as written", -978249922.805, 57277195},
        {"1999-12-31 23:59:58.250", -1.75, epoch2001 - 1750},
        {"a whole second before 2001", -101.0, epoch2001 - 101000},
        {"just short of a whole second", -100.9999999, epoch2001 - 101000},
        {"2001-01-01 00:00:01.805", 1.805, epoch2001 + 1805},
        {"2031-07-14 08:30:15.999", 961057815.999, epoch2001 + 961057815999},
        {"a millisecond", 100.001, epoch2001 + 100001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant read = PropertyList::fromData(binaryDate(c.seconds));
        ASSERT_EQ(read.typeId(), QMetaType::QDateTime);
        EXPECT_EQ(read.toDateTime().toMSecsSinceEpoch(), c.msSince1970);
        // The reference for the byte comparison is the first rewrite, not the input, because an
        // input such as -978249922.8054 is not a whole millisecond and is not expected back bit
        // for bit.
        const QByteArray written = PropertyList::toData(read, PropertyList::Format::Binary);
        QVariant again = read;
        // Each round starts from the previous result, so a rounding error of one millisecond per
        // pass would add up instead of staying hidden in a single round trip.
        for (int round = 0; round < 5; ++round) {
            again = PropertyList::fromData(PropertyList::toData(again, PropertyList::Format::Binary));
            EXPECT_EQ(again.toDateTime().toMSecsSinceEpoch(), c.msSince1970) << "rewrite " << round + 1;
        }
        EXPECT_EQ(PropertyList::toData(again, PropertyList::Format::Binary), written);
    }
}

// A refusal has to look the same from both entry points: toData returns no bytes, writeFile
// returns false, and each sets a message holding the reason.
TEST(PropertyListTest, ValuesWithoutAPropertyListFormAreRefused)
{
    // Lives on the stack for the whole test, so the pointer kept in the table stays valid while
    // the cases run.
    QObject object;
    QVariant tooDeep = QVariantList();
    // Starts from an empty list and wraps it kMaxDepth + 5 times, giving kMaxDepth + 6 levels,
    // clearly past the limit.
    for (int k = 0; k < PropertyList::kMaxDepth + 5; ++k)
        tooDeep = QVariantList {tooDeep};
    const struct
    {
        const char *name;
        QVariant value;
        // A part of the expected message, not all of it. For foreign types it is the type's name,
        // so the message must say which type was refused, even when the value sits inside a list
        // in a dictionary.
        const char *reason;
    } cases[] = {
        {"invalid", QVariant(), "no property-list form"},
        {"object pointer", QVariant::fromValue(&object), "QObject*"},
        {"point inside a dictionary", QVariantMap {{"a", QVariantList {1, QPoint(1, 2)}}}, "QPoint"},
        {"string with NUL", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), "NUL"},
        {"key with NUL", QVariantMap {{QString(QChar(0)), 1}}, "NUL"},
        {"invalid date", QDateTime(), "invalid date"},
        {"date out of range", utc(2200, 1, 1, 0, 0, 0), "out of range"},
        {"nesting too deep", tooDeep, "nesting deeper"},
    };
    TempDir tmp;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both writers must refuse for the same reason, so a value cannot slip through by choosing
        // the other format.
        for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            QString error;
            EXPECT_TRUE(PropertyList::toData(c.value, format, &error).isEmpty());
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        }
        const QString path = tmp.path(QStringLiteral("refused.plist"));
        QString error;
        EXPECT_FALSE(PropertyList::writeFile(path, c.value, &error));
        EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << qPrintable(error);
        // One path serves all the cases, so a file left by one refused write would also fail the
        // cases after it.
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(PropertyListTest, DamagedFilesGiveAnErrorNamingTheFile)
{
    // Only regular files are read, and a FIFO without a writer does not hold the reader up.
    TempDir tmp;
    const QString fifo = tmp.path(QStringLiteral("waiting.plist"));
    // Opening a FIFO for reading normally blocks until a writer opens it. No writer ever does
    // here, so a reader that opened it the plain way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An empty file name resolves to the data directory. /dev/zero never ends, so reading it to
    // the end would not finish; it has to be refused by its kind, not by its content.
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        {dataFile("not-a-plist.txt"), "not a property list"},
        {dataFile("truncated.plist"), "truncated"},
        {dataFile("truncated.bplist"), "binary property list"},
        {dataFile("bad-offsets.bplist"), "offset out of range"},
        {dataFile("empty.plist"), "empty file"},
        {dataFile("no-such-file.plist"), "cannot be read: No such file"},
        {dataFile(""), "cannot be read: not a regular file"},
        {fifo, "cannot be read: not a regular file"},
        {QStringLiteral("/dev/zero"), "cannot be read: not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        const QString &path = c.path;
        QString error;
        EXPECT_FALSE(PropertyList::readFile(path, &error).isValid());
        EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);

        // Starts as true so that the check below proves the call set it to false, not merely left
        // it alone.
        bool ok = true;
        QString dictError;
        EXPECT_TRUE(PropertyList::readDictionaryFile(path, &ok, &dictError).isEmpty());
        EXPECT_FALSE(ok);
        // The two functions must report the identical message for the same file, path prefix
        // included.
        EXPECT_EQ(dictError, error);
    }
}

TEST(PropertyListTest, ReadDictionaryFileRefusesAnotherTopLevel)
{
    TempDir tmp;
    // No fixture has a single value at its top level, so the test writes one.
    const QString stringTop = tmp.path(QStringLiteral("string.plist"));
    ASSERT_TRUE(PropertyList::writeFile(stringTop, QStringLiteral("just text")));
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        {dataFile("nested.plist"), "the top level is an array, not a dictionary"},
        {stringTop, "the top level is a single value, not a dictionary"},
    };
    for (const auto &c : cases) {
        bool ok = true;
        QString error;
        EXPECT_TRUE(PropertyList::readDictionaryFile(c.path, &ok, &error).isEmpty());
        EXPECT_FALSE(ok);
        // Compares the full message, unlike the substring checks elsewhere, so the wording for
        // arrays and for single values is fixed here.
        EXPECT_EQ(error, c.path + QStringLiteral(": ") + QLatin1String(c.reason));
    }
    // Starts as false this time, the opposite of the refusals above, so a call that never touched
    // it would fail.
    bool ok = false;
    EXPECT_TRUE(sameValue(PropertyList::readDictionaryFile(dataFile("Actions.plist"), &ok), actionsValue()));
    EXPECT_TRUE(ok);
}

namespace {

// The element always ends up inside an array, so what is read back is a list, and several elements
// in a row are allowed.
QByteArray xmlValue(const char *element)
{
    return QByteArray("<plist version=\"1.0\"><array>") + element + "</array></plist>";
}

// Arrays each holding the next, `levels` deep.
QByteArray ref2(int index);
QList<QByteArray> arrayChain(int levels)
{
    // For three levels this gives A1 00 01, A1 00 02 and A0: two arrays of one element, each
    // pointing at the next object, then an empty array. The references are two bytes wide because
    // an index can pass 255, so the result needs a refSize of 2 in binaryPlist.
    QList<QByteArray> chain;
    for (int k = 0; k < levels - 1; ++k)
        chain.append(QByteArray("\xA1") + ref2(k + 1));
    chain.append(QByteArray("\xA0"));
    return chain;
}

// A binary property list from raw objects: 2-byte offsets, references of refSize bytes.
QByteArray binaryPlist(const QList<QByteArray> &objects, int refSize = 1, quint64 root = 0)
{
    // Writes what it is given without checking it: bad references, lengths and markers go into the
    // file as they are, which is what the refusal cases need.
    QByteArray out("bplist00");
    QList<int> offsets;
    for (const QByteArray &o : objects) {
        // Offsets are stored in two bytes, so the objects together must stay below 64 KiB.
        offsets.append(int(out.size()));
        out += o;
    }
    // Taken before the table is appended, because the trailer must hold the place where the table
    // starts. For the single object 09, the object is at 8, the table at 9, and the whole file is
    // 43 bytes.
    const quint64 table = quint64(out.size());
    for (int off : offsets) {
        out += char(off >> 8);
        out += char(off & 0xff);
    }
    // Fills the eight bytes from the last to the first while shifting v down, so the high byte
    // ends up in front.
    auto be64 = [](quint64 v) {
        QByteArray b(8, '\0');
        for (int k = 7; k >= 0; --k, v >>= 8)
            b[k] = char(v & 0xff);
        return b;
    };
    // The trailer is 32 bytes: 6 of padding, 2 for the sizes and three 8-byte numbers in the order
    // count, root, table.
    out += QByteArray(6, '\0');
    out += char(2);
    out += char(refSize);
    out += be64(quint64(objects.size())) + be64(root) + be64(table);
    return out;
}

// High byte first: index 300 becomes 01 2C.
QByteArray ref2(int index)
{
    return QByteArray(1, char(index >> 8)) + char(index & 0xff);
}

} // namespace

// Inputs that libplist alone would crash on or explode with; each must be a plain error.
TEST(PropertyListTest, HostileInputIsRefused)
{
    // Balanced on purpose, so depth is the only thing wrong with it and the refusal cannot come
    // from a missing closing tag.
    QByteArray deepXml = "<plist version=\"1.0\">";
    for (int k = 0; k < 100000; ++k)
        deepXml += "<array>";
    for (int k = 0; k < 100000; ++k)
        deepXml += "</array>";
    deepXml += "</plist>";

    // Every array holds the next one twice: 2^60 nodes once expanded.
    QList<QByteArray> bomb;
    // The 61 objects take 181 bytes and nest 61 levels deep, far below the depth limit, so only a
    // limit on the expanded size can stop this input. Indexes up to 60 fit the default one-byte
    // references.
    for (int k = 0; k < 60; ++k)
        bomb.append(QByteArray("\xA2") + char(k + 1) + char(k + 1));
    bomb.append(QByteArray("\xA0"));

    QByteArray hugeDate("\x33");
    // Far more seconds than a qint64 can hold as milliseconds, so the range must be checked before
    // the double is converted.
    const double far = 1e30;
    quint64 bits;
    std::memcpy(&bits, &far, 8);
    for (int k = 7; k >= 0; --k)
        hugeDate += char((bits >> (8 * k)) & 0xff);

    QByteArray wrongRoot = binaryPlist({"\x09"});
    // Nine bytes from the end is the low byte of the root index, since the last eight hold the
    // table's place. The file has one object, so root 5 does not exist.
    wrongRoot[wrongRoot.size() - 9] = char(5);

    // Lengths are given explicitly where the bytes include a zero, which would otherwise end the
    // literal. The literal "\x5F\x10\x7F" is kept apart from "abc" because a, b and c are hex
    // digits and would be taken into the escape; it announces 127 characters where 3 follow. The
    // bad version case swaps the first 8 bytes of a readable file and leaves the rest alone.
    const struct
    {
        const char *name;
        QByteArray bytes;
        // Checking the reason matters as much as the refusal: an input refused for some other
        // fault would leave the intended check untested.
        const char *reason;
    } cases[] = {
        {"xml nested 100000 deep", deepXml, "nesting deeper than 512 levels"},
        {"xml cut inside a tag", "<plist version=\"1.0\"><array><str", "truncated"},
        {"xml NUL byte", QByteArray("<plist version=\"1.0\"><string>a\0b</string></plist>", 48), "NUL byte"},
        {"xml integer not a number", xmlValue("<integer>abc</integer>"), "bad integer"},
        {"xml integer below INT64_MIN", xmlValue("<integer>-9223372036854775809</integer>"), "bad integer"},
        {"xml integer above UINT64_MAX", xmlValue("<integer>18446744073709551616</integer>"), "bad integer"},
        {"xml integer with a leading zero", xmlValue("<integer>010</integer>"), "bad integer"},
        {"xml empty integer", xmlValue("<integer/>"), "bad integer"},
        {"xml real not a number", xmlValue("<real>1.5x</real>"), "bad real"},
        {"xml date not a date", xmlValue("<date>yesterday</date>"), "bad date"},
        {"xml date without a time", xmlValue("<date>2024-01-01</date>"), "bad date"},
        {"xml date of February 30", xmlValue("<date>2024-02-30T00:00:00Z</date>"), "bad date"},
        {"xml date past 32-bit seconds", xmlValue("<date>2069-01-19T03:14:08Z</date>"), "date out of range"},
        {"xml date far in the future", xmlValue("<date>4048-02-29T23:59:58Z</date>"), "date out of range"},
        {"xml data not base64", xmlValue("<data>!!!!</data>"), "bad base64"},
        {"binary chain 600 deep", binaryPlist(arrayChain(600), 2), "nesting deeper than 512 levels"},
        {"binary array holding itself", binaryPlist({QByteArray("\xA1\0", 2)}), "refers to itself"},
        {"binary shared-reference bomb", binaryPlist(bomb), "expands beyond"},
        {"binary reference past the objects", binaryPlist({"\xA1\x07"}), "reference out of range"},
        {"binary key that is not a string", binaryPlist({"\xD1\x01\x02", "\x10\x01", "\x09"}), "key is not a string"},
        {"binary string longer than the file",
            binaryPlist({"\x5F\x10\x7F"
                         "abc"}),
            "truncated object"},
        {"binary length of 2^64-1", binaryPlist({QByteArray("\x4F\x13") + QByteArray(8, '\xff')}), "truncated"},
        {"binary unknown object type", binaryPlist({"\x70"}), "unsupported object type"},
        {"binary null", binaryPlist({QByteArray(1, '\0')}), "unsupported object type"},
        {"binary date out of range", binaryPlist({hugeDate}), "date out of range"},
        {"binary root out of range", wrongRoot, "root object"},
        {"binary version 01", QByteArray("bplist01") + binaryPlist({"\x09"}).mid(8), "version"},
        {"binary header only", "bplist00", "truncated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(PropertyList::fromData(c.bytes, &error).isValid());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
    }

    // Edge values that are fine, and the same builder making sound files that read, so the
    // refusals above are for their reasons.
    EXPECT_TRUE(sameValue(PropertyList::fromData(xmlValue("<date>2069-01-19T03:14:07Z</date>")),
        QVariantList {utc(2069, 1, 19, 3, 14, 7)}));
    // The two dates are the ends of the accepted range, -2^31 and 2^31 - 1 seconds from 2001. One
    // second past the upper one is among the refusals above.
    EXPECT_TRUE(sameValue(PropertyList::fromData(xmlValue("<date>1932-12-13T20:45:52Z</date>")),
        QVariantList {utc(1932, 12, 13, 20, 45, 52)}));
    // Shows that the integer rule refuses a leading zero but accepts surrounding spaces, a plus
    // sign and hexadecimal: +0x10 is 16.
    EXPECT_TRUE(sameValue(PropertyList::fromData(xmlValue("<integer> +0x10 </integer><real>-Infinity</real>")),
        QVariantList {qint64(16), -std::numeric_limits<double>::infinity()}));
    EXPECT_TRUE(sameValue(PropertyList::fromData(binaryPlist({"\x09"})), true));
    // Object 1 is referenced twice and must appear twice, so sharing by itself is no reason to
    // refuse; only its expansion is limited.
    EXPECT_TRUE(sameValue(PropertyList::fromData(binaryPlist({"\xA2\x01\x01", "\x51x"})),
        QVariantList {QStringLiteral("x"), QStringLiteral("x")}));
    // The same builder at exactly kMaxDepth must pass, which together with the refused chain of
    // 600 brackets the limit.
    EXPECT_TRUE(PropertyList::fromData(binaryPlist(arrayChain(PropertyList::kMaxDepth), 2)).isValid());
}

// The counterpart of the refusal of too deep values: exactly kMaxDepth levels, counting the
// string, must survive writing and reading in both formats.
TEST(PropertyListTest, NestingUpToTheLimitIsKept)
{
    QVariant deepest = QStringLiteral("bottom");
    for (int k = 1; k < PropertyList::kMaxDepth; ++k)
        deepest = QVariantList {deepest};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        QString error;
        const QByteArray bytes = PropertyList::toData(deepest, format, &error);
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(error);
        EXPECT_TRUE(sameValue(PropertyList::fromData(bytes, &error), deepest)) << qPrintable(error);
    }
}

// The XML reader against libplist's reading of the same text: every file that was readable
// before reads to the same values, including the odd forms people and other tools write.
TEST(PropertyListTest, XmlReaderAgreesWithTheLibrary)
{
    // Collects fixtures, shipped defaults, odd hand-written texts and one large generated
    // document; the loop at the end puts all of them through both readers.
    QList<QByteArray> documents;
    for (const char *name : {"Actions.plist", "types.plist", "unicode.plist", "nested.plist"}) {
        QFile file(dataFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        documents.append(file.readAll());
    }
    // Reached relative to the test data directory, so moving either folder breaks this path.
    QDir defaults(QStringLiteral(QOVA_TEST_DATA_DIR "/../../../resources/defaults"));
    for (const QString &name : defaults.entryList({QStringLiteral("*.plist")})) {
        QFile file(defaults.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        documents.append(file.readAll());
    }
    // Four documents come from the fixtures, so at least six defaults must have been found.
    // Without this, a wrong folder would give an empty list and the loop above would pass over
    // nothing.
    ASSERT_GE(documents.size(), 10);
    // Each text must be readable by the library, or the ASSERT in the loop below fails; texts that
    // are to be refused belong in the next test.
    const char *const odd[] = {
        "<plist><string>a&amp;b&lt;&#65;&#x42;&#X43;&quot;&apos;&gt;</string></plist>",
        "<plist><string>x<![CDATA[<y>&amp;]]>z</string></plist>",
        "<plist><string>a<!-- c -->b</string></plist>",
        "<plist><string>a\r\n b\t</string></plist>",
        "<plist><string>caf\xc3\xa9 \xf0\x9f\x98\x80 &#x1F600; &#xD800; bad\xff</string></plist>",
        "<plist><array><string/><key>k</key><dict/><array/><true></true><false>x</false></array></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><key>b</key><string>1</string><key>a</key><string>2</string><key>b</key><true/></dict></plist>",
        "<plist><dict><key></key><true/><key> sp </key><!-- c --><integer>1</integer></dict ></plist>",
        "<dict><key>top</key><string>no plist element</string></dict>",
        "<plist><string>first</string><string>second</string></plist> trailing",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<!-- c --><plist version=\"1.0\"><true\n/></plist>",
        "<plist><array><integer> 12 </integer><integer>-0</integer><integer>0x1F</integer><integer>-0x10</integer>"
        "<integer>+7</integer><integer>9223372036854775807</integer><integer>-9223372036854775808</integer>"
        "<integer>9223372036854775808</integer><integer>18446744073709551615</integer></array></plist>",
        "<plist><array><real> 1.5 </real><real>0.1</real><real>1e3</real><real>-2.5E-3</real><real>.5</real>"
        "<real>5.</real><real>1e400</real><real>+inf</real><real>-Infinity</real><real>7</real></array></plist>",
        "<plist><array><date> 2020-01-02T03:04:05Z </date><date>2020-01-02T03:04:05.75Z</date>"
        "<date>2020-01-02T03:04:05</date><date>1932-12-13T20:45:52Z</date></array></plist>",
        "<plist><array><data>AAEC\n AwQ=</data><data></data><data>\n</data><data>/+8=</data></array></plist>",
        "<plist version=\"1.0\" ><string >a</string ></plist >",
    };
    for (const char *text : odd)
        documents.append(QByteArray(text));
    // A large document, with repeated and unique texts, references and every type.
    QVariantList many;
    // The number n runs from -2000 to 1999. k / 8.0 is exact in a double and is whole for every
    // eighth k, so a whole real such as 1.0 must still be read as a double.
    for (int k = 0; k < 4000; ++k)
        many.append(QVariantMap {{QStringLiteral("name"), QStringLiteral("Item & number %1").arg(k)},
            {QStringLiteral("kind"), QStringLiteral("same text")}, {QStringLiteral("n"), qint64(k) - 2000},
            {QStringLiteral("on"), k % 2 == 0}, {QStringLiteral("x"), k / 8.0},
            {QStringLiteral("bytes"), QByteArray::number(k)},
            {QStringLiteral("list"), QVariantList {QStringLiteral("a%1").arg(k), QVariantMap()}}});
    const QByteArray large = PropertyList::toData(many);
    // Guards the purpose of the document: if the writer's output shrank, the reader would no
    // longer be tried on a text above a mebibyte.
    ASSERT_GT(large.size(), 1024 * 1024);
    documents.append(large);
    EXPECT_TRUE(sameValue(PropertyList::fromData(large), many));
    QString cutError;
    // Thirty bytes are more than the closing plist tag and its line break, so the document is left
    // unfinished. Even with everything before it intact, a cut file must give an error, not a
    // partial value.
    EXPECT_FALSE(PropertyList::fromData(large.left(large.size() - 30), &cutError).isValid());
    EXPECT_TRUE(cutError.contains(QLatin1String("truncated"))) << qPrintable(cutError);

    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.left(200).constData());
        QString ours;
        QString library;
        const QVariant expected = qova::plistdetail::readXmlWithLibrary(document, &library);
        // Must be an ASSERT: two invalid variants would compare equal in sameValue, so a document
        // neither reader understood would count as agreement.
        ASSERT_TRUE(expected.isValid()) << qPrintable(library);
        const QVariant value = PropertyList::fromData(document, &ours);
        ASSERT_TRUE(value.isValid()) << qPrintable(ours);
        EXPECT_TRUE(sameValue(value, expected));
    }
}

// Text the reader refuses, each for its own reason; the library refuses (or misreads) each too.
TEST(PropertyListTest, XmlReaderRefusesBrokenText)
{
    // The number 1114112 is 0x110000, one past the last Unicode code point. The text &#49;2 would
    // decode to 12, yet a number may not contain markup at all, and the same holds for the comment
    // inside the real. Closing tags must match by name, and element names are case-sensitive.
    const struct
    {
        const char *text;
        const char *reason;
    } cases[] = {
        {"<plist><string>a&bogus;b</string></plist>", "unknown entity"},
        {"<plist><string>a&#0;b</string></plist>", "bad character reference"},
        {"<plist><string>&#1114112;</string></plist>", "bad character reference"},
        {"<plist><string>a &amp</string></plist>", "bad character reference"},
        {"<plist><string>&#x41</string></plist>", "bad character reference"},
        {"<plist><string><b>x</b></string></plist>", "markup inside the text"},
        {"<plist><string>a<?pi x?>b</string></plist>", "markup inside the text"},
        {"<plist><dict><string>x</string></dict></plist>", "where a dictionary key should be"},
        {"<plist><dict><key>a</key><key>b</key><string>c</string></dict></plist>", "key without a value"},
        {"<plist><dict><key>a</key> text <string>1</string></dict></plist>", "text between elements"},
        {"<plist><array>hello<string>1</string></array></plist>", "text between elements"},
        {"<plist><string>a</strin></plist>", "closed by </strin>"},
        {"<plist><array></dict></plist>", "closed by </dict>"},
        {"<plist><string>a</ string></plist>", "bad XML tag"},
        {"<plist><true/ ></plist>", "<true> closed by </plist>"},
        {"<plist><foo/></plist>", "unknown element <foo>"},
        {"<PLIST><string>a</string></PLIST>", "unknown element <PLIST>"},
        {"<plist></plist>", "empty property list"},
        {"<plist/>", "empty property list"},
        {"just text", "not a property list"},
        {"<!-- only a comment -->", "not a property list"},
        {"<plist><string>a", "truncated"},
        {"<plist><array><string>a</string>", "truncated"},
        {"<plist><dict><key>a</key><string>b</string>", "truncated"},
        {"<plist><string>a<!-- c", "truncated"},
        {"<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY x \"y\"> ]><plist><string>&x;</string></plist>",
            "unknown entity"},
        {"<plist><data>AA==AA==</data></plist>", "bad base64"},
        {"<plist><integer>&#49;2</integer></plist>", "bad integer (markup in its text)"},
        {"<plist><real>1<!-- c -->.5</real></plist>", "bad real (markup in its text)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(PropertyList::fromData(QByteArray(c.text), &error).isValid());
        // The reasons tell apart faults that lie close together, such as an unknown entity and a
        // malformed character reference, so a change in the order of the reader's checks can fail
        // here even though the text is still refused.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
    }
}
