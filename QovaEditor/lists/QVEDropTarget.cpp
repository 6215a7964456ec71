/*
 * Turns the drag events of a view into a place among its rows and one operation, which the
 * subclass first validates and then carries out. Enter and move events refresh the stored
 * operation, and a drop validates its own place again with the stored one before anything is
 * accepted.
 */
#include "QVEDropTarget.h"

#include "QVEDragSource.h"

#include <QAbstractItemView>
#include <QDropEvent>

QVEDropTarget::~QVEDropTarget() = default;

QVEDropPlace QVEDropTarget::dropPlace(const QAbstractItemView *view, const QPoint &at)
{
    QVEDropPlace place;
    place.index = view->indexAt(at);
    if (!place.index.isValid()) {
        place.row = view->model() ? view->model()->rowCount() : 0;
        return place;
    }
    const QRect rect = view->visualRect(place.index);
    // About a fifth of the height counts as edge, within 2 to 12 pixels: a 22-pixel row gives 4, a
    // 100-pixel row 12 instead of 18.
    const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
    place.row = place.index.row();
    // For a 22-pixel row at top 0, bottom() is 21: y = 18 leaves 3, less than 4, and points to the
    // next row, while y = 17 is still on this one.
    if (rect.bottom() - at.y() < margin)
        place.row += 1;
    place.onRow = at.y() - rect.top() >= margin && rect.bottom() - at.y() >= margin;
    return place;
}

bool QVEDropTarget::handleDragEvent(const QAbstractItemView *view, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QVEDropPlace place = dropPlace(view, drop->position().toPoint());
    if (type != QEvent::Drop)
        m_sourceOperation = QVEDragSource::operationOf(drop->source());
    const Qt::DropAction operation = validateDropAt(drop->mimeData(), place, m_sourceOperation);
    if (type == QEvent::Drop) {
        if (operation != Qt::IgnoreAction && acceptDropAt(drop->mimeData(), place, operation)) {
            drop->setDropAction(operation);
            drop->accept();
        } else {
            drop->ignore();
        }
    } else if (operation != Qt::IgnoreAction) {
        drop->setDropAction(operation);
        drop->accept();
    } else if (type == QEvent::DragEnter && QVEDragSource::carriesAnyOf(drop->mimeData(), acceptedTypes())) {
        // Refused here, but later moves over other rows decide again.
        drop->setDropAction(Qt::IgnoreAction);
        // Qt sends moves only to a widget that accepted the enter event.
        drop->accept();
    } else {
        drop->ignore();
    }
    return true;
}
