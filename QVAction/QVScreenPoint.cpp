/*
 * Hands a request for a screen point to the one picker installed for the whole program, or answers
 * nullopt itself when none is installed.
 */
#include "QVScreenPoint.h"

#include "QVActionLog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

QVScreenPoint::Picker &installed()
{
    static QVScreenPoint::Picker picker;
    return picker;
}

} // namespace

void QVScreenPoint::installPicker(Picker picker)
{
    installed() = std::move(picker);
}

void QVScreenPoint::pickScreenPoint(QWidget *askingWindow, Done done)
{
    if (installed()) {
        installed()(askingWindow, std::move(done));
        return;
    }
    qCInfo(lcQVAction, "QVScreenPoint pickScreenPoint: this program picks no point on the screen");
    if (!done)
        return;
    // The queued call runs done from the event loop, after this method has returned.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
    else
        done(std::nullopt);
}
