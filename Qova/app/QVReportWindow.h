#pragma once

#include <QWidget>

class QCloseEvent;
class QPlainTextEdit;
class QPushButton;

/// The engine's report window: the report's text, read-only, with a Clean button (empties the
/// report) and a Close button.
class QVReportWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QVReportWindow(QWidget *parent = nullptr);

    void setReportText(const QString &text);
    /// Appends the line as it is: lines carry their own line ends.
    void appendReportText(const QString &line);
    QString reportText() const;
    /// Makes the last character visible.
    void scrollToEnd();
    void centerOnScreen();

    QPushButton *cleanButton() const { return m_clean; }
    QPushButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void cleanRequested();
    /// The window was closed (its Close button or the window manager): the engine gives the
    /// front back to the application that had it.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPlainTextEdit *m_text;
    QPushButton *m_clean;
    QPushButton *m_close;
};
