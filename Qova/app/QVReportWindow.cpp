/*
 * Displays the report text and passes the user's wishes on as signals. The Clean button changes
 * nothing here: it emits cleanRequested, and the text goes away when the receiver calls
 * setReportText. The Close button and the window manager both end in closeEvent, which emits
 * closed, and that signal hands the front back to the last process.
 */
#include "QVReportWindow.h"

#include "Bundle.h"
#include "QVUtility.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

QString engineString(const char *key, const char *englishText)
{
    return qova::Bundle::mainBundle()->localizedString(QString::fromLatin1(key), QString::fromUtf8(englishText));
}

} // namespace

QVReportWindow::QVReportWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_text(new QPlainTextEdit(this))
    , m_clean(new QPushButton(engineString("ReportClean", "Clean"), this))
    , m_close(new QPushButton(engineString("ReportClose", "Close"), this))
{
    setObjectName(QStringLiteral("QVReportWindow"));
    setWindowTitle(engineString("ReportTitle", "Qova Report"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_close->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_clean);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(m_clean, &QPushButton::clicked, this, &QVReportWindow::cleanRequested);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &QVReportWindow::closed, this, [] { QVUtility::sharedUtility()->activateLastProcess(); });
}

void QVReportWindow::setReportText(const QString &text)
{
    m_text->setPlainText(text);
}

void QVReportWindow::appendReportText(const QString &line)
{
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::End);
    // Inserted as is, because appendPlainText would start a new paragraph for each call: "a\n" and
    // "b\n" would get an empty line between them. The separate cursor does not scroll the view;
    // scrollToEnd does that.
    cursor.insertText(line);
}

QString QVReportWindow::reportText() const
{
    return m_text->toPlainText();
}

void QVReportWindow::scrollToEnd()
{
    m_text->moveCursor(QTextCursor::End);
    m_text->ensureCursorVisible();
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void QVReportWindow::centerOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    // move() places the frame, not the inner area, so the frame rectangle is the one centred. A
    // 560 x 420 frame on a free area of 1920 x 1080 at the origin lands at 680, 330.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void QVReportWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
