#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QImageReader;
class QMenu;
class QMimeData;

/// The icon well of the editing windows: the icon of the object being edited, which the user
/// replaces by dropping an image file or image data on it, pasting an image, or choosing a file
/// from its context menu (the icon the desktop shows for that file, or the image a file holds).
/// Whatever the source, the well keeps one 32 x 32 image: setNewImage() is the one way a new
/// image enters it. The window that owns the well reads image() when it writes back.
///
/// The program sets how files are chosen (its prompts), how a file's icon is found and how texts
/// are looked up; without them the well offers no panel, takes the icon theme's file icons and
/// shows its built-in texts.
class QVECustomImageView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSize = 32;

    /// An open panel for one file: title, name filters (empty: any file); the chosen paths, empty
    /// when cancelled.
    using FileChooser = std::function<QStringList(const QString &title, const QStringList &nameFilters)>;
    /// The icon the desktop shows for a file or an application, size x size; null when none.
    using IconProvider = std::function<QImage(const QString &path, int size)>;
    /// A text of the program's tables by key, or the fallback.
    using TextLookup = std::function<QString(const QString &key, const QString &fallback)>;

    explicit QVECustomImageView(QWidget *parent = nullptr);
    ~QVECustomImageView() override;

    QImage image() const { return m_image; }
    /// Shows an image as it is (the object's own icon when the window opens).
    void setImage(const QImage &image);
    /// A new image from any source: normalised to 32 x 32, shown, and imageChanged() emitted.
    void setNewImage(const QImage &image);

    /// Whether the clipboard holds something an image can be made from.
    static bool canPaste();
    /// The clipboard's image through setNewImage(); nothing when it holds none.
    void paste();
    /// The context menu's two commands.
    void setImageFromFileIcon();
    void setImageFromImageFile();
    /// The context menu (built for this well).
    QMenu *contextMenu();

    // ---- Images, as pure functions ----
    /// One image at 32 x 32: the representation of exactly that size when there is one (kept as it
    /// is), else the largest one scaled into a transparent 32 x 32 square, keeping its proportions.
    static QImage normalizedImage(const QList<QImage> &representations);
    static QImage normalizedImage(const QImage &image) { return normalizedImage(QList<QImage> {image}); }
    /// Every image a reader holds (icon and TIFF files may hold several sizes), normalised.
    static QImage imageFromReader(QImageReader &reader);
    static QImage imageFromFile(const QString &path);
    /// An image from dropped or pasted data: image files named by local URLs first, then image
    /// data; null when none can be made.
    static QImage imageFromMimeData(const QMimeData *data);
    /// The name filter of the image files Qt can read ("Images (*.png *.tiff ...)").
    static QString imageFileFilter();

    static void setFileChooser(FileChooser chooser);
    static void setIconProvider(IconProvider provider);
    static void setTextLookup(TextLookup lookup);

Q_SIGNALS:
    void imageChanged(const QImage &image);

protected:
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static bool canMakeImage(const QMimeData *data);

    QImage m_image;
    QMenu *m_menu = nullptr;
};
