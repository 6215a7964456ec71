#pragma once

#include "HidDescriptor.h"
#include "HidSystem.h"

#include <QObject>

#include <memory>

namespace qova::hid {

/// A device whose elements are queued: its reports decoded into element changes, delivered on
/// the thread that made the queue (the main thread) in the order the device sent them.
class HidDeviceQueue : public QObject
{
    Q_OBJECT

public:
    HidDeviceQueue(
        std::unique_ptr<HidReportStream> stream, HidDescriptor descriptor, QString node, QObject *parent = nullptr);
    ~HidDeviceQueue() override;

    const HidDescriptor &descriptor() const { return m_decoder.descriptor(); }
    bool isOpen() const { return m_stream != nullptr; }
    QString node() const { return m_node; }

Q_SIGNALS:
    /// The changes of one report, in order.
    void elementsChanged(const QList<qova::hid::HidElementChange> &changes);
    /// The device went away; the node is closed and nothing follows.
    void gone(const QString &reason);

private:
    void onData(const QByteArray &bytes, bool packet);
    void onGone(const QString &reason);

    std::unique_ptr<HidReportStream> m_stream;
    HidReportDecoder m_decoder;
    QString m_node;
    QByteArray m_pending;
};

} // namespace qova::hid
