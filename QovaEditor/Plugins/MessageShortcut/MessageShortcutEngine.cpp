// The engine half of the message family: shows the message as a modal alert on the engine's
// main thread (the host brings it there) while the run waits for the user's answer. The alert
// closes when the run is stopped.
#include "MessageShortcutData.h"

#include <PluginExport.h>
#include <QVAction.h>
#include <QVActionRunner.h>
#include <QVFamilyAction.h>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessage, "qova.plugins.message")

namespace {

// The user may take their time: the runner waits this long (a week) before it gives up.
constexpr double kAnswerDelay = 7 * 24 * 3600.0;

class MessageShortcut : public QVFamilyAction<MessageShortcutData>
{
public:
    MessageShortcut()
        : QVFamilyAction("MessageShortcut", lcMessage())
    {
    }
    double runDelay() const override { return kAnswerDelay; }

protected:
    void mendData(QStringList *problems) override
    {
        if (m_data.action != MessageShortcutData::kModelMessage)
            return;
        // An alert needs a first button; the editor never stores an empty one.
        if (m_data.button1.isEmpty()) {
            problems->append(QStringLiteral("\"Button1\" is empty; \"OK\" is shown"));
            m_data.button1 = QStringLiteral("OK");
        }
        for (int *buttonAction : {&m_data.buttonAction1, &m_data.buttonAction2}) {
            if (*buttonAction != MessageShortcutData::ButtonContinue
                && *buttonAction != MessageShortcutData::ButtonStop) {
                problems->append(
                    QStringLiteral("button action %1 is unknown; the button continues").arg(*buttonAction));
                *buttonAction = MessageShortcutData::ButtonContinue;
            }
        }
    }

    std::optional<QString> runActionFromObject(QVActionRunner &runner) override
    {
        if (m_data.action != MessageShortcutData::kModelMessage)
            return text("MessageModelUnknown", "This message action is of an unknown kind (%1).").arg(m_data.action);
        if (!runner.canGoRunning()) {
            qCDebug(lcMessage, "MessageShortcut run: %s not shown, the run was stopped", qPrintable(nameValue()));
            return std::nullopt;
        }
        const std::optional<int> shown
            = host()->runAlertPanelForRun(runner, m_data.message1, m_data.message2, m_data.button1, m_data.button2);
        if (!shown) {
            qCDebug(lcMessage, "MessageShortcut run: %s closed, the run was stopped", qPrintable(nameValue()));
            return text("MessageClosed", "The message was closed because its shortcut was stopped.");
        }
        const int answer = *shown;
        const bool second = answer == QVHostServices::AlertSecondButton && !m_data.button2.isEmpty();
        const int buttonAction = second ? m_data.buttonAction2 : m_data.buttonAction1;
        const QString button = second ? m_data.button2 : m_data.button1;
        qCDebug(lcMessage, "MessageShortcut run: %s answered with %s", qPrintable(nameValue()), qPrintable(button));
        if (buttonAction == MessageShortcutData::ButtonStop)
            return text("MessageStop", "Stopped by the button %1 of the message.").arg(button);
        return std::nullopt;
    }
};

} // namespace

std::shared_ptr<QVAction> MessageShortcutClass::createInstance() const
{
    return std::make_shared<MessageShortcut>();
}

QOVA_REGISTER_PLUGIN(MessageShortcut, registry, bundle)
{
    return registry.registerClass(std::make_shared<MessageShortcutClass>());
}
