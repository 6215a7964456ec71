#pragma once

#include <QGuiApplication>
#include <Qt>
#include <functional>

class QMimeData;
class QObject;

/// A view that drags objects out: the operation its drag stands for at the moment a drop target
/// asks (a list: copy while Ctrl is held, else move). Drop targets find it through the drag's
/// source view (QDropEvent::source()).
class QVEDragSource
{
public:
    virtual ~QVEDragSource();
    virtual Qt::DropActions dragOperation() const = 0;

    /// The source of a drag whose QDropEvent::source() is `source` (the view or its viewport);
    /// null for drags from other applications and views that are no source of ours.
    static QVEDragSource *of(const QObject *source);

    /// The one operation a drop from that source stands for: copy when the source answers copy
    /// alone, else move, else link; none for sources that are not ours.
    static Qt::DropAction operationOf(const QObject *source);
    /// Whether the data holds one of the formats.
    static bool carriesAnyOf(const QMimeData *data, const QStringList &types);

    using Modifiers = std::function<Qt::KeyboardModifiers()>;
    /// The keyboard's modifiers now (tests set their own; empty goes back to the keyboard's).
    static void setModifiersFunction(Modifiers modifiers);
    static Qt::KeyboardModifiers currentModifiers();
    /// Copy while Ctrl is held, else move: how the lists answer.
    static Qt::DropActions copyOrMove();
};
