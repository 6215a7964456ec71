/*
 * Passes each event on to Qt inside a catch for all exceptions, and turns a caught one into a text
 * for the controller.
 */
#include "QVEApplication.h"

#include "QVEController.h"

#include <exception>

QVEApplication::QVEApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool QVEApplication::notify(QObject *receiver, QEvent *event)
{
    QString reason;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown exception");
    }
    // Without a controller the reason is dropped.
    if (QVEController *controller = QVEController::shared())
        controller->exceptionOccurred(reason);
    return false;
}
