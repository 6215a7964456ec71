#include "QVETableCommands.h"

#include "QVEWidgetRegistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

TableCommandTarget::~TableCommandTarget() = default;

namespace {

QVEWidgetRegistry<TableCommandTarget> &targets()
{
    static QVEWidgetRegistry<TableCommandTarget> registry;
    return registry;
}

} // namespace

void TableCommandTarget::attach(QAbstractItemView *table, TableCommandTarget *target)
{
    targets().insert(table, target);
}

void TableCommandTarget::detach(QAbstractItemView *table)
{
    targets().remove(table);
}

TableCommandTarget *TableCommandTarget::targetOf(const QWidget *widget)
{
    return targets().value(widget);
}

namespace {

bool isMenuWidget(const QWidget *widget)
{
    return qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QMenu *>(widget);
}

// The widget the commands act on: the focus, or, while the menu bar holds the keyboard (its
// menus opened and closed by keys), the widget that had the focus before it.
QWidget *commandFocus()
{
    static QPointer<QWidget> last;
    static const bool watching = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
            if (now && !isMenuWidget(now))
                last = now;
        });
        return true;
    }();
    Q_UNUSED(watching);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isMenuWidget(focus))
        return focus;
    return last && last->window() == focus->window() ? last.data() : nullptr;
}

} // namespace

TableCommandTarget *TableCommandTarget::focused(QAbstractItemView **table)
{
    QWidget *focus = commandFocus();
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
