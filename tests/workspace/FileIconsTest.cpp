/*
 * Checks how an icon is picked for a file and handed back, either as image bytes or as a picture
 * of an exact size. A table test covers the choice among sizes by itself, while the fixture tests
 * run the whole path from a file on disk, through an icon theme, to decoded pixels. The fixture
 * replaces Qt's theme settings, which the whole process shares, and puts the old ones back after
 * each test.
 */
#include "FileIcons.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using qova::FileIcons;
using qova::test::TempDir;

namespace {

// The expected index counts in the list as it was passed in, not in sorted order. Size 20 among
// 16, 32 and 128 gives index 1, the smallest entry that is at least 20. Size 256 gives index 0,
// although 128 would be nearer.
TEST(FileIcons, BestRepresentationForASize)
{
    const QList<QSize> common = {QSize(16, 16), QSize(32, 32), QSize(128, 128)};
    const struct
    {
        const char *name;
        QList<QSize> sizes;
        int size;
        int index;
    } cases[] = {
        {"exact size", common, 32, 1},
        {"next larger", common, 20, 1},
        {"smallest", common, 1, 0},
        {"larger than all: the first", common, 256, 0},
        {"unordered", {QSize(128, 128), QSize(16, 16), QSize(32, 32)}, 16, 1},
        {"huge never chosen", {QSize(64, 64), QSize(1024, 1024), QSize(512, 512)}, 100, 2},
        {"only huge: the first", {QSize(1000, 1000), QSize(2048, 2048)}, 512, 0},
        {"none", {}, 32, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileIcons::bestRepresentation(c.sizes, c.size), c.index);
    }
}

// An icon theme of our own, with the plain-text icon drawn in one colour per size, so the
// chosen representation can be told from the pixels.
class FileIconsTheme : public ::testing::Test
{
protected:
    // The old settings are saved before anything is changed, and the theme is selected only once
    // its files are on disk.
    void SetUp() override
    {
        m_oldPaths = QIcon::themeSearchPaths();
        m_oldTheme = QIcon::themeName();
        dir.writeFile("icons/qovatest/index.theme",
            "[Icon Theme]\nName=qovatest\nDirectories=16/mimetypes,32/mimetypes,128/mimetypes\n\n"
            "[16/mimetypes]\nSize=16\nType=Fixed\n\n[32/mimetypes]\nSize=32\nType=Fixed\n\n"
            "[128/mimetypes]\nSize=128\nType=Fixed\n");
        // The paths must match the directories named in index.theme: size 32 is saved under
        // 32/mimetypes and drawn green.
        for (const auto &[size, colour] : kColours)
            savePng(QStringLiteral("icons/qovatest/%1/mimetypes/text-plain.png").arg(size), size, colour);
        QIcon::setThemeSearchPaths({dir.path("icons")});
        QIcon::setThemeName(QStringLiteral("qovatest"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_oldPaths);
        QIcon::setThemeName(m_oldTheme);
    }

    // QImage::save does not create folders, so an empty file is written through the temporary
    // folder first and the picture then overwrites it. Returns the full path.
    QString savePng(const QString &relative, int size, QColor colour)
    {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.writeFile(relative, {});
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // With no file name to go by, the reader has to detect the format from the bytes. Data it
    // cannot decode gives a null image.
    static QImage decode(const QByteArray &data, QByteArray *format)
    {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        *format = reader.format();
        return reader.read();
    }

    // A green centre pixel proves that the 32 pixel file was the source, even after scaling.
    static inline const std::pair<int, QColor> kColours[]
        = {{16, QColor(Qt::red)}, {32, QColor(Qt::green)}, {128, QColor(Qt::blue)}};

    TempDir dir;
    QStringList m_oldPaths;
    QString m_oldTheme;
};

// The data keeps the size of its source. Asking for 20 skips the 16 pixel file and expects the
// green one, still 32 by 32.
TEST_F(FileIconsTheme, IconDataIsTheBestRepresentationAsTiff)
{
    const QString notes = dir.writeFile("notes.txt", "text\n");
    const struct
    {
        int size;
        int pixels;
        QColor colour;
    } cases[] = {{32, 32, Qt::green}, {20, 32, Qt::green}, {100, 128, Qt::blue}, {16, 16, Qt::red},
        {256, 128, Qt::blue}}; // none large enough: the largest
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray format;
        const QImage image = decode(FileIcons::iconDataForPath(notes, c.size), &format);
        EXPECT_EQ(format, "tiff");
        EXPECT_EQ(image.size(), QSize(c.pixels, c.pixels));
        EXPECT_EQ(image.pixelColor(c.pixels / 2, c.pixels / 2), c.colour);
    }

    // Here the picture is scaled: 48 is more than 32, so the blue 128 pixel file is the source and
    // the result is 48 by 48.
    const QImage image = FileIcons::iconImageForPath(notes, 48);
    EXPECT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::blue));
}

// The theme has nothing yellow, so a yellow pixel can only come from the file that the entry's
// Icon line names by full path.
TEST_F(FileIconsTheme, DesktopEntryUsesItsOwnIcon)
{
    const QString png = savePng(QStringLiteral("editor.png"), 24, Qt::yellow);
    const QString entry = dir.writeFile("editor.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nIcon=%1\n").arg(png).toUtf8());
    const QImage image = FileIcons::iconImageForPath(entry, 24);
    EXPECT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::yellow));
}

TEST_F(FileIconsTheme, NoIconGivesNothing)
{
    // The theme has no icon for images, nor a generic one.
    const QString picture = dir.writeFile("picture.gif", "GIF89a");
    for (const QString &path : {dir.path("missing.txt"), picture}) {
        SCOPED_TRACE(path.toStdString());
        // The result is the same for a file that does not exist and for one whose type has no
        // icon: empty data and a null image, not a substitute picture.
        EXPECT_TRUE(FileIcons::iconDataForPath(path, 32).isEmpty());
        EXPECT_TRUE(FileIcons::iconImageForPath(path, 32).isNull());
    }
}

} // namespace
