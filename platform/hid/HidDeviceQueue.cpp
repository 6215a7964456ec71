#include "HidDeviceQueue.h"

#include "HidLog.h"

#include <QCoreApplication>
#include <QPointer>

namespace qova::hid {

HidDeviceQueue::HidDeviceQueue(
    std::unique_ptr<HidReportStream> stream, HidDescriptor descriptor, QString node, QObject *parent)
    : QObject(parent)
    , m_stream(std::move(stream))
    , m_decoder(std::move(descriptor))
    , m_node(std::move(node))
{
    connect(m_stream.get(), &HidReportStream::dataRead, this, &HidDeviceQueue::onData);
    connect(m_stream.get(), &HidReportStream::gone, this, &HidDeviceQueue::onGone);
}

HidDeviceQueue::~HidDeviceQueue()
{
    // The stream may be in the middle of delivering to us: let it finish first.
    if (m_stream && QCoreApplication::instance()) {
        m_stream->disconnect(this);
        m_stream.release()->deleteLater();
    }
}

void HidDeviceQueue::onData(const QByteArray &bytes, bool packet)
{
    QList<QByteArray> reports;
    QString error;
    if (packet) {
        reports.append(bytes);
    } else {
        m_pending.append(bytes);
        reports = m_decoder.takeReports(m_pending, &error);
        if (!error.isEmpty())
            qCWarning(lcHid, "HidDeviceQueue %s: %s", qPrintable(m_node), qPrintable(error));
    }
    // A receiver may stop the queue while it handles a report.
    QPointer<HidDeviceQueue> alive(this);
    for (const QByteArray &report : reports) {
        error.clear();
        const QList<HidElementChange> changes = m_decoder.decode(report, &error);
        if (!error.isEmpty())
            qCWarning(lcHid, "HidDeviceQueue %s: %s", qPrintable(m_node), qPrintable(error));
        if (!changes.isEmpty())
            Q_EMIT elementsChanged(changes);
        if (!alive)
            return;
    }
}

void HidDeviceQueue::onGone(const QString &reason)
{
    qCWarning(lcHid, "HidDeviceQueue: device %s is gone: %s", qPrintable(m_node), qPrintable(reason));
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream.release()->deleteLater();
    }
    m_decoder.reset();
    Q_EMIT gone(reason);
}

} // namespace qova::hid
