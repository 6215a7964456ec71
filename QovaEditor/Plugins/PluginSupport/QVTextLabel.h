#pragma once

#include <QString>

/// A text as an action's name shows it: whole up to 9 characters, else its first 10 followed by
/// "...".
inline QString QVShortTextLabel(const QString &text)
{
    return text.size() <= 9 ? text : text.left(10) + QStringLiteral("...");
}

/// Line feeds and carriage returns as blanks, so that a name stays on one line.
inline QString QVOnOneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}
