/*
 * Takes images from drops, the clipboard and chosen files, brings them to one 32 x 32 square and
 * paints the result in a framed widget that can hold the focus. Each of these sources ends in
 * setNewImage(), which stores the image, repaints and emits imageChanged(). Files and raw bytes
 * pass through imageFromReader() to normalizedImage() on the way. The file chooser, icon provider
 * and text lookup are shared by all wells of the program; the constructor already asks for texts,
 * so the lookup has to be set before a well is built.
 */
#include "QVECustomImageView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>

Q_LOGGING_CATEGORY(lcIconWell, "qova.editor.iconwell")

namespace {

// The static sits inside the function, so it is built on the first call and can be set at any
// point of the program's start. The reference returned is the object itself, which lets
// setFileChooser() assign through it.
QVECustomImageView::FileChooser &fileChooser()
{
    static QVECustomImageView::FileChooser chooser;
    return chooser;
}

QVECustomImageView::IconProvider &iconProvider()
{
    static QVECustomImageView::IconProvider provider;
    return provider;
}

QVECustomImageView::TextLookup &textLookup()
{
    static QVECustomImageView::TextLookup lookup;
    return lookup;
}

// The key is read as Latin-1 but the fallback as UTF-8, because some fallbacks, such as the menu
// titles, hold an ellipsis character.
QString text(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString f = QString::fromUtf8(fallback);
    return textLookup() ? textLookup()(k, f) : f;
}

// An empty list stands both for a cancelled panel and for a program without a chooser; the callers
// treat the two alike and leave the icon as it is.
QStringList chooseFile(const QString &title, const QStringList &filters)
{
    if (!fileChooser()) {
        qCInfo(lcIconWell, "QVECustomImageView: no file panel in this program");
        return {};
    }
    return fileChooser()(title, filters);
}

bool isImageFormat(const QString &format)
{
    return format.startsWith(QLatin1String("image/"));
}

} // namespace

QVECustomImageView::QVECustomImageView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The 8 extra pixels make the widget 40 x 40, which leaves (40 - 32) / 2 = 4 pixels on each
    // side of the image for the frame.
    setFixedSize(kSize + 8, kSize + 8);
    setAccessibleName(text("PuitsIcone", "Icon"));
    setAccessibleDescription(text("PuitsIconeAide", "Drop, paste or choose an image for the icon"));
}

QVECustomImageView::~QVECustomImageView() = default;

// Skips normalizedImage() and emits nothing, so filling the well is not reported as a change. A
// null image empties the well.
void QVECustomImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void QVECustomImageView::setNewImage(const QImage &image)
{
    // A null image is dropped here, so a failed source cannot wipe the icon already shown.
    if (image.isNull())
        return;
    m_image = normalizedImage(image);
    // repaint() draws at once, before the receivers of imageChanged() run; update() would wait for
    // the event loop.
    repaint();
    Q_EMIT imageChanged(m_image);
}

bool QVECustomImageView::canPaste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && canMakeImage(clipboard->mimeData());
}

void QVECustomImageView::paste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QImage image = clipboard ? imageFromMimeData(clipboard->mimeData()) : QImage();
    if (!image.isNull())
        setNewImage(image);
}

void QVECustomImageView::setImageFromFileIcon()
{
    const QStringList chosen = chooseFile(text("ChoisirFichier", "Choose a File"), {});
    if (chosen.isEmpty())
        return;
    const QString path = chosen.constFirst();
    QImage icon;
    // The program's provider is asked first; when there is none, or it returns null, the icon
    // theme answers instead. A theme icon smaller than 32 x 32 is scaled up later by
    // normalizedImage().
    if (iconProvider())
        icon = iconProvider()(path, kSize);
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileInfo(path)).pixmap(kSize, kSize).toImage();
    if (icon.isNull()) {
        qCInfo(lcIconWell, "QVECustomImageView: no icon for %s", qPrintable(path));
        return;
    }
    setNewImage(icon);
}

void QVECustomImageView::setImageFromImageFile()
{
    const QStringList chosen = chooseFile(text("ChoisirFichierImage", "Choose an Image File"), {imageFileFilter()});
    if (chosen.isEmpty())
        return;
    const QImage image = imageFromFile(chosen.constFirst());
    if (image.isNull()) {
        qCInfo(lcIconWell, "QVECustomImageView: %s holds no image that can be read", qPrintable(chosen.constFirst()));
        return;
    }
    setNewImage(image);
}

QMenu *QVECustomImageView::contextMenu()
{
    // Built on the first call and kept, so its texts are those looked up at that moment. The well
    // is its parent and deletes it.
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setAccessibleName(accessibleName());
        QAction *fileIcon = m_menu->addAction(text("AddImageFileIcon", "Use the Icon of a File…"));
        connect(fileIcon, &QAction::triggered, this, &QVECustomImageView::setImageFromFileIcon);
        QAction *imageFile = m_menu->addAction(text("AddImageFromFile", "Use an Image File…"));
        connect(imageFile, &QAction::triggered, this, &QVECustomImageView::setImageFromImageFile);
        m_menu->addSeparator();
        QAction *paste = m_menu->addAction(text("Coller", "Paste"));
        paste->setObjectName(QStringLiteral("paste"));
        connect(paste, &QAction::triggered, this, &QVECustomImageView::paste);
        // The clipboard can change between two openings of the kept menu, so the Paste entry is
        // enabled or disabled each time it is about to show.
        connect(m_menu, &QMenu::aboutToShow, paste, [paste] { paste->setEnabled(canPaste()); });
    }
    return m_menu;
}

