// The icon well: every image normalised to 32 x 32 (a 32 x 32 representation kept as it is),
// drops of image files and image data (anything else refused), paste only when the clipboard
// holds an image, the file panels answered by the program's chooser, and a screenshot.
#include "QVECustomImageView.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace qova::test;

namespace {

// One flat colour lets a test tell from a single pixel which image it has; the alpha channel is
// needed for transparent images.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

class IconWell : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The chooser, the provider and the clipboard outlive a test. The file panel test installs
        // lambdas that capture its local variables by reference, so leaving them installed would
        // let a later call reach variables that are gone.
        QVECustomImageView::setFileChooser(nullptr);
        QVECustomImageView::setIconProvider(nullptr);
        QApplication::clipboard()->clear();
    }
    // Drag enter then drop, as a drag from another program arrives; answers whether the well
    // took the drag at its entry.
    static bool dropOn(QVECustomImageView &well, QMimeData *data)
    {
        const QPointF at(well.width() / 2.0, well.height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&well, &enter);
        // A widget that refuses the drag at its entry gets no drop in Qt either, so the helper
        // stops here and the well sees the same order of events as in a real drag.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&well, &drop);
        // Move is offered too, but the drop must end as a copy: after a move the source of a drag
        // may delete its original.
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        return true;
    }

    TempDir m_temp;
};

} // namespace

TEST_F(IconWell, EveryImageBecomesOne32By32Image)
{
    const QImage exact = filled(32, 32, Qt::red);
    struct Case
    {
        const char *name;
        QList<QImage> representations;
        QColor centre;
        // When set, the result must equal the 32 x 32 original in every pixel, not just in size
        // and centre colour.
        bool keptAsIs;
    };
    // In the third case the red 32 x 32 image stands between a smaller and a larger one, so
    // picking the first, the last or the largest would give green or blue and fail.
    const Case cases[] = {
        {"128 scaled down", {filled(128, 128, Qt::blue)}, Qt::blue, false},
        {"16 scaled up", {filled(16, 16, Qt::green)}, Qt::green, false},
        {"a 32 representation kept", {filled(16, 16, Qt::green), exact, filled(128, 128, Qt::blue)}, Qt::red, true},
        {"the largest of others", {filled(16, 16, Qt::green), filled(64, 64, Qt::yellow)}, Qt::yellow, false},
        {"wide keeps its proportions", {filled(64, 32, Qt::magenta)}, Qt::magenta, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = QVECustomImageView::normalizedImage(c.representations);
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(QColor(image.pixel(16, 16)), c.centre);
        if (c.keptAsIs) {
            EXPECT_EQ(image, exact);
        }
    }
    // 64 x 32 fills the middle rows only: the rest stays transparent.
    const QImage wide = QVECustomImageView::normalizedImage(filled(64, 32, Qt::magenta));
    // Scaled by half to fit, 64 x 32 becomes 32 x 16, which centred covers rows 8 to 23. Row 2
    // lies above that, while row 16, checked in the table, lies inside.
    EXPECT_EQ(qAlpha(wide.pixel(16, 2)), 0);
    // A list that holds only a null image gives a null image, not a blank 32 x 32 one.
    EXPECT_TRUE(QVECustomImageView::normalizedImage(QList<QImage> {QImage()}).isNull());

    // From a file as it is stored: a 128 x 128 TIFF.
    const QString tiff = m_temp.path("big.tiff");
    // Qt reads TIFF through an image format plug-in, so a missing plug-in fails here by name and
    // not later as a wrong size.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("tiff"));
    ASSERT_TRUE(filled(128, 128, Qt::blue).save(tiff, "TIFF"));
    EXPECT_EQ(QVECustomImageView::imageFromFile(tiff).size(), QSize(32, 32));
}

TEST_F(IconWell, TakesDroppedImageFilesAndDataAndRefusesTheRest)
{
    QVECustomImageView well;
    QSignalSpy changed(&well, &QVECustomImageView::imageChanged);
    const QString png = m_temp.path("drop.png");
    ASSERT_TRUE(filled(128, 128, Qt::blue).save(png));

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(png)});
    ASSERT_TRUE(dropOn(well, &file));
    EXPECT_EQ(well.image().size(), QSize(32, 32));
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::blue));
    EXPECT_EQ(changed.size(), 1);

    QMimeData data;
    // The image travels in the drag itself, with no file behind it, the other way in besides a
    // file URL.
    data.setImageData(filled(64, 64, Qt::green));
    ASSERT_TRUE(dropOn(well, &data));
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::green));

    // Text, or a file that is no image: refused at the entry; the icon stays.
    QMimeData text;
    text.setText("not an image");
    EXPECT_FALSE(dropOn(well, &text));
    const QString notImage = m_temp.path("notes.txt");
    QFile notes(notImage);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text");
    // Closing flushes the text to disk, so the file has its contents when the well is offered it.
    notes.close();
    QMimeData textFile;
    textFile.setUrls({QUrl::fromLocalFile(notImage)});
    EXPECT_FALSE(dropOn(well, &textFile));
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::green));
    // Two accepted drops, two signals: the refused drags must not announce a change.
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(IconWell, PasteIsOfferedOnlyForAnImage)
{
    QVECustomImageView well;
    QAction *paste = well.contextMenu()->findChild<QAction *>("paste");
    ASSERT_NE(paste, nullptr);

    QApplication::clipboard()->setText("text only");
    EXPECT_FALSE(QVECustomImageView::canPaste());
    // Emitting the signal by hand brings the item's enabled state up to date without opening the
    // menu on screen.
    Q_EMIT well.contextMenu()->aboutToShow();
    EXPECT_FALSE(paste->isEnabled());
    // Called directly, past the disabled menu item: with only text on the clipboard paste() itself
    // must leave the well empty.
    well.paste();
    EXPECT_TRUE(well.image().isNull());

    QApplication::clipboard()->setImage(filled(128, 128, Qt::darkCyan));
    ASSERT_TRUE(QTest::qWaitFor([] { return QVECustomImageView::canPaste(); }, 5000));
    Q_EMIT well.contextMenu()->aboutToShow();
    EXPECT_TRUE(paste->isEnabled());
    // Ctrl+V in the well is the well's own paste.
    well.show();
    well.setFocus();
    QTest::keyClick(&well, Qt::Key_V, Qt::ControlModifier);
    // The well was still empty before the key press, so this image can only have come from the
    // shortcut.
    EXPECT_EQ(well.image().size(), QSize(32, 32));
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::darkCyan));
}

