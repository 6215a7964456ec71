#pragma once

#include <QWidget>

class QPlainTextEdit;

/// The engine's report as the editor shows it: "Report.plist" (day keys "%Y%m%d" to that day's
/// text) read at the first need, then the lines the engine posts appended as they come.
class QVEReportWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QVEReportWindow(QWidget *parent = nullptr);

    /// The report file read ("Report.plist" in the objects folder); settable for tests.
    void setReportPath(const QString &path) { m_reportPath = path; }
    bool isLoaded() const { return m_loaded; }
    /// Reads the report file once: its days in ascending order.
    void initReport();
    void addToReport(const QString &line);
    /// Shows the window in front, scrolled to the end.
    void showReport();
    /// Empties the text and has the engine empty its file ("cleanreport").
    void cleanReport();
    QString text() const;
    QPlainTextEdit *textView() const { return m_text; }

private:
    QPlainTextEdit *m_text;
    QString m_reportPath;
    bool m_loaded = false;
};
