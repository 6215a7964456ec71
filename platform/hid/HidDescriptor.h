#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace qova::hid {

/// Usage pages the engine and the editor tell apart.
namespace Page {
constexpr quint32 kGenericDesktop = 0x01;
constexpr quint32 kKeyboard = 0x07;
constexpr quint32 kButton = 0x09;
constexpr quint32 kFirstVendor = 0xFF00;
} // namespace Page

namespace Usage {
constexpr quint32 kKeyboard = 0x06;
constexpr quint32 kWheel = 0x38;
} // namespace Usage

/// One input element of a device: a control whose value reports carry.
///
/// The cookie numbers the device's input elements 1, 2, 3... in the order of the report
/// descriptor, each usage of an array field and each field of a variable item counting once,
/// so the engine and the editor find the same number for the same control on every run.
struct HidElement
{
    quint32 cookie = 0;
    quint32 usagePage = 0;
    quint32 usage = 0;
    qint32 minimum = 0;
    qint32 maximum = 0;
    bool isRelative = false;

    // Where the value lies in its report (after the report ID byte, when the device uses them).
    quint8 reportId = 0;
    quint32 bitOffset = 0;
    quint32 bitSize = 0;
    // An array element is one usage of an array item: its value is 1 while any of the item's
    // reportCount fields holds arrayIndex, else 0.
    bool isArray = false;
    qint64 arrayIndex = 0;
    quint32 reportCount = 1;
};

/// A parsed report descriptor: the input elements and what the reports look like.
class HidDescriptor
{
public:
    /// Parses a report descriptor. Refuses (null, with the reason) anything malformed:
    /// truncated items, unbalanced collections or push/pop, impossible sizes or ranges.
    static std::optional<HidDescriptor> parse(const QByteArray &bytes, QString *error = nullptr);

    const QList<HidElement> &elements() const { return m_elements; }
    const HidElement *elementWithCookie(quint32 cookie) const;
    /// The usage page and usage of the first application collection (0 when none).
    quint32 primaryUsagePage() const { return m_primaryUsagePage; }
    quint32 primaryUsage() const { return m_primaryUsage; }
    /// Whether input reports start with a report ID byte.
    bool usesReportIds() const { return m_usesReportIds; }
    /// The length in bytes of an input report with this ID (0 when there is none), the ID
    /// byte included.
    int inputReportLength(quint8 reportId) const;

private:
    QList<HidElement> m_elements;
    QHash<quint8, quint32> m_inputBits;
    quint32 m_primaryUsagePage = 0;
    quint32 m_primaryUsage = 0;
    bool m_usesReportIds = false;
};

/// A change of one element's value, as a report brought it.
struct HidElementChange
{
    quint32 cookie = 0;
    qint32 value = 0;
    friend bool operator==(const HidElementChange &, const HidElementChange &) = default;
};

/// Turns input reports into element changes, remembering the last value of each absolute
/// element. Relative elements (a wheel) report their movement whenever it is not 0.
class HidReportDecoder
{
public:
    explicit HidReportDecoder(HidDescriptor descriptor);

    const HidDescriptor &descriptor() const { return m_descriptor; }
    /// The changes one report brings, in element order. A report of an unknown ID or too
    /// short for its ID gives none (error says why).
    QList<HidElementChange> decode(const QByteArray &report, QString *error = nullptr);
    /// Splits a stream of whole reports into reports, by their lengths (a device node may give
    /// several at once). Bytes that do not make a whole report are left in buffer; an unknown
    /// report ID drops the rest of the buffer (error says why).
    QList<QByteArray> takeReports(QByteArray &buffer, QString *error = nullptr) const;
    /// Every absolute element back to its rest value (0), without changes.
    void reset();

private:
    HidDescriptor m_descriptor;
    QList<qint32> m_values;
};

} // namespace qova::hid
