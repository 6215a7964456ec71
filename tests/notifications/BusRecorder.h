#pragma once
// Collects the bus messages a raw QDBusConnection::connect delivers (it needs a real slot).
#include <QDBusMessage>
#include <QList>
#include <QObject>

namespace qova::test {

class BusRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> messages;

public Q_SLOTS:
    void record(const QDBusMessage &message) { messages << message; }
};

} // namespace qova::test