TEST_F(IconWell, FilePanelsSetTheIconAndCancelKeepsIt)
{
    QVECustomImageView well;
    well.setImage(filled(32, 32, Qt::red));
    QStringList titles;
    QStringList answer;
    // The lambda reads the answer at the time of each call, so assigning a new list scripts the
    // next panel; the empty list it starts with stands for Cancel.
    QVECustomImageView::setFileChooser([&](const QString &title, const QStringList &filters) {
        titles << title + " " + filters.join(',');
        return answer;
    });

    // Cancelled panels change nothing.
    well.setImageFromImageFile();
    well.setImageFromFileIcon();
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::red));
    // Both panels did ask, so the icon stayed red because of the empty answer and not because the
    // chooser was never reached.
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.at(0).contains("*.png")) << qPrintable(titles.at(0));

    // The image a file holds.
    const QString png = m_temp.path("chosen.png");
    ASSERT_TRUE(filled(48, 48, Qt::yellow).save(png));
    answer = {png};
    well.setImageFromImageFile();
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::yellow));
    // A file that is no image changes nothing.
    answer = {m_temp.path("missing.png")};
    well.setImageFromImageFile();
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::yellow));

    // The icon of any file, as the program's provider finds it.
    QString askedPath;
    // The provider answers at twice the size it was asked for, and the icon must still end up 32 x
    // 32.
    QVECustomImageView::setIconProvider([&](const QString &path, int size) {
        askedPath = path;
        return filled(size * 2, size * 2, Qt::darkBlue);
    });
    answer = {"/usr/bin/env"};
    well.setImageFromFileIcon();
    EXPECT_EQ(askedPath, "/usr/bin/env");
    EXPECT_EQ(well.image().size(), QSize(32, 32));
    EXPECT_EQ(QColor(well.image().pixel(16, 16)), QColor(Qt::darkBlue));
}

TEST_F(IconWell, Screenshot)
{
    QWidget window;
    window.setWindowTitle("Icon well");
    auto *layout = new QHBoxLayout(&window);
    auto *well = new QVECustomImageView(&window);
    layout->addWidget(well);
    QImage icon = filled(128, 128, Qt::transparent);
    {
        // The inner block ends the painter before the icon is handed to the well, so the drawing
        // is complete by then.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(30, 120, 200));
        painter.drawEllipse(8, 8, 112, 112);
    }
    well->setNewImage(icon);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    // popup() returns at once, where exec() would block until the menu closed; the wait after it
    // runs the event loop so the menu gets drawn.
    well->contextMenu()->popup(window.mapToGlobal(QPoint(well->width(), well->height())));
    QTest::qWait(400);
    const QString folder = QStringLiteral(QOVA_BUILD_DIR "/test-output/editors");
    QDir().mkpath(folder);
    // Window 0 means the whole screen, which takes in the menu, a top-level window of its own.
    // Only the saving is checked, so a folder that could not be made shows up here too.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/icon-well.png"));
    well->contextMenu()->close();
}
