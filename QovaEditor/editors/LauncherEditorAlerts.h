#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QObject;
class QRadioButton;
class QWidget;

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

/// The press / release / repeat controls of a key or a button: names, the delay's validator and
/// the radio group.
void setUpRepeatControls(
    QObject *owner, QRadioButton *pressed, QRadioButton *released, QCheckBox *repeat, QLineEdit *delayField);
/// Running on release allows no repeat; the delay field works only while repeating and then shows
/// the delay held. Answers the delay held from now on: 1.0 when repeating without one, so that
/// what the field shows is what OK stores, also when it is never edited.
double showRepeatControls(
    bool onRelease, QCheckBox *repeat, QLineEdit *delayField, const QList<QWidget *> &delayLabels, double heldDelay);
} // namespace LauncherEditorAlerts
