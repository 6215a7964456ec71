/*
 * Shows the report text in a read-only window. The file is loaded lazily by initReport(), which
 * both addToReport() and showReport() call first, and m_loaded makes sure this happens once. After
 * that the view is the only copy held here: new lines are added to its document, and cleanReport()
 * empties it and tells the engine to do the same.
 */
#include "QVEReportWindow.h"

#include "QVEAppLog.h"
#include "QVEEngineLink.h"

#include <PropertyList.h>
#include <QVEFiles.h>
#include <QVEStrings.h>

#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

QVEReportWindow::QVEReportWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_text(new QPlainTextEdit(this))
{
    setWindowTitle(QVEStrings::localized(QStringLiteral("Rapport"), QStringLiteral("Report")));
    setAccessibleName(windowTitle());
    setObjectName(QStringLiteral("QVEReportWindow"));
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QVEStrings::localized(QStringLiteral("TexteRapport"), QStringLiteral("Report text")));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto *clear
        = new QPushButton(QVEStrings::localized(QStringLiteral("EffacerRapport"), QStringLiteral("Clear")), this);
    clear->setAccessibleName(clear->text());
    connect(clear, &QPushButton::clicked, this, &QVEReportWindow::cleanReport);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    resize(560, 380);
}

void QVEReportWindow::initReport()
{
    if (m_loaded)
        return;
    QString path = m_reportPath;
    if (path.isEmpty())
        path = QDir(QVEFiles::shared().prefsPathForDataType(1)).filePath(QStringLiteral("Report.plist"));
    // A missing file is normal and stays silent, while an existing one that fails to read is
    // logged. Either way the report counts as loaded and is not read again.
    bool ok = false;
    const QVariantMap days = qova::PropertyList::readDictionaryFile(path, &ok);
    if (!ok && QFile::exists(path))
        qCWarning(
            lcEditorLink, "QVEController initReport: %s cannot be read; the report shows empty", qPrintable(path));
    // The keys have a fixed width with the year first, so their text order is also the order of
    // the days.
    QStringList keys = days.keys();
    std::sort(keys.begin(), keys.end());
    QString text;
    for (const QString &key : std::as_const(keys))
        text += days.value(key).toString();
    m_text->setPlainText(text);
    m_loaded = true;
}

void QVEReportWindow::addToReport(const QString &line)
{
    // The engine writes its file before it posts the line: a file read because of this line
    // already ends with it, and the line would show twice.
    const bool loadedNow = !m_loaded;
    initReport();
    if (loadedNow && !line.isEmpty() && m_text->toPlainText().endsWith(line))
        return;
    // A separate cursor inserts the text, so the view's own cursor is not moved to the end. No
    // line break is added: the line has to bring its own.
    QTextCursor end(m_text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);
}

void QVEReportWindow::showReport()
{
    const bool firstShow = !m_loaded;
    initReport();
    // Subtracting half the window from the screen's centre gives the top left corner: for 560 by
    // 380 on a free area of 1920 by 1080 at the origin, (959, 539) minus (279, 189) is (680, 350).
    if (firstShow && !isVisible())
        move(screen() ? screen()->availableGeometry().center() - rect().center() : pos());
    show();
    raise();
    activateWindow();
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void QVEReportWindow::cleanReport()
{
    m_text->clear();
    // Clearing before any load must also count as loaded, or the next line would read the file and
    // could bring back the old text before the engine has emptied it.
    m_loaded = true;
    QVEEngineLink::sendCommand(QStringLiteral("cleanreport"));
}

QString QVEReportWindow::text() const
{
    return m_text->toPlainText();
}
