#pragma once

#include <QValidator>

/// A time of day typed as "%H:%M:%S" (hours, minutes and seconds of one or two digits), the
/// form the engine reads. A partly typed time is completed when the field is left: "9" gives
/// "9:00:00" and "9:30" gives "9:30:00"; anything else that is no time stays refused.
class TimeOfDayValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    /// The completed text of a partly typed time; empty when it cannot be completed.
    static QString completed(const QString &input);
};
