#pragma once

#include "HidDescriptor.h"
#include "HidSystem.h"

#include <QObject>

#include <memory>
#include <vector>

namespace qova::hid {

/// A device whose elements are queued: the reports of all its nodes decoded into element
/// changes with the device's cookies, delivered on the thread that made the queue (the main
/// thread) in the order each node sent them.
class HidDeviceQueue : public QObject
{
    Q_OBJECT

public:
    /// One opened node of the device.
    struct Source
    {
        std::unique_ptr<HidReportStream> stream;
        HidDescriptor descriptor;
        /// Added to the node's own cookies.
        quint32 cookieOffset = 0;
        QString node;
    };

    explicit HidDeviceQueue(std::vector<Source> sources, QObject *parent = nullptr);
    ~HidDeviceQueue() override;

    bool isOpen() const { return m_open; }
    /// The nodes, for log lines.
    QString node() const;

Q_SIGNALS:
    /// The changes of one report, in order, with the device's cookies.
    void elementsChanged(const QList<qova::hid::HidElementChange> &changes);
    /// The device went away (one of its nodes did); every node is closed and nothing follows.
    void gone(const QString &reason);

private:
    struct Node;
    void onData(Node &node, const QByteArray &bytes, bool packet);
    void onGone(const QString &reason);
    void closeAll();

    std::vector<std::unique_ptr<Node>> m_nodes;
    bool m_open = false;
};

} // namespace qova::hid
