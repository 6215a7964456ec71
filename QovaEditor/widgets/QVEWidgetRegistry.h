#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

/// What a widget is tied to (a table's command target, a window's key recorder), for as long as
/// both live: the widget is held by a guarded pointer, and so is the value when it is itself an
/// object. A widget or value deleted without being removed drops out instead of dangling.
template<typename Value>
class QVEWidgetRegistry
{
public:
    void insert(QWidget *widget, Value *value)
    {
        if (!widget)
            return;
        // Entries of deleted widgets go here (and at a look-up), so none piles up.
        m_entries.removeIf([](const auto &entry) { return !entry.value().live(); });
        auto *object = dynamic_cast<QObject *>(value);
        m_entries.insert(widget, {widget, value, object, object != nullptr});
    }

    void remove(const QWidget *widget) { m_entries.remove(widget); }

    /// The live value of the widget; null when none was registered or either side is gone.
    Value *value(const QWidget *widget)
    {
        const auto found = m_entries.constFind(widget);
        if (found == m_entries.cend())
            return nullptr;
        if (Value *live = found->live())
            return live;
        m_entries.erase(found);
        return nullptr;
    }

private:
    struct Entry
    {
        QPointer<const QWidget> widget;
        Value *value = nullptr;
        QPointer<QObject> valueObject;
        bool valueIsObject = false;

        Value *live() const { return widget && (!valueIsObject || valueObject) ? value : nullptr; }
    };
    QHash<const QWidget *, Entry> m_entries;
};
