/*
 * Tells the user which USB devices are absent and lets them ask not to be told again. A caller
 * hands device maps to showMissingDevices, which turns them into one line of names, fills the two
 * labels and brings the window to the front. The OK button and a window close both go through
 * rememberCheckBox, so the choice is stored when the window goes away, not when the box is
 * clicked. The stored choice is not read here, so showMissingDevices opens the window whatever it
 * says.
 */
#include "QVMissingDevicesWindow.h"

#include "QVAppl.h"
#include "QVApplLog.h"
#include "QVUtility.h"

#include <UserDefaults.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return QVUtility::localized(QString::fromLatin1(key));
}

} // namespace

QVMissingDevicesWindow::QVMissingDevicesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_title(new QLabel(this))
    , m_description(new QLabel(this))
    , m_dontShowAgain(new QCheckBox(text("USBDontShowAgain"), this))
{
    setObjectName(QStringLiteral("QVUSBMissingPanel"));
    setWindowTitle(text("USBMissingWindowTitle"));
    auto *layout = new QVBoxLayout(this);
    QFont font = m_title->font();
    font.setBold(true);
    m_title->setFont(font);
    m_title->setWordWrap(true);
    m_description->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShowAgain);
    bottom->addStretch();
    auto *ok = new QPushButton(text("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QVMissingDevicesWindow::USBMissingPanel);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
}

QString QVMissingDevicesWindow::showMissingDevices(const QVariantList &devices)
{
    QStringList names;
    for (const QVariant &entry : devices) {
        const QVariantMap device = entry.toMap();
        const QVariant nameValue = device.value(QStringLiteral("deviceName"));
        // A name that is absent, empty or not a string becomes "Unknown", and the duplicate test
        // below treats that word like a real name. Entries "A", "A" and two without a name thus
        // give "A, Unknown".
        const QString name = nameValue.metaType().id() == QMetaType::QString && !nameValue.toString().isEmpty()
            ? nameValue.toString()
            : QStringLiteral("Unknown");
        if (names.contains(name)) {
            qCInfo(lcQVAppl, "duplicated %s", qPrintable(name));
            continue;
        }
        names.append(name);
        qCInfo(lcQVAppl).nospace() << "misisng: " << name << " - " << device;
    }
    const QString list = names.join(QStringLiteral(", "));
    m_title->setText(text("DeviceNotFound").arg(list));
    m_description->setText(text("USBLauncherUnabled"));
    // The engine is a background program: its windows must not open behind the user's work.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing a window flag hides a widget that is already visible, so show() has to come after
    // it.
    show();
    raise();
    activateWindow();
    return list;
}

QString QVMissingDevicesWindow::titleText() const
{
    return m_title->text();
}

void QVMissingDevicesWindow::rememberCheckBox()
{
    // An unchecked box leaves the stored value alone: this method can set it to true but not back.
    if (!m_dontShowAgain->isChecked())
        return;
    auto &defaults = qova::UserDefaults::shared();
    defaults.setBool(true, QString::fromLatin1(kMissingWindowKey));
    defaults.synchronize();
}

void QVMissingDevicesWindow::USBMissingPanel()
{
    rememberCheckBox();
    // hide() sends no close event, so closeEvent does not run on this path and the box has to be
    // stored above.
    hide();
}

void QVMissingDevicesWindow::closeEvent(QCloseEvent *event)
{
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVAppl, "QVAppl windowWillClose %s %d", qPrintable(windowTitle()), m_dontShowAgain->isChecked());
    rememberCheckBox();
    event->accept();
    QVUtility::sharedUtility()->activateLastProcess();
}
