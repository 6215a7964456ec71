#pragma once

#include <QString>
#include <QStringList>

/// The launcher and context editors' questions to the user, through the host's alert panel (tests
/// answer them). Answers: 1 for the first button, 0 the second, -1 the third.
namespace LauncherEditorAlerts {
int alert(const QString &titleKey, const QString &messageKey, const QStringList &buttonKeys);
/// The editor's text for a key, with an English default.
QString text(const QString &key);
QString format(const QString &key, const QStringList &arguments);
} // namespace LauncherEditorAlerts
