/*
 * Builds "mailto:" addresses from translated texts, the editor's version and the system's name,
 * and hands them to the desktop. sendFeedback() and exceptionOccurred() differ in their text keys
 * and in the reason, which only the second passes on. Both end in openURL(), which announces the
 * address before opening it.
 */
#include "QVEFeedbackMail.h"

#include "QVEAppLog.h"
#include "QVEPromptService.h"

#include <Bundle.h>
#include <QVEStrings.h>

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrl>

QVEFeedbackMail::QVEFeedbackMail(const QString &editorBundlePath, QObject *parent)
    : QObject(parent)
    , m_editorBundlePath(editorBundlePath)
{
}

QString QVEFeedbackMail::stringForMail(const QString &text)
{
    // The encoded bytes are plain ASCII, so Latin-1 loses nothing. "a & b" becomes "a%20%26%20b",
    // and its "&" cannot end the subject field.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString QVEFeedbackMail::feedbackMailURL(const QString &subjectKey, const QString &bodyKey, const QString &reason) const
{
    // When no bundle is found at the path the version is empty, and the mail is still made.
    const QString version = qova::Bundle::bundleWithPath(m_editorBundlePath)
        ? qova::Bundle::bundleWithPath(m_editorBundlePath)->version()
        : QString();
    // The system by its own name (PRETTY_NAME of /etc/os-release) and the machine's architecture.
    const QString systemText
        = QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
    QString body;
    if (reason.isEmpty())
        body = QVEStrings::format(bodyKey, QStringLiteral("Qova Editor %1 on %2\n\n"), {version, systemText});
    else
        body = QVEStrings::format(
            bodyKey, QStringLiteral("Qova Editor %1 on %2 stopped an error: %3\n\n"), {version, systemText, reason});
    const QString subject = QVEStrings::format(subjectKey, QStringLiteral("Qova %1"), {version});
    const QString address = QVEStrings::text("FeedbackAddress", "qova@localhost");
    // The three texts go in with one arg() call: with chained calls, an escape such as "%20" in a
    // text already inserted could be taken for a place marker.
    return QStringLiteral("mailto:%1?subject=%2&body=%3")
        .arg(stringForMail(address), stringForMail(subject), stringForMail(body));
}

void QVEFeedbackMail::openURL(const QString &url)
{
    // Sent before the attempt, so listeners learn the address even when no program opens it.
    Q_EMIT openingURL(url);
    if (!QDesktopServices::openUrl(QUrl(url)))
        qCWarning(lcEditorApp, "QVEController: cannot open %s", qPrintable(url));
}

void QVEFeedbackMail::sendFeedback()
{
    openURL(feedbackMailURL(QStringLiteral("FeedbackSubject"), QStringLiteral("FeedbackMessage")));
}

void QVEFeedbackMail::exceptionOccurred(const QString &reason)
{
    // The log line comes first, so the reason is recorded before the alert waits for the user.
    qCCritical(lcEditorApp, "QVEController: an error reached the event loop: %s", qPrintable(reason));
    PromptService::current()->alert(QVEStrings::text("ExceptionOccur", "An unexpected error occurred."),
        QVEStrings::text("ReportException", "Qova Editor goes on. Please tell us what you were doing."),
        {QVEStrings::text("OK", "OK")});
    openURL(feedbackMailURL(QStringLiteral("ExceptionSubject"), QStringLiteral("ExceptionMessage"), reason));
}
