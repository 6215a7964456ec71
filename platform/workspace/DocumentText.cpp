/*
 * Reads a whole file into memory and reduces it to plain text. The kinds are tried in a fixed
 * order: RTF by its content, then HTML, then plain text by MIME type, with decodePlainText also
 * serving HTML that declares no encoding. An empty result can mean an empty document, an
 * unreadable file or an unsupported type; the last two leave a debug line, except for a folder
 * that is no RTFD package.
 */
#include "DocumentText.h"

#include "RtfText.h"
#include "WorkspaceLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QTextDocument>

namespace qova {

QString DocumentText::decodePlainText(const QByteArray &data)
{
    // A byte-order mark settles the encoding, with no check for errors afterwards.
    if (const auto marked = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*marked);
        return decoder.decode(data);
    }
    // Stateless, so that a sequence cut short at the end counts as an error too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(data);
    // Strict UTF-8 goes first because text in another encoding rarely passes it. The bytes 63 61
    // 66 E9 fail, as E9 opens a sequence that is cut short; the locale's encoding is tried next,
    // and Latin-1 would read them as "café".
    if (!utf8.hasError())
        return text;
    QStringDecoder local(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QString localText = local.decode(data);
    if (!local.hasError())
        return localText;
    // The locale speaks UTF-8 too: Latin-1 at least keeps every byte as a character.
    return QString::fromLatin1(data);
}

QString DocumentText::stringWithPath(const QString &path)
{
    QString filePath = path;
    const QFileInfo info(path);
    if (info.isDir()) {
        if (info.suffix().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) != 0)
            return {};
        filePath = path + QLatin1String("/TXT.rtf");
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcWorkspace) << "stringWithPath: cannot read" << filePath << file.errorString();
        return {};
    }
    const QByteArray data = file.readAll();
    // readAll() returns what it got before an error, so without this check a part of the file
    // would pass for the whole.
    if (file.error() != QFileDevice::NoError) {
        qCDebug(lcWorkspace) << "stringWithPath: cannot read" << filePath << file.errorString();
        return {};
    }

    bool isRtf = false;
    const QString rtfText = RtfText::toPlainText(data, &isRtf);
    if (isRtf)
        return rtfText;

    const QMimeType mime = QMimeDatabase().mimeTypeForFileNameAndData(filePath, data);
    if (mime.inherits(QStringLiteral("text/html")) || mime.inherits(QStringLiteral("application/xhtml+xml"))) {
        QString html;
        if (const auto declared = QStringConverter::encodingForHtml(data)) {
            QStringDecoder decoder(*declared);
            html = decoder.decode(data);
        } else {
            html = decodePlainText(data);
        }
        QTextDocument document;
        document.setHtml(html);
        return document.toPlainText();
    }
    // Empty data is tested by itself because its MIME type need not be plain text. Types derived
    // from text/plain, such as source code, are accepted through inherits().
    if (data.isEmpty() || mime.inherits(QStringLiteral("text/plain")))
        return decodePlainText(data);
    qCDebug(lcWorkspace) << "stringWithPath: not a text document" << filePath << mime.name();
    return {};
}

} // namespace qova
