// The report-descriptor parser and the report decoder on real descriptors: the elements and
// cookies each gives, the changes reports bring, and damaged descriptors refused with a reason.
#include "HidFixtures.h"

#include <HidDescriptor.h>
#include <HidDeviceList.h>

#include <gtest/gtest.h>

using namespace qova::hid;
using namespace qova::test;

namespace {

struct ElementCase
{
    const char *fixture;
    int elementCount;
    quint32 primaryPage, primaryUsage;
    bool reportIds;
    // A few elements checked in full: cookie, page, usage, minimum, maximum.
    std::vector<std::tuple<quint32, quint32, quint32, qint32, qint32>> checked;
};

class DescriptorElements : public ::testing::TestWithParam<ElementCase>
{
};

TEST_P(DescriptorElements, ParsesElementsAndCookies)
{
    const ElementCase &c = GetParam();
    QString error;
    const auto descriptor = HidDescriptor::parse(descriptorFixture(QLatin1String(c.fixture)), &error);
    ASSERT_TRUE(descriptor) << qPrintable(error);
    EXPECT_EQ(descriptor->elements().size(), c.elementCount);
    EXPECT_EQ(descriptor->primaryUsagePage(), c.primaryPage);
    EXPECT_EQ(descriptor->primaryUsage(), c.primaryUsage);
    EXPECT_EQ(descriptor->usesReportIds(), c.reportIds);
    for (const auto &[cookie, page, usage, min, max] : c.checked) {
        const HidElement *element = descriptor->elementWithCookie(cookie);
        ASSERT_NE(element, nullptr) << "cookie " << cookie;
        EXPECT_EQ(element->usagePage, page) << "cookie " << cookie;
        EXPECT_EQ(element->usage, usage) << "cookie " << cookie;
        EXPECT_EQ(element->minimum, min) << "cookie " << cookie;
        EXPECT_EQ(element->maximum, max) << "cookie " << cookie;
    }
    // The same descriptor gives the same cookies every time (the editor and the engine agree).
    const auto again = HidDescriptor::parse(descriptorFixture(QLatin1String(c.fixture)));
    ASSERT_TRUE(again);
    for (qsizetype i = 0; i < descriptor->elements().size(); ++i) {
        EXPECT_EQ(again->elements().at(i).cookie, descriptor->elements().at(i).cookie);
        EXPECT_EQ(again->elements().at(i).usage, descriptor->elements().at(i).usage);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DescriptorElements,
    ::testing::Values(
        // 8 modifiers, then key usages 1..0x65 of the array (usage 0 is an empty slot).
        ElementCase {"boot-keyboard", 8 + 0x65, 1, 6, false,
            {{1, 7, 0xE0, 0, 1}, {8, 7, 0xE7, 0, 1}, {9, 7, 0x01, 0, 0x65}, {12, 7, 0x04, 0, 0x65}}},
        // Three buttons, X, Y and the wheel (signed).
        ElementCase {"wheel-mouse", 6, 1, 2, false,
            {{1, 9, 1, 0, 1}, {3, 9, 3, 0, 1}, {4, 1, 0x30, -127, 127}, {6, 1, 0x38, -127, 127}}},
        ElementCase {"vendor-keypad", 0x65 + 4, 1, 7, true,
            {{4, 7, 4, 0, 0x65}, {102, 0xFF00, 1, 0, 1}, {105, 0xFF00, 4, 0, 1}}},
        // One byte's maximum written as FF 00 reads 255.
        ElementCase {"key-bank-1523", 4, 0xFF00, 1, false, {{1, 0xFF00, 1, 0, 255}, {4, 0xFF00, 1, 0, 255}}}),
    [](const auto &info) {
        QString name = QLatin1String(info.param.fixture);
        return name.remove('-').toStdString();
    });

TEST(DescriptorRefused, DamagedDescriptorsGiveAReason)
{
    const std::vector<std::pair<QByteArray, const char *>> cases = {
        {descriptorFixture("malformed-unclosed"), "not closed"},
        {{}, "empty"},
        {bytes({0x05, 0x01, 0x26, 0xFF}), "runs past the end"},
        {bytes({0xC0}), "without a collection"},
        {bytes({0xB4}), "pop"},
        {bytes({0xA4}), "push without a pop"},
        {bytes({0x75, 0x40}), "report size"},
        {bytes({0x85, 0x00}), "report ID 0"},
        {bytes({0x96, 0xFF, 0xFF}), "report count"},
        {bytes({0x19, 0x10, 0x29, 0x01, 0x81, 0x00}), "usage maximum below"},
        {bytes({0x19, 0x01, 0x81, 0x00}), "usage range without"},
        {bytes({0x0C}), "reserved"},
        {bytes({0xF0}), "unknown main item"},
        {bytes({0x75, 0x20, 0x95, 0xFF, 0x09, 0x01, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02}),
            "grows beyond"},
    };
    for (const auto &[descriptor, reason] : cases) {
        QString error;
        EXPECT_FALSE(HidDescriptor::parse(descriptor, &error)) << descriptor.toHex(' ').constData();
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << qPrintable(error) << " should say " << reason;
    }
}

// Descriptors that test the parser's limits: each "past" row is well formed apart from the one
// limit, so taking the limit out makes the parser accept it and the row fail.
QByteArray nestedCollections(int depth)
{
    QByteArray d = bytes({0x05, 0x01, 0x09, 0x02});
    for (int i = 0; i < depth; ++i)
        d += bytes({0xA1, 0x00});
    return d + QByteArray(depth, char(0xC0));
}

// items input items of reportCount one-bit variable fields each: one element per field.
QByteArray variableFields(int items, int reportCount)
{
    QByteArray d = bytes(
        {0x05, 0x09, 0x09, 0x01, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x96, reportCount & 0xFF, reportCount >> 8});
    for (int i = 0; i < items; ++i)
        d += bytes({0x09, 0x01, 0x81, 0x02});
    return d;
}

// A feature item (it makes no elements) whose usage range spans count usages of page 1.
QByteArray usageRange(quint32 count)
{
    const quint32 last = 0x10000 + count - 1;
    return bytes({0x05, 0x01, 0x19, 0x00, 0x2B, int(last & 0xFF), int((last >> 8) & 0xFF), int((last >> 16) & 0xFF),
        int(last >> 24), 0x75, 0x08, 0x95, 0x01, 0xB1, 0x00});
}

TEST(DescriptorLimits, AcceptedAtTheLimitRefusedPastIt)
{
    struct Case
    {
        const char *name;
        QByteArray descriptor;
        const char *refusal; // null: accepted
    };
    const std::vector<Case> cases = {
        {"64 nested collections", nestedCollections(64), nullptr},
        {"65 nested collections", nestedCollections(65), "nest too deep"},
        {"8192 elements", variableFields(2, 4096), nullptr},
        {"8193 elements", variableFields(2, 4096) + bytes({0x95, 0x01, 0x09, 0x01, 0x81, 0x02}), "more than 8192"},
        {"a range of 65536 usages", usageRange(0x10000), nullptr},
        {"a range of 65537 usages", usageRange(0x10001), "is too large"},
    };
    for (const Case &c : cases) {
        QString error;
        const auto parsed = HidDescriptor::parse(c.descriptor, &error);
        if (!c.refusal) {
            EXPECT_TRUE(parsed) << c.name << ": " << qPrintable(error);
            continue;
        }
        EXPECT_FALSE(parsed) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << c.name << ": " << qPrintable(error);
    }
    EXPECT_EQ(HidDescriptor::parse(variableFields(2, 4096))->elements().size(), 8192);
}

std::vector<HidElementChange> decoded(HidReportDecoder &decoder, const QByteArray &report)
{
    const QList<HidElementChange> changes = decoder.decode(report);
    return {changes.cbegin(), changes.cend()};
}

TEST(ReportDecoder, KeyboardModifiersAndKeysInOrder)
{
    HidReportDecoder decoder(*HidDescriptor::parse(descriptorFixture("boot-keyboard")));
    // Left Control and A pressed together, then B added, then everything released.
    EXPECT_EQ(
        decoded(decoder, bytes({0x01, 0, 0x04, 0, 0, 0, 0, 0})), (std::vector<HidElementChange> {{1, 1}, {12, 1}}));
    EXPECT_EQ(decoded(decoder, bytes({0x01, 0, 0x05, 0x04, 0, 0, 0, 0})), (std::vector<HidElementChange> {{13, 1}}));
    EXPECT_EQ(
        decoded(decoder, bytes({0, 0, 0, 0, 0, 0, 0, 0})), (std::vector<HidElementChange> {{1, 0}, {12, 0}, {13, 0}}));
    // Nothing new: no changes. A short report: none either.
    EXPECT_TRUE(decoded(decoder, bytes({0, 0, 0, 0, 0, 0, 0, 0})).empty());
    QString error;
    EXPECT_TRUE(decoder.decode(bytes({0x02, 0}), &error).isEmpty());
    EXPECT_TRUE(error.contains("expected")) << qPrintable(error);
}

TEST(ReportDecoder, WheelReportsEveryMovementAndButtonsTheirChanges)
{
    HidReportDecoder decoder(*HidDescriptor::parse(descriptorFixture("wheel-mouse")));
    EXPECT_EQ(
        decoded(decoder, bytes({0x01, 5, 0xFD, 1})), (std::vector<HidElementChange> {{1, 1}, {4, 5}, {5, -3}, {6, 1}}));
    EXPECT_EQ(decoded(decoder, bytes({0x01, 0, 0, 1})), (std::vector<HidElementChange> {{6, 1}}));
    EXPECT_EQ(decoded(decoder, bytes({0x00, 0, 0, 0xFF})), (std::vector<HidElementChange> {{1, 0}, {6, -1}}));
    EXPECT_TRUE(decoded(decoder, bytes({0x00, 0, 0, 0})).empty());
}

TEST(ReportDecoder, ReportIdsAndVendorButtons)
{
    HidReportDecoder decoder(*HidDescriptor::parse(descriptorFixture("vendor-keypad")));
    EXPECT_EQ(decoded(decoder, bytes({2, 0x05})), (std::vector<HidElementChange> {{102, 1}, {104, 1}}));
    EXPECT_EQ(decoded(decoder, bytes({1, 0x1E, 0})), (std::vector<HidElementChange> {{0x1E, 1}}));
    EXPECT_EQ(decoded(decoder, bytes({2, 0x04})), (std::vector<HidElementChange> {{102, 0}}));
    QString error;
    EXPECT_TRUE(decoder.decode(bytes({7, 1, 2}), &error).isEmpty());
    EXPECT_TRUE(error.contains("unknown")) << qPrintable(error);

    // Several reports back to back split by their lengths; a partial one waits for its rest.
    QByteArray stream = bytes({2, 0x01, 1, 0x1E, 0x1F, 2});
    const QList<QByteArray> reports = decoder.takeReports(stream);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.at(1), bytes({1, 0x1E, 0x1F}));
    EXPECT_EQ(stream, bytes({2}));
}

TEST(ReportDecoder, KeyBankBitMask)
{
    HidReportDecoder decoder(*HidDescriptor::parse(descriptorFixture("key-bank-1523")));
    EXPECT_EQ(decoded(decoder, bytes({0x10, 0, 0, 0})), (std::vector<HidElementChange> {{1, 0x10}}));
    EXPECT_EQ(decoded(decoder, bytes({0, 0, 0, 0})), (std::vector<HidElementChange> {{1, 0}}));
}

TEST(ElementKinds, ButtonsWheelsAndVendorElements)
{
    auto device = [](const char *fixture, int vendor, int product) {
        HidDevice d;
        d.info.vendorID = vendor;
        d.info.productID = product;
        d.elements = HidDescriptor::parse(descriptorFixture(QLatin1String(fixture)))->elements();
        return d;
    };
    const HidDevice mouse = device("wheel-mouse", 0x46d, 0xc077);
    EXPECT_EQ(mouse.buttonCount(), 3);
    EXPECT_EQ(mouse.wheelCount(), 1);
    auto kind = [](const HidDevice &d, quint32 cookie) {
        return HidDeviceList::typeOfElementForDevice(*d.elementWithCookie(cookie), d);
    };
    EXPECT_EQ(kind(mouse, 1), ElementKind::Button);
    EXPECT_EQ(kind(mouse, 6), ElementKind::Wheel);
    EXPECT_EQ(kind(mouse, 4), ElementKind::Unsupported); // X
    const HidDevice keypad = device("vendor-keypad", 0x1234, 1);
    EXPECT_EQ(kind(keypad, 102), ElementKind::Button); // vendor page, 0..1
    // A bit-mask byte counts only on the key banks of vendor 1523.
    EXPECT_EQ(kind(device("key-bank-1523", 1523, 777), 1), ElementKind::Button);
    EXPECT_EQ(kind(device("key-bank-1523", 1523, 775), 1), ElementKind::Unsupported);
    EXPECT_EQ(kind(device("key-bank-1523", 99, 777), 1), ElementKind::Unsupported);
}

} // namespace
