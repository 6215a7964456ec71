/*
 * Checks how files and RTF bytes turn into plain text. The DocumentText tests write files into a
 * TempDir or read samples from QOVA_TEST_DATA_DIR, then compare what stringWithPath returns; the
 * RtfText test hands bytes straight to toPlainText and also looks at its ok flag. Unreadable paths
 * must give empty text, while damaged RTF must still give its readable part.
 */
#include "DocumentText.h"
#include "QtPrinters.h"
#include "RtfText.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using qova::DocumentText;
using qova::RtfText;
using qova::test::TempDir;

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(QOVA_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

const QString kLetterText = QStringLiteral("Caf\u00e9 cr\u00e8me {braces} and a back\\slash\n"
                                           "Price:\t5\u20ac\u20ac  bold end \u201cquoted\u201d\n"
                                           "link text\n"
                                           "last line");

TEST(DocumentText, PlainTextInItsEncodings)
{
    TempDir dir;
    // The UTF-16 entry passes its length, 6, because a QByteArray built from a bare char pointer
    // stops at the first zero byte, here right after the h.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8.txt", QByteArray("caf\xc3\xa9\nline two\n"), QStringLiteral("caf\u00e9\nline two\n")},
        {"bom.txt", QByteArray("\xef\xbb\xbfhello"), QStringLiteral("hello")},
        {"utf16.txt", QByteArray("\xff\xfeh\0i\0", 6), QStringLiteral("hi")},
        // Not UTF-8: read in an 8-bit encoding rather than lost.
        {"latin1.txt", QByteArray("caf\xe9"), QStringLiteral("caf\u00e9")},
        {"no-extension", QByteArray("just text\n"), QStringLiteral("just text\n")},
        {"empty.txt", QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentText::stringWithPath(dir.writeFile(QString::fromLatin1(c.name), c.bytes)), c.text);
    }
}

TEST(DocumentText, RichDocumentsAreReducedToTheirText)
{
    EXPECT_EQ(DocumentText::stringWithPath(dataFile("letter.rtf")), kLetterText);

    QFile rtf(dataFile("letter.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    TempDir dir;
    // An .rtfd document is a folder with its text in TXT.rtf, so the same bytes must read the same
    // through either form.
    dir.writeFile("letter.rtfd/TXT.rtf", rtf.readAll());
    EXPECT_EQ(DocumentText::stringWithPath(dir.path("letter.rtfd")), kLetterText);

    EXPECT_EQ(DocumentText::stringWithPath(dataFile("page.html")).trimmed(),
        QStringLiteral("Heading\nHello bold caf\u00e9 & more\nSecond paragraph"));
}

TEST(DocumentText, UnreadableDocumentsGiveEmptyText)
{
    TempDir dir;
    QDir().mkpath(dir.path("folder"));
    QDir().mkpath(dir.path("empty.rtfd"));
    const QString binary = dir.writeFile("image.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20));
    for (const QString &path : {dir.path("missing.txt"), dir.path("folder"), dir.path("empty.rtfd"), binary}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(DocumentText::stringWithPath(path).isEmpty());
    }
}

TEST(RtfText, DamagedDocumentsGiveWhatCanBeRead)
{
    const struct
    {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 unclosed {\\b group", QStringLiteral("unclosed group")},
        {"{\\rtf1 extra}}} closes}", QStringLiteral("extra closes")},
        {"{\\rtf1 cut hex \\'e", QStringLiteral("cut hex ")},
        {"{\\rtf1 cut escape \\", QStringLiteral("cut escape ")},
        {"{\\rtf1 \\u-3913? negative}", QString(QChar(0xF0B7)) + QStringLiteral(" negative")},
        {"{\\rtf1 \\bin99999999 x}", QString()},
        {"{\\rtf1 {\\*\\unknowndest hidden} shown}", QStringLiteral(" shown")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0}", QString(QChar(0x0410))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        // Starts as the opposite of the expected result, so the check passes only if the call sets
        // it.
        bool ok = false;
        EXPECT_EQ(RtfText::toPlainText(c.rtf, &ok), c.text);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_TRUE(RtfText::toPlainText("plain words", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

} // namespace
