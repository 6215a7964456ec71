#pragma once

#include <QStyledItemDelegate>

/// Draws a list's cell: its image (16 points) beside its text, or, in the columns that show an
/// image alone, the image centred in the cell.
class QVEListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    /// imageOnlyColumns: the columns whose image is centred and that show no text.
    QVEListDelegate(QList<int> imageOnlyColumns, QObject *parent = nullptr);

    /// Where an image of that size is drawn in a cell of an image-only column.
    static QRect centredImageRect(const QRect &cell, const QSize &image);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QList<int> m_imageOnly;
};
