#pragma once

#include <QString>
#include <QStringList>

namespace qova {

/// The Exec key of desktop entries, both ways, as the Desktop Entry specification writes it: a
/// value is first a string (backslash escapes "\\s", "\\n", "\\t", "\\r", "\\\\"), then a command
/// line whose arguments are quoted with double quotes when they hold a reserved character, with
/// '"', '`', '$' and '\\' escaped by a backslash inside the quotes, and '%' written "%%".
namespace DesktopExec {

/// The words of an Exec value as it stands in the file; field codes ("%f", "%U"...) are left
/// out and "%%" reads as '%'.
QStringList split(const QString &value);
/// The inverse: the Exec value that split() reads back as these words.
QString join(const QStringList &words);

} // namespace DesktopExec

} // namespace qova
