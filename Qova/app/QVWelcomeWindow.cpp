#include "QVWelcomeWindow.h"

#include <Bundle.h>

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVEditorLink.h"
#include "QVEngineFolders.h"
#include "QVUtility.h"

#include <UserDefaults.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return QVUtility::localized(QString::fromLatin1(key));
}

// The page of the setting when it holds a web address, else the local page of the guide in the
// bundle's resources that stands for it (the guide, the tutorial, the examples).
QUrl pageAddress(const char *urlKey)
{
    const QUrl url(qova::UserDefaults::shared().stringForKey(QString::fromLatin1(urlKey)).trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return url;
    QString page;
    if (qstrcmp(urlKey, QVWelcomeWindow::kDocumentationURLKey) == 0)
        page = QStringLiteral("index.html");
    else if (qstrcmp(urlKey, QVWelcomeWindow::kTutorialURLKey) == 0)
        page = QStringLiteral("tutorial.html");
    else if (qstrcmp(urlKey, QVWelcomeWindow::kExamplesURLKey) == 0)
        page = QStringLiteral("examples.html");
    if (page.isEmpty())
        return {};
    const QString path = qova::Bundle::mainBundle()->resourcePath() + QStringLiteral("/Help/") + page;
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

void bringToFront(QWidget *window)
{
    // The engine is a background program: its window opens in front of the user's work, as an
    // ordinary window that the editor's alerts and menus may cover.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

QVWelcomeWindow::QVWelcomeWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dontShowAgain(new QCheckBox(text("NUDontShowAgain"), this))
{
    setObjectName(QStringLiteral("QVNewUserPanel"));
    setWindowTitle(text("NUTitle"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(text("NUTitle"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    auto *message = new QLabel(text("NUMessage"), this);
    message->setWordWrap(true);
    layout->addWidget(message);

    auto *pages = new QHBoxLayout;
    pages->addWidget(addPageButton("NUDocumentation", kDocumentationURLKey, &QVWelcomeWindow::NUDocumentation));
    pages->addWidget(addPageButton("NUTutorial", kTutorialURLKey, &QVWelcomeWindow::NUTutorial));
    pages->addWidget(addPageButton("NUExamples", kExamplesURLKey, &QVWelcomeWindow::NUExamples));
    layout->addLayout(pages);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShowAgain);
    bottom->addStretch();
    auto *editor = new QPushButton(text("NUEditor"), this);
    editor->setObjectName(QStringLiteral("NUEditor"));
    connect(editor, &QPushButton::clicked, this, &QVWelcomeWindow::NUEditor);
    bottom->addWidget(editor);
    auto *close = new QPushButton(text("NUClose"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(close);
    layout->addLayout(bottom);
}

QPushButton *QVWelcomeWindow::addPageButton(const char *titleKey, const char *urlKey, void (QVWelcomeWindow::*slot)())
{
    auto *button = new QPushButton(text(titleKey), this);
    button->setObjectName(QString::fromLatin1(titleKey));
    const QUrl url = pageAddress(urlKey);
    button->setEnabled(!url.isEmpty());
    button->setToolTip(url.isEmpty()
            ? QStringLiteral("Set the page's address in the setting %1").arg(QLatin1String(urlKey))
            : url.toString());
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

void QVWelcomeWindow::showInFront()
{
    bringToFront(this);
}

void QVWelcomeWindow::openPage(const char *urlKey)
{
    const QUrl url = pageAddress(urlKey);
    if (url.isEmpty()) {
        qCWarning(lcQVAppl, "QVAppl: the setting %s holds no web address and no local page stands for it", urlKey);
        return;
    }
    QDesktopServices::openUrl(url);
}

void QVWelcomeWindow::NUDocumentation()
{
    openPage(kDocumentationURLKey);
}

void QVWelcomeWindow::NUTutorial()
{
    openPage(kTutorialURLKey);
}

void QVWelcomeWindow::NUExamples()
{
    openPage(kExamplesURLKey);
}

void QVWelcomeWindow::NUEditor()
{
    QVEditorLink::NUEditor();
}

void QVWelcomeWindow::closeEvent(QCloseEvent *event)
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl windowWillClose New UserPanel");
    // The key that showed the window was taken away when it showed: the window comes back
    // only after another first-run copy or with the Option key held at start, whether the box
    // is ticked or not.
    if (m_dontShowAgain->isChecked()) {
        auto &defaults = qova::UserDefaults::shared();
        defaults.removeObject(QString::fromLatin1(QVEngineFolders::kNewUserWindowKey));
        defaults.synchronize();
    }
    event->accept();
    // The engine steps back: the front goes to the application the user was in.
    QVUtility::sharedUtility()->activateLastProcess();
}
