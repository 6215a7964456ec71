#include "QVETableCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QPointer>

TableCommandTarget::~TableCommandTarget() = default;

namespace {

QHash<const QWidget *, TableCommandTarget *> &targets()
{
    static QHash<const QWidget *, TableCommandTarget *> map;
    return map;
}

} // namespace

void TableCommandTarget::attach(QAbstractItemView *table, TableCommandTarget *target)
{
    if (!table)
        return;
    targets().insert(table, target);
    QObject::connect(table, &QObject::destroyed, [table] { targets().remove(table); });
}

void TableCommandTarget::detach(QAbstractItemView *table)
{
    targets().remove(table);
}

TableCommandTarget *TableCommandTarget::targetOf(const QWidget *widget)
{
    return targets().value(widget, nullptr);
}

TableCommandTarget *TableCommandTarget::focused(QAbstractItemView **table)
{
    QWidget *focus = QApplication::focusWidget();
    // The table itself, or its viewport, has the focus.
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            if (TableCommandTarget *target = targetOf(view)) {
                if (table)
                    *table = view;
                return target;
            }
            break;
        }
    }
    if (table)
        *table = nullptr;
    return nullptr;
}
