#pragma once

#include <QObject>
#include <QString>

/// The feedback mail: its address with the editor's version and the system, the Send Feedback
/// command, and the alert and mail offer when an error reaches the event loop.
class QVEFeedbackMail : public QObject
{
    Q_OBJECT

public:
    /// The editor's version is read from its bundle.
    explicit QVEFeedbackMail(const QString &editorBundlePath, QObject *parent = nullptr);

    /// The text percent-escaped for a mail address (UTF-8; only unreserved characters kept).
    static QString stringForMail(const QString &text);
    /// The feedback mail's address ("mailto:...").
    QString feedbackMailURL(const QString &subjectKey, const QString &bodyKey, const QString &reason = {}) const;
    /// Opens a new feedback mail.
    void sendFeedback();
    /// An exception reached the event loop: the alert and the mail offer; the editor goes on.
    void exceptionOccurred(const QString &reason);

Q_SIGNALS:
    /// A mail or web address the editor opens.
    void openingURL(const QString &url);

private:
    void openURL(const QString &url);

    QString m_editorBundlePath;
};
