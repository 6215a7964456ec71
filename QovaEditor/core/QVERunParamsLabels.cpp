/*
 * Turns the stored numbers for repeats, pauses and results into localized text, with times in
 * seconds shown to one decimal.
 */
#include "QVERunParamsLabels.h"

#include "QVEStrings.h"
#include "QVEValues.h"

using namespace QVEValues;

namespace QVERunParamsLabels {

namespace {

QString seconds(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

QString labelOfRunParametersDict(const QVariantMap &params)
{
    const qint64 repeat = intValue(params.value(QStringLiteral("runrepeatnum")));
    QString label = QStringLiteral(" ");
    if (repeat == -1)
        label += QVEStrings::localized(QStringLiteral("ExecuterInfiniment"), QStringLiteral("Run until stopped"));
    else if (repeat == 0)
        label += QVEStrings::localized(QStringLiteral("ExecuterUneFois"), QStringLiteral("Run once"));
    else // a stored 1 runs once as well
        label += QVEStrings::counted(QStringLiteral("ExecuterPlusieursFois"), repeat, QStringLiteral("Run once"),
            QStringLiteral("Run %1 times"));
    // A pause is shown only where a second run follows. With the English texts, 3 repeats and a
    // pause of 1.5 give " Run 3 times, 1.5 s between runs", while 0 or 1 ends after "Run once".
    if (repeat == -1 || repeat >= 2) {
        label += QStringLiteral(", ");
        label += QVEStrings::format(QStringLiteral("PauseExecuter"), QStringLiteral("%1 s between runs"),
            {seconds(doubleValue(params.value(QStringLiteral("runrepeatpause"))))});
    }
    return label;
}

QString labelOfResultParametersDict(const QVariantMap &params)
{
    auto result = [&params](const char *key) {
        // The code becomes part of the lookup key: 2 asks for "ResultLabel2" and passes "result 2"
        // as the text to fall back on.
        const qint64 code = intValue(params.value(QString::fromLatin1(key)));
        return QVEStrings::localized(QStringLiteral("ResultLabel%1").arg(code), QStringLiteral("result %1").arg(code));
    };
    return QVEStrings::format(QStringLiteral("ResultBaseLabel"), QStringLiteral("Success: %1, failure: %2, wait %3 s"),
        {result("resultsuccess"), result("resultfailing"),
            seconds(doubleValue(params.value(QStringLiteral("resultdelay"))))});
}

} // namespace QVERunParamsLabels
