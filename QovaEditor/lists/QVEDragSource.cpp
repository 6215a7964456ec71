/*
 * Works out which single operation a drag stands for, starting from the object that a drop event
 * names as its source. The lookup climbs to the nearest item view and asks for the command target
 * attached to it. Modifier keys are read through one replaceable function shared by the whole
 * process.
 */
#include "QVEDragSource.h"

#include <QVETableCommands.h>

#include <QAbstractItemView>
#include <QMimeData>
#include <QStringList>

QVEDragSource::~QVEDragSource() = default;

namespace {

// A function-local static is built at first use, so a caller that runs during static
// initialisation still finds it constructed.
QVEDragSource::Modifiers &modifiersFunction()
{
    static QVEDragSource::Modifiers function;
    return function;
}

} // namespace

QVEDragSource *QVEDragSource::of(const QObject *source)
{
    // The walk ends at the first item view, even when its target is no drag source and the cast
    // gives null.
    for (const QObject *object = source; object; object = object->parent()) {
        if (const auto *view = qobject_cast<const QAbstractItemView *>(object))
            return dynamic_cast<QVEDragSource *>(TableCommandTarget::targetOf(view));
    }
    return nullptr;
}

Qt::DropAction QVEDragSource::operationOf(const QObject *source)
{
    const QVEDragSource *dragSource = of(source);
    if (!dragSource)
        return Qt::IgnoreAction;
    const Qt::DropActions actions = dragSource->dragOperation();
    if (actions.testFlag(Qt::CopyAction) && !actions.testFlag(Qt::MoveAction))
        return Qt::CopyAction;
    if (actions.testFlag(Qt::MoveAction))
        return Qt::MoveAction;
    return actions.testFlag(Qt::LinkAction) ? Qt::LinkAction : Qt::IgnoreAction;
}

bool QVEDragSource::carriesAnyOf(const QMimeData *data, const QStringList &types)
{
    return data
        && std::any_of(types.cbegin(), types.cend(), [data](const QString &type) { return data->hasFormat(type); });
}

void QVEDragSource::setModifiersFunction(Modifiers modifiers)
{
    modifiersFunction() = std::move(modifiers);
}

Qt::KeyboardModifiers QVEDragSource::currentModifiers()
{
    // Calling an empty std::function would throw, so emptiness is tested first.
    if (modifiersFunction())
        return modifiersFunction()();
    return QGuiApplication::queryKeyboardModifiers();
}

Qt::DropActions QVEDragSource::copyOrMove()
{
    // Ctrl is the copy modifier of the desktop's drags; Alt-drags belong to the window manager.
    return currentModifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}
