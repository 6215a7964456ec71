#pragma once

#include "QVActionExport.h"
#include "QVPaletteGeometry.h"

#include <QAbstractButton>
#include <QImage>

/// A button of a palette: the item's image and name drawn as the palette's style places them
/// (QVPaletteGeometry::ImagePosition), inside a margin of one point. The engine's palettes and
/// the editor's previews draw their buttons with it, so a preview looks as the palette will.
class QVACTION_EXPORT QVPaletteButton : public QAbstractButton
{
    Q_OBJECT

public:
    QVPaletteButton(const QString &title, const QImage &image, QVPaletteGeometry::ImagePosition position, int imageSize,
        int fontSize, QWidget *parent);

    QVPaletteGeometry::ImagePosition imagePosition() const { return m_position; }
    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QVPaletteGeometry::ImagePosition m_position;
    int m_imageSize;
};
