/*
 * Builds the library window, a tab widget over three trees that are each run by a viewer. The
 * viewers exist from construction on, but their models are made only by the first display. Each
 * tree's object name doubles as its tab's identifier, which is saved with the window's state and
 * looked up again when that is restored.
 */
#include "QVELibrary.h"

#include "QVELibraryViewer.h"

#include <QVEStrings.h>
#include <TextForms.h>

#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

QVELibrary::QVELibrary(QVEListsHost host, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("QVELibrary"));
    setWindowTitle(QVEStrings::localized(QStringLiteral("Bibliotheque"), QStringLiteral("Library")));
    setAccessibleName(windowTitle());
    m_tabs->setAccessibleName(QStringLiteral("Library Tabs"));
    struct Tab
    {
        QVELibraryViewer::Kind kind;
        const char *key;
        const char *fallback;
    };
    // The order here fixes the tab numbers: entry 0 becomes tab 1, for the public functions and
    // the saved state alike.
    const Tab tabs[] = {{QVELibraryViewer::Kind::Launchers, "Declencheurs", "Launchers"},
        {QVELibraryViewer::Kind::Actions, "Actions", "Actions"},
        {QVELibraryViewer::Kind::Contexts, "Contextes", "Contexts"}};
    for (int i = 0; i < 3; ++i) {
        m_viewers[i] = new QVELibraryViewer(tabs[i].kind, host, this);
        QTreeView *tree = m_viewers[i]->outline();
        tree->setObjectName(QString::number(i + 1)); // the tab's identifier
        // addTab() gives the tree a new parent, so the tab widget deletes it from now on, while
        // the viewer stays a child of this window.
        m_tabs->addTab(
            tree, QVEStrings::localized(QString::fromLatin1(tabs[i].key), QString::fromLatin1(tabs[i].fallback)));
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    resize(420, 520);
}

QVELibrary::~QVELibrary() = default;

QVELibraryViewer *QVELibrary::viewer(int tab) const
{
    return tab >= 1 && tab <= 3 ? m_viewers[tab - 1] : nullptr;
}

void QVELibrary::display(int tab)
{
    if (!m_connected) {
        // Connected once, never disconnected: the trees follow their stores from now on.
        for (QVELibraryViewer *viewer : m_viewers)
            viewer->connectViewer();
        m_connected = true;
    }
    if (tab >= 1 && tab <= 3)
        m_tabs->setCurrentIndex(tab - 1);
    // The window must be visible before it can be activated, so show() comes first.
    show();
    raise();
    activateWindow();
}

QVariantMap QVELibrary::libraryPref() const
{
    const QWidget *current = m_tabs->currentWidget();
    // geometry() leaves out the window frame, as setGeometry() does, so saving and restoring does
    // not shift the window.
    return {{QStringLiteral("displayed"), isVisible()},
        {QStringLiteral("rect"), qova::stringFromRect(QRectF(geometry()))},
        {QStringLiteral("selobject"), current ? current->objectName() : QString()}};
}

// An identifier that no tab carries leaves the current tab as it is.
void QVELibrary::selectTab(const QString &identifier)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->objectName() == identifier) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
}

void QVELibrary::setLibraryPref(const QVariantMap &state)
{
    const QRect frame = qova::rectFromString(state.value(QStringLiteral("rect")).toString()).toRect();
    // A rectangle without width or height is ignored, and the window keeps the geometry it has.
    if (frame.width() > 0 && frame.height() > 0)
        setGeometry(frame);
    // The tab is chosen first, because display() without a number keeps the tab that is current. A
    // false "displayed" does not hide a window already shown.
    selectTab(state.value(QStringLiteral("selobject")).toString());
    if (state.value(QStringLiteral("displayed")).toBool())
        display();
}
