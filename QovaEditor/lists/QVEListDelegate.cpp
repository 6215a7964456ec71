/*
 * Paints the cells of a list view. paint() leaves an ordinary column to Qt's own drawing; for a
 * column named in the constructor it has the style draw an empty cell and puts the image on top.
 * Both paths take their options from initStyleOption(), which the base class also calls from its
 * own paint() and sizeHint().
 */
#include "QVEListDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

QVEListDelegate::QVEListDelegate(QList<int> imageOnlyColumns, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_imageOnly(std::move(imageOnlyColumns))
{
}

QRect QVEListDelegate::centredImageRect(const QRect &cell, const QSize &image)
{
    // A 16 x 16 image in a 50 x 20 cell at (0, 0) lands at (17, 2).
    return {cell.x() + (cell.width() - image.width()) / 2, cell.y() + (cell.height() - image.height()) / 2,
        image.width(), image.height()};
}

void QVEListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->decorationSize = QSize(16, 16);
    option->textElideMode = Qt::ElideRight;
    option->features &= ~QStyleOptionViewItem::WrapText;
}

void QVEListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_imageOnly.contains(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection, then the image alone.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    const QVariant decoration = index.data(Qt::DecorationRole);
    // The exact type test keeps values that merely convert to an icon out of this branch.
    if (decoration.canConvert<QIcon>() && decoration.typeId() == QMetaType::QIcon) {
        // A named image: drawn at the screen's scale, sharp.
        decoration.value<QIcon>().paint(painter, centredImageRect(option.rect, QSize(16, 16)));
        return;
    }
    const QImage image = decoration.value<QImage>();
    if (image.isNull())
        return;
    // boundedTo() takes the smaller of each side: 12 x 10 stays as it is, 32 x 16 is scaled to 16
    // x 8.
    const QImage scaled = image.size().boundedTo(QSize(16, 16)) == image.size()
        ? image
        : image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawImage(centredImageRect(option.rect, scaled.size()), scaled);
}

QSize QVEListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves at least 2 points above and below a 16-point image.
    size.setHeight(qMax(size.height(), 20));
    return size;
}
