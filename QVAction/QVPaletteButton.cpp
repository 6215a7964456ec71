/*
 * Draws one palette button by hand: a pressed background, then the image, then the text, each
 * placed by the image position given at construction. The constructor fixes image, position and
 * size, and paintEvent works out the rectangles anew on each paint.
 */
#include "QVPaletteButton.h"

#include <QFontDatabase>
#include <QPainter>

using QVPaletteGeometry::ImagePosition;

QVPaletteButton::QVPaletteButton(
    const QString &title, const QImage &image, ImagePosition position, int imageSize, int fontSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_image(image)
    , m_position(position)
    , m_imageSize(imageSize)
{
    setText(title);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Zero or less keeps the system size. QVPaletteGeometry::largestTextSize follows the same
    // rule, so text is measured in the font it is drawn in.
    if (fontSize > 0)
        font.setPointSizeF(fontSize);
    setFont(font);
    setToolTip(title);
}

void QVPaletteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(1, 1, -1, -1);
    // Fills the margin too, and comes first so that image and text lie on top.
    if (isDown())
        painter.fillRect(rect(), palette().color(QPalette::Highlight).lighter(150));
    const bool drawImage = !m_image.isNull() && m_position != ImagePosition::NoImage;
    const bool drawText = m_position != ImagePosition::ImageOnly && !text().isEmpty();
    const int s = m_imageSize;
    QRect imageRect;
    QRect textRect = area;
    switch (m_position) {
    case ImagePosition::ImageOnly:
    case ImagePosition::ImageOverlaps:
        // The centre of a QRect is rounded down, hence the added 1. In a button 34 wide the area
        // runs from 1 to 32 with centre 16, and an image of 32 starts at 16 - 16 + 1 = 1.
        imageRect = QRect(area.center().x() - s / 2 + 1, area.center().y() - s / 2 + 1, s, s);
        break;
    case ImagePosition::ImageLeft:
        imageRect = QRect(area.left(), area.center().y() - s / 2 + 1, s, s);
        textRect.setLeft(area.left() + s);
        break;
    case ImagePosition::ImageRight:
        // right() is the last pixel inside: with right() at 100 and size 32 the image covers 69 to
        // 100 and the text ends at 68.
        imageRect = QRect(area.right() - s + 1, area.center().y() - s / 2 + 1, s, s);
        textRect.setRight(area.right() - s);
        break;
    case ImagePosition::ImageAbove:
        imageRect = QRect(area.center().x() - s / 2 + 1, area.top(), s, s);
        textRect.setTop(area.top() + s);
        break;
    case ImagePosition::ImageBelow:
        imageRect = QRect(area.center().x() - s / 2 + 1, area.bottom() - s + 1, s, s);
        textRect.setBottom(area.bottom() - s);
        break;
    case ImagePosition::NoImage:
        break;
    }
    if (!isEnabled())
        painter.setOpacity(0.4);
    if (drawImage)
        painter.drawImage(imageRect, m_image);
    // Drawn after the image, so that with ImageOverlaps the text stays in front.
    if (drawText) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect, Qt::AlignCenter, text());
    }
}
