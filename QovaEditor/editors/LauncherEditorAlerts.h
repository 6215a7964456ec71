#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;

/// The launcher and context editors' questions to the user, through the host's alert panel (tests
/// answer them). Answers: 1 for the first button, 0 the second, -1 the third.
namespace LauncherEditorAlerts {
int alert(const QString &titleKey, const QString &messageKey, const QStringList &buttonKeys);
/// The editor's text for a key, with an English default.
QString text(const QString &key);
QString format(const QString &key, const QStringList &arguments);
/// A delay as the fields show it ("1", "0.5"), and the number a field holds (0 when none).
QString numberText(double value);
double numberOf(const QLineEdit *field);
} // namespace LauncherEditorAlerts
