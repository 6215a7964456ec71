#include "PowerEvents.h"

#include "PowerLog.h"

#include <QMutexLocker>
#include <QTimer>

namespace qova {

namespace detail {

// One announced event the system waits for: counts its holds and lets the system go on once,
// when the last hold goes or when the wait is ended from outside (limit, wake, cancel).
class PowerWait
{
public:
    PowerWait(PowerEvent event, std::function<void()> letGo)
        : m_event(event)
        , m_letGo(std::move(letGo))
    {
    }

    PowerEvent event() const { return m_event; }

    bool addHold()
    {
        QMutexLocker locker(&m_lock);
        if (m_ended)
            return false;
        ++m_holds;
        return true;
    }

    void dropHold()
    {
        std::function<void()> letGo;
        {
            // Deciding "last hold" and marking the end under one lock, so that no hold can be
            // added between the two and then silently not count.
            QMutexLocker locker(&m_lock);
            if (m_ended || --m_holds > 0)
                return;
            m_ended = true;
            letGo = std::move(m_letGo);
        }
        qCDebug(lcPower, "PowerEvents: the %s work is done: letting the system go on", powerEventName(m_event));
        if (letGo)
            letGo();
    }

    // True when this call ended the wait.
    bool end()
    {
        std::function<void()> letGo;
        {
            QMutexLocker locker(&m_lock);
            if (m_ended)
                return false;
            m_ended = true;
            letGo = std::move(m_letGo);
        }
        if (letGo)
            letGo();
        return true;
    }

    bool isOpen() const
    {
        QMutexLocker locker(&m_lock);
        return !m_ended;
    }

private:
    const PowerEvent m_event;
    mutable QMutex m_lock;
    int m_holds = 0;
    bool m_ended = false;
    std::function<void()> m_letGo;
};

} // namespace detail

const char *powerEventName(PowerEvent event)
{
    return event == PowerEvent::Sleep ? "sleep" : "power-off";
}

PowerHold::PowerHold(std::shared_ptr<detail::PowerWait> wait)
    : m_wait(std::move(wait))
{
}

PowerHold &PowerHold::operator=(PowerHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_wait = std::move(other.m_wait);
    }
    return *this;
}

void PowerHold::release()
{
    if (auto wait = std::move(m_wait))
        wait->dropHold();
}

bool PowerHold::isActive() const
{
    return m_wait && m_wait->isOpen();
}

PowerEvents::PowerEvents(QObject *parent)
    : QObject(parent)
{
}

PowerEvents::~PowerEvents()
{
    endWait(PowerEvent::Sleep);
    endWait(PowerEvent::PowerOff);
}

std::shared_ptr<detail::PowerWait> PowerEvents::currentWait(PowerEvent event) const
{
    QMutexLocker locker(&m_lock);
    return m_waits[int(event)];
}

bool PowerEvents::isWaiting(PowerEvent event) const
{
    auto wait = currentWait(event);
    return wait && wait->isOpen();
}

PowerHold PowerEvents::hold(PowerEvent event)
{
    auto wait = currentWait(event);
    if (!wait || !wait->addHold()) {
        qCDebug(lcPower, "PowerEvents hold: the system is not waiting on a %s", powerEventName(event));
        return {};
    }
    return PowerHold(std::move(wait));
}

void PowerEvents::announce(
    PowerEvent event, std::function<void()> letGo, std::optional<std::chrono::milliseconds> limit)
{
    auto wait = std::make_shared<detail::PowerWait>(event, std::move(letGo));
    std::shared_ptr<detail::PowerWait> previous;
    {
        QMutexLocker locker(&m_lock);
        previous = std::exchange(m_waits[int(event)], wait);
    }
    // A second announcement supersedes the first: the system no longer waits for that one.
    if (previous)
        previous->end();
    if (event == PowerEvent::PowerOff)
        m_poweringOff = true;

    if (limit) {
        QTimer::singleShot(*limit, Qt::PreciseTimer, this, [wait, event, limit] {
            if (wait->end())
                qCInfo(lcPower,
                    "PowerEvents: the %s work still runs after the system's limit of %lld ms: letting "
                    "the system go on",
                    powerEventName(event), static_cast<long long>(limit->count()));
        });
    }

    // The delivery itself holds the event, so that receivers can take their holds while it
    // lasts and the system goes on right after it when none did.
    wait->addHold();
    PowerHold delivery(wait);
    qCDebug(lcPower, "PowerEvents: the system is about to %s", event == PowerEvent::Sleep ? "sleep" : "power off");
    if (event == PowerEvent::Sleep)
        Q_EMIT aboutToSleep();
    else
        Q_EMIT aboutToPowerOff();
}

void PowerEvents::reportWake()
{
    endWait(PowerEvent::Sleep);
    qCDebug(lcPower, "PowerEvents: the system woke");
    Q_EMIT didWake();
}

void PowerEvents::reportPowerOffCancelled()
{
    endWait(PowerEvent::PowerOff);
    m_poweringOff = false;
    qCInfo(lcPower, "PowerEvents: the power-off was cancelled");
    Q_EMIT powerOffCancelled();
}

void PowerEvents::endWait(PowerEvent event)
{
    if (auto wait = currentWait(event))
        wait->end();
}

} // namespace qova
