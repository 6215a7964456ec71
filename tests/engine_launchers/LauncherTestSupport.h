#pragma once

#include "QVLaunchable.h"
#include "QVLauncherScheduler.h"

#include <QString>
#include <QStringList>

#include <ostream>

#include <functional>
#include <map>

// Time that moves only when a test says so: tasks run in order of their due time (then of
// scheduling), each at its own moment.
class VirtualScheduler : public QVLauncherScheduler
{
public:
    Handle schedule(int msec, std::function<void()> task) override
    {
        const Handle handle = m_next++;
        m_tasks.emplace(std::make_pair(m_now + std::max(0, msec), handle), std::move(task));
        return handle;
    }
    void cancel(Handle handle) override
    {
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->first.second == handle) {
                m_tasks.erase(it);
                return;
            }
        }
    }
    void advanceTo(qint64 msec)
    {
        while (!m_tasks.empty() && m_tasks.begin()->first.first <= msec) {
            auto node = m_tasks.extract(m_tasks.begin());
            m_now = node.key().first;
            node.mapped()();
        }
        m_now = std::max(m_now, msec);
    }
    qint64 now() const { return m_now; }
    int pending() const { return int(m_tasks.size()); }

private:
    qint64 m_now = 0;
    Handle m_next = 1;
    std::map<std::pair<qint64, Handle>, std::function<void()>> m_tasks;
};

// An object a launcher runs: records each run as "name@msec" in a shared log.
class RecordingObject : public QVLaunchable
{
public:
    RecordingObject(QString name, QStringList *log, const VirtualScheduler *clock, quint32 id = 1,
        LaunchableKind kind = LaunchableKind::Shortcut)
        : m_name(std::move(name))
        , m_log(log)
        , m_clock(clock)
        , m_id(id)
        , m_kind(kind)
    {
    }
    void runObject() override
    {
        m_log->append(QStringLiteral("%1@%2").arg(m_name).arg(m_clock ? m_clock->now() : 0));
        if (m_runsUntilStopped)
            m_running = !m_running;
    }
    quint32 IDValue() const override { return m_id; }
    QString nameValue() const override { return m_name; }
    bool isActive() const override { return m_active; }
    void setObjectActivated(bool activated) override { m_active = activated; }
    LaunchableKind launchableKind() const override { return m_kind; }
    bool isRunning() const override { return m_running; }
    void removeAuxObjects(const QList<QVAuxObject *> &) override { }

    bool m_active = true;
    // Like a shortcut whose run lasts: a run starts it, the next one stops it.
    bool m_runsUntilStopped = false;
    bool m_running = false;

private:
    QString m_name;
    QStringList *m_log;
    const VirtualScheduler *m_clock;
    quint32 m_id;
    LaunchableKind m_kind;
};

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
