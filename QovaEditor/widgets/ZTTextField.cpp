#include "ZTTextField.h"

#include <QMouseEvent>

ZTTextField::ZTTextField(QWidget *parent)
    : QLineEdit(parent)
{
}

void ZTTextField::mouseReleaseEvent(QMouseEvent *event)
{
    // The field's own handling of the click (cursor, drag selection) comes first; the whole text
    // is then selected.
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !text().isEmpty())
        selectAll();
}
