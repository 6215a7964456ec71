#pragma once

#include <QString>
#include <QVariant>

namespace qova {

/// The characters an XML 1.0 document can hold: tab, line feed, carriage return, U+0020 to
/// U+D7FF, U+E000 to U+FFFD and U+10000 up. Property lists are XML documents, so texts that
/// reach a file must hold these only.
constexpr bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

/// The text with every character XML 1.0 cannot hold (control characters other than tab, line
/// feed and carriage return, U+FFFE, U+FFFF, a lone surrogate) replaced by U+FFFD. `replaced`,
/// when given, is increased by the number of characters replaced.
QString withXmlCharacters(const QString &text, int *replaced = nullptr);

/// The same through a property-list value: its texts and dictionary keys, at any depth.
QVariant withXmlCharacters(const QVariant &value, int *replaced = nullptr);

} // namespace qova
