#pragma once

#include <QByteArray>
#include <QString>

namespace qova {

/// The plain text of a document, for actions that paste or type a file's contents.
class DocumentText
{
public:
    /// Plain text files (UTF-8, UTF-16 with a byte-order mark, else the locale's encoding),
    /// RTF documents and RTFD packages (their "TXT.rtf"), and HTML reduced to its text.
    /// Empty when the file cannot be read or is not a document this system reads as text.
    static QString stringWithPath(const QString &path);

    /// Plain text bytes decoded as stringWithPath() decodes a text file.
    static QString decodePlainText(const QByteArray &data);
};

} // namespace qova
