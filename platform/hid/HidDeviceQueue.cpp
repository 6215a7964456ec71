/*
 * Merges the reports of a device's opened nodes into one signal of element changes. Each node has
 * its own stream and decoder; onData() cuts the bytes into reports where needed, decodes them and
 * shifts the cookies to the device's numbering. The first stream to end closes them all. Receivers
 * may stop or delete the queue from inside a signal, which shapes the order of steps in onData(),
 * onGone() and closeAll().
 */
#include "HidDeviceQueue.h"

#include "HidLog.h"

#include <QCoreApplication>
#include <QPointer>

namespace qova::hid {

struct HidDeviceQueue::Node
{
    Node(std::unique_ptr<HidReportStream> stream, HidDescriptor descriptor, quint32 cookieOffset, QString node)
        : stream(std::move(stream))
        , decoder(std::move(descriptor))
        , cookieOffset(cookieOffset)
        , node(std::move(node))
    {
    }

    std::unique_ptr<HidReportStream> stream;
    HidReportDecoder decoder;
    quint32 cookieOffset;
    QString node;
    // The unfinished tail of a byte stream, kept until the next read completes it; unused when
    // each read is one report.
    QByteArray pending;
};

HidDeviceQueue::HidDeviceQueue(std::vector<Source> sources, QObject *parent)
    : QObject(parent)
{
    for (Source &source : sources) {
        auto node = std::make_unique<Node>(
            std::move(source.stream), std::move(source.descriptor), source.cookieOffset, std::move(source.node));
        // The lambda keeps this pointer, so the nodes are held by unique_ptr: their addresses stay
        // put when m_nodes grows.
        Node *raw = node.get();
        connect(raw->stream.get(), &HidReportStream::dataRead, this,
            [this, raw](const QByteArray &bytes, bool packet) { onData(*raw, bytes, packet); });
        connect(raw->stream.get(), &HidReportStream::gone, this, &HidDeviceQueue::onGone);
        m_nodes.push_back(std::move(node));
    }
    m_open = !m_nodes.empty();
}

HidDeviceQueue::~HidDeviceQueue()
{
    closeAll();
}

QString HidDeviceQueue::node() const
{
    QStringList nodes;
    for (const auto &node : m_nodes)
        nodes.append(node->node);
    return nodes.join(QStringLiteral(", "));
}

void HidDeviceQueue::closeAll()
{
    // A stream may be in the middle of delivering to us: let it finish first.
    for (const auto &node : m_nodes) {
        if (!node->stream)
            continue;
        // Disconnected first, because a stream waiting for deleteLater() can still emit. The Node
        // itself stays, since onData() may be using it further up the stack.
        node->stream->disconnect(this);
        if (QCoreApplication::instance())
            node->stream.release()->deleteLater();
        else
            node->stream.reset();
    }
    m_open = false;
}

void HidDeviceQueue::onData(Node &node, const QByteArray &bytes, bool packet)
{
    QList<QByteArray> reports;
    QString error;
    if (packet) {
        reports.append(bytes);
    } else {
        node.pending.append(bytes);
        reports = node.decoder.takeReports(node.pending, &error);
        if (!error.isEmpty())
            qCWarning(lcHid, "HidDeviceQueue %s: %s", qPrintable(node.node), qPrintable(error));
    }
    // A receiver may stop the queue while it handles a report.
    QPointer<HidDeviceQueue> alive(this);
    for (const QByteArray &report : reports) {
        error.clear();
        QList<HidElementChange> changes = node.decoder.decode(report, &error);
        if (!error.isEmpty())
            qCWarning(lcHid, "HidDeviceQueue %s: %s", qPrintable(node.node), qPrintable(error));
        for (HidElementChange &change : changes)
            change.cookie += node.cookieOffset;
        if (!changes.isEmpty())
            Q_EMIT elementsChanged(changes);
        // alive is tested first: once the queue is deleted, m_open must not be read.
        if (!alive || !m_open)
            return;
    }
}

void HidDeviceQueue::onGone(const QString &reason)
{
    if (!m_open)
        return;
    qCWarning(lcHid, "HidDeviceQueue: device %s is gone: %s", qPrintable(node()), qPrintable(reason));
    closeAll();
    for (const auto &node : m_nodes)
        node->decoder.reset();
    // Comes last because a receiver may delete the queue.
    Q_EMIT gone(reason);
}

} // namespace qova::hid
