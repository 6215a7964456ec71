#pragma once

#include <QByteArray>
#include <QString>

namespace qova {

/// The plain text of a Rich Text Format document: paragraphs end with "\n", table cells and
/// tabs become "\t", formatting, pictures, fields' instructions and the document's tables
/// (fonts, colours, styles, information) are dropped. Characters come from Unicode escapes or
/// from the document's ANSI code page.
class RtfText
{
public:
    /// ok is false (and the text empty) when the data does not begin as an RTF document.
    static QString toPlainText(const QByteArray &rtf, bool *ok = nullptr);
};

} // namespace qova