QImage QVECustomImageView::normalizedImage(const QList<QImage> &representations)
{
    const QImage *largest = nullptr;
    for (const QImage &image : representations) {
        if (image.isNull())
            continue;
        // An exact fit wins wherever it stands in the list: of 48, 32 and 16 pixel versions the 32
        // one is returned unscaled.
        if (image.width() == kSize && image.height() == kSize)
            return image;
        // The area is computed in 64 bits, since 50000 x 50000 would overflow an int. Of equal
        // areas the first stays. The pointer aims into the caller's list, which is not changed
        // here.
        if (!largest || qint64(image.width()) * image.height() > qint64(largest->width()) * largest->height())
            largest = &image;
    }
    if (!largest)
        return {};
    // Filled before painting because a new QImage has undefined pixels, which would show in the
    // margins the scaled image leaves free.
    QImage square(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    // A 64 x 16 image is scaled to 32 x 8 and drawn at x = 0, y = (32 - 8) / 2 = 12.
    const QImage scaled = largest->scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((kSize - scaled.width()) / 2, (kSize - scaled.height()) / 2, scaled);
    return square;
}

QImage QVECustomImageView::imageFromReader(QImageReader &reader)
{
    QList<QImage> representations;
    // A file of many images (an icon of many sizes) gives each; a bound keeps a damaged file
    // from making us read forever.
    for (int i = 0; i < 64; ++i) {
        const QImage image = reader.read();
        // A failed read ends the loop but keeps the images read before it, so a file damaged near
        // its end can still give an icon.
        if (image.isNull())
            break;
        representations << image;
        if (!reader.jumpToNextImage())
            break;
    }
    return normalizedImage(representations);
}

QImage QVECustomImageView::imageFromFile(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return imageFromReader(reader);
}

QImage QVECustomImageView::imageFromMimeData(const QMimeData *data)
{
    if (!data)
        return {};
    // URLs that are not local are skipped rather than fetched. The first file that can be read
    // wins, so dropping several files sets one icon.
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QImage image = imageFromFile(url.toLocalFile());
        if (!image.isNull())
            return image;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return normalizedImage(image);
    }
    // Last resort: the encoded bytes are decoded here when neither a file nor the ready image data
    // gave a result.
    for (const QString &format : data->formats()) {
        if (!isImageFormat(format))
            continue;
        QByteArray bytes = data->data(format);
        // The buffer points at bytes and the reader at the buffer, so both must outlive the
        // reader; this order of declaration sees to it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        const QImage image = imageFromReader(reader);
        if (!image.isNull())
            return image;
    }
    return {};
}

// Each format name becomes a pattern, png giving *.png, and the patterns are joined with spaces
// inside the parentheses.
QString QVECustomImageView::imageFileFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return text("FichiersImages", "Images") + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')');
}

void QVECustomImageView::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void QVECustomImageView::setIconProvider(IconProvider provider)
{
    iconProvider() = std::move(provider);
}

void QVECustomImageView::setTextLookup(TextLookup lookup)
{
    textLookup() = std::move(lookup);
}

QSize QVECustomImageView::sizeHint() const
{
    return {kSize + 8, kSize + 8};
}

void QVECustomImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.frameShape = QFrame::StyledPanel;
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    if (!m_image.isNull()) {
        // An image from setImage() may have another size; drawing into this rectangle stretches it
        // to 32 x 32 whatever its proportions.
        const QRect target((width() - kSize) / 2, (height() - kSize) / 2, kSize, kSize);
        painter.drawImage(target, m_image);
    }
}

bool QVECustomImageView::event(QEvent *event)
{
    // Paste in the well is the well's, not the Edit menu's (which serves tables).
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        // Accepting the override makes Qt send the key on as an ordinary key press instead of
        // firing the shortcut, and keyPressEvent() then pastes.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void QVECustomImageView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QVECustomImageView::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once; the chosen command arrives later through the connections made in
    // contextMenu().
    contextMenu()->popup(event->globalPos());
}

// The cheap tests come first and files are opened last. A yes is a promise about the kind of data,
// not its content: an image format may still fail to decode, and then the drop leaves the icon
// alone.
bool QVECustomImageView::canMakeImage(const QMimeData *data)
{
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    for (const QString &format : data->formats())
        if (isImageFormat(format))
            return true;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QImageReader reader(url.toLocalFile());
        reader.setDecideFormatFromContent(true);
        if (reader.canRead())
            return true;
    }
    return false;
}

void QVECustomImageView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only what an image can be made from is taken; it is copied, never moved from its source.
    if (canMakeImage(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QVECustomImageView::dragMoveEvent(QDragMoveEvent *event)
{
    if (canMakeImage(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void QVECustomImageView::dropEvent(QDropEvent *event)
{
    const QImage image = imageFromMimeData(event->mimeData());
    if (!image.isNull())
        setNewImage(image);
    // Copy is reported even when no image came out, so that a source offering a move does not
    // delete its original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
