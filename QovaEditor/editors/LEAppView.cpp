/*
 * Edits an application name and an event code, both held as members that the two widgets mirror.
 * displayWithParams loads them without an undo step; later choices by the user run through
 * setApplication, which registers the inverse before it changes anything. validate comes before
 * writeParams, which copies out the members without checking them.
 */
#include "LEAppView.h"

#include "ApplicationMenuButton.h"
#include "DesktopApplications.h"
#include "EditorApplicationLookups.h"
#include "LauncherEditorAlerts.h"
#include "UndoManager.h"

#include <QComboBox>
#include <QFormLayout>

using namespace LauncherEditorAlerts;

namespace {

const QString kApp = QStringLiteral("launcherapplicationapp");
const QString kEvent = QStringLiteral("launcherapplicationtype");

} // namespace

LEAppView::LEAppView(QWidget *parent)
    : QWidget(parent)
    , m_appButton(new ApplicationMenuButton(this))
    , m_eventButton(new QComboBox(this))
{
    setObjectName(QStringLiteral("LEAppView"));
    useEditorLookups(m_appButton);
    m_eventButton->setAccessibleName(LauncherEditorAlerts::text(QStringLiteral("TexteEvent")));
    // The item data is the code stored under kEvent; selection and reading go by it, not by the
    // title.
    m_eventButton->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteIsLaunched")), 0);
    m_eventButton->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteQuits")), 1);
    m_eventButton->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteComesToTheFront")), 2);
    m_eventButton->addItem(LauncherEditorAlerts::text(QStringLiteral("TexteLeavesTheFront")), 3);
    auto *form = new QFormLayout(this);
    form->addRow(LauncherEditorAlerts::text(QStringLiteral("TexteWhen")), m_appButton);
    form->addRow(QString(), m_eventButton);
    connect(m_appButton, &ApplicationMenuButton::applicationChosen, this, &LEAppView::modifyApplicationFromMenu);
    connect(m_appButton, &ApplicationMenuButton::otherRequested, this, &LEAppView::modifyAppApplication);
    // activated comes only from the user's choice, so setCurrentIndex in selectEvent can't start
    // another undo step.
    connect(m_eventButton, &QComboBox::activated, this, &LEAppView::modifyAppEvent);
}

LEAppView::~LEAppView()
{
    // The registered inverses capture this, so they have to go before the view does.
    if (m_undo)
        m_undo->removeAllActionsWithTarget(this);
}

void LEAppView::displayWithParams(const QVariantMap &params)
{
    m_lastApplication = params.value(kApp).toString();
    m_appButton->setApplicationName(m_lastApplication);
    m_lastEvent = params.value(kEvent).toInt();
    selectEvent(m_lastEvent);
}

void LEAppView::selectEvent(int event)
{
    // A code without an entry shows the first one, but m_lastEvent keeps it: a stored 7 shows
    // entry 0 and is still written as 7 unless the user picks an event.
    const int index = m_eventButton->findData(event);
    m_eventButton->setCurrentIndex(index < 0 ? 0 : index);
}

void LEAppView::modifyApplicationFromMenu(const QString &path)
{
    const QString name = DesktopApplications::applicationNameForPath(path);
    setApplication(name, m_lastEvent, false,
        format(QStringLiteral("AnnulerModifierApplication"), {DesktopApplications().displayNameForPath(path)}));
}

void LEAppView::modifyAppApplication()
{
    const auto path = ApplicationMenuButton::chooseApplication(m_appButton->applicationPath());
    if (!path)
        return;
    // Compares names, not paths: the same file name in another folder leaves no undo step.
    if (DesktopApplications::applicationNameForPath(*path) == m_lastApplication)
        return;
    modifyApplicationFromMenu(*path);
}

void LEAppView::modifyAppEvent()
{
    const int event = m_eventButton->currentData().toInt();
    if (event == m_lastEvent)
        return;
    setApplication(m_lastApplication, event, false,
        format(QStringLiteral("AnnulerModifierAppEvent"), {m_eventButton->currentText()}));
}

void LEAppView::setApplication(const QString &name, int eventType, bool isUndo, const QString &undoString)
{
    // Captures the old pair before it is overwritten. Running the inverse comes back here with
    // isUndo true, registers the pair it replaces and sets no title, as its string is empty.
    // Without an undo manager the change still applies.
    if (m_undo) {
        const QString oldName = m_lastApplication;
        const int oldEvent = m_lastEvent;
        m_undo->registerUndoWithTarget(
            this, [this, oldName, oldEvent] { setApplication(oldName, oldEvent, true, {}); });
        if (!isUndo)
            m_undo->setActionName(undoString);
    }
    if (name != m_lastApplication) {
        m_lastApplication = name;
        m_appButton->setApplicationName(name);
    }
    if (eventType != m_lastEvent) {
        m_lastEvent = eventType;
        selectEvent(eventType);
    }
}

bool LEAppView::validate()
{
    // A name made only of spaces counts as none.
    if (!m_lastApplication.trimmed().isEmpty())
        return true;
    alert(QStringLiteral("ImpossibleChangement"), QStringLiteral("AucuneApplication"), {QStringLiteral("OK")});
    return false;
}

void LEAppView::writeParams(QVariantMap &params) const
{
    params.insert(kApp, m_lastApplication);
    params.insert(kEvent, m_lastEvent);
}
