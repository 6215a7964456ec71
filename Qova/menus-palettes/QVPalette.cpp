/*
 * Turns one palette dictionary into a floating window of buttons and runs it from activation to
 * release. The constructor reads the settings, resolves the items, has build() lay out the window,
 * and then links the palette to its launchers and contexts. Activations are counted: the first may
 * show the window, the last to go hides it. Pointer events from the window feed two flags and a
 * single-shot timer, which decide when it turns opaque and open or transparent and folded.
 * beforeDealloc() undoes the links and must run while the launchers and contexts manager still
 * exist.
 */
#include "QVPalette.h"

#include "QVActionsManager.h"
#include "QVAppl.h"
#include "QVContextsManager.h"
#include "QVFloatingMenu.h"
#include "QVLauncher.h"
#include "QVLaunchersManager.h"
#include "QVMainThread.h"
#include "QVMenu.h"
#include "QVMenusLog.h"
#include "QVObjectDictValues.h"
#include "QVPaletteWindow.h"
#include "QVShortcut.h"
#include "QVShortcutsManager.h"

#include <QVAction.h>
#include <TextForms.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cmath>

using namespace QVObjectDictValues;

namespace {

// One delay for all palettes, in seconds. It is read when the pointer leaves, so a new value
// counts from the next exit and not for a timer already running.
std::atomic<double> s_deactivateDelay {0.0};

// Without a primary screen the size is 0 by 0, and the palette is still built and placed against
// that empty size.
QSizeF mainScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? QSizeF(screen->geometry().size()) : QSizeF(0, 0);
}

} // namespace

void QVPalette::setDeactivateDelay(double seconds)
{
    // NaN, infinity and negative values become 0, so the conversion to milliseconds in
    // mouseExited() never gets a negative or non-finite number.
    s_deactivateDelay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

double QVPalette::deactivateDelay()
{
    return s_deactivateDelay;
}

QVPalette::QVPalette(const QVariantMap &dictionary)
{
    const QLoggingCategory &log = lcQVPalettes();
    m_name = stringValue(dictionary, "palettename", QStringLiteral("palette"), log);
    const QString where = QStringLiteral("QVPalette '%1'").arg(m_name);
    m_id = idValue(dictionary, "paletteID", where, log);
    m_showActive = boolValue(dictionary, "paletteshowactive", where, log);
    m_origin = intValue(dictionary, "palettelocationorigin", where, log);
    m_location = qova::pointFromString(stringValue(dictionary, "palettelocation", where, log));
    m_titleOutside = boolValue(dictionary, "palettetitleoutside", where, log);
    // Held to 0..100 so that outsideOpacity() stays within 0.0..1.0: a stored 130 becomes 100,
    // which gives opacity 0.
    m_outsideTransparency = std::clamp(intValue(dictionary, "paletteoutsidetransparency", where, log), 0, 100);
    bool clamped = false;
    m_itemsInWidth
        = QVPaletteGeometry::effectiveItemsInWidth(intValue(dictionary, "paletteitemsinwidth", where, log), &clamped);
    if (clamped)
        qCWarning(lcQVPalettes, "%s: \"paletteitemsinwidth\" is %d; read as 1 item per row", qPrintable(where),
            intValue(dictionary, "paletteitemsinwidth", where, log));
    m_itemType = intValue(dictionary, "paletteitemstype", where, log);
    m_imageSize = std::clamp(intValue(dictionary, "paletteitemsimagesize", where, log), 0, 1024);
    m_fontSize = std::clamp(intValue(dictionary, "paletteitemsfontsize", where, log), 0, 512);

    QList<Item> items;
    for (const QVariant &value : listValue(dictionary, "paletteitems", where, log)) {
        const QVariantMap item = mapValue(value, "an item", where, log);
        // An inactive item is dropped before its reference is looked up, so it leaves no gap in
        // the grid and causes no warning about a missing target.
        if (item.isEmpty() || !boolValue(item, "paletteitemactive", where, log))
            continue;
        const int type = intValue(item, "paletteitemtype", where, log);
        const QVariantMap params
            = mapValue(item.value(QStringLiteral("paletteitemparams")), "\"paletteitemparams\"", where, log);
        Item object;
        // An Item that gets past this point holds exactly one of the two pointers; build() relies
        // on it and takes the action whenever the shortcut is null.
        if (type == 1)
            object.shortcut = QVShortcutsManager::sharedManager().shortcutWithID(
                idValue(params, "paletteitemshortcutID", where, log));
        else if (type == 2)
            object.action
                = QVActionsManager::sharedManager().actionWithID(idValue(params, "paletteitemactionID", where, log));
        else
            continue;
        // The number in the warning is the first value of the params map, or 0 when the map is
        // empty.
        if (!object.shortcut && !object.action) {
            qCWarning(lcQVPalettes, "%s: the item {paletteitemtype = %d, paletteitemparams = %s} names no %s; left out",
                qPrintable(where), type,
                qPrintable(QString::number(params.isEmpty() ? 0 : params.first().toLongLong())),
                type == 1 ? "shortcut" : "action");
            continue;
        }
        items.append(object);
    }
    // The window is built before any launcher or context learns of this palette, so a call to show
    // it that comes during linking finds a window.
    build(items);

    for (quint32 launcherID :
        activeReferenceIDs(dictionary, "palettelaunchers", "cutlauncheractive", "cutlauncherID", where, log)) {
        if (auto launcher = QVLaunchersManager::shared().launcherWithID(launcherID))
            m_launchers.push_back(launcher);
    }
    // Launchers are held weakly: the palette does not keep them alive, and one that has gone is
    // skipped here and in setObjectActivated().
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launcher->addLinkedObject(this);
    }
    m_contextIDs = activeReferenceIDs(dictionary, "palettecontexts", "cutcontextactive", "cutcontextID", where, log);
    // Linked last, when the window and the launcher list are complete. The IDs are kept because
    // beforeDealloc() has to unlink with the same list.
    QVContextsManager::sharedManager().linkObject(*this, m_contextIDs);
}

QVPalette::~QVPalette()
{
    if (!m_dealt)
        beforeDealloc();
}

// Works from the inside out: item names give the text size, that gives the cell, and cell times
// grid gives the content size of the window. Names, positions and items share one index, so their
// order must stay the same.
void QVPalette::build(const QList<Item> &items)
{
    using namespace QVPaletteGeometry;
    QStringList names;
    for (const Item &item : items)
        names << (item.shortcut ? item.shortcut->nameValue() : item.action->nameValue());
    const Grid grid = gridFor(int(items.size()), m_itemsInWidth);
    // Measuring depends on the item type; a type that needs no text passes a size of 0 by 0 to the
    // cell computation.
    const QSizeF text = measuresText(m_itemType) ? largestTextSize(names, m_fontSize) : QSizeF(0, 0);
    const Cell cell = cellForItemType(m_itemType, float(text.width()), float(text.height()), m_imageSize);
    // Rounded up so that fractional cells are not cut off: 3 columns of 40.5 make 121.5, hence a
    // content width of 122.
    const QSize content(int(std::ceil(grid.columns * cell.width)), int(std::ceil(grid.rows * cell.height)));

    m_window = std::make_unique<QVPaletteWindow>(m_name, content);
    const QRectF area = contentRect(m_location, m_origin, mainScreenSize(), grid, cell);
    m_window->move(windowTopLeft(area));

    const QList<QPoint> positions = buttonPositions(int(items.size()), grid, cell);
    const QSize buttonSize(int(std::ceil(cell.width)), int(std::ceil(cell.height)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        QImage image;
        if (cell.showsImage) {
            image = item.shortcut ? item.shortcut->imageValueWithSize(m_imageSize)
                                  : item.action->imageValueWithSize(m_imageSize);
            // An item without an image gets the default icon. With an image size of 0 there is
            // nothing to scale to, and the image stays null.
            if (image.isNull() && m_imageSize > 0)
                image = QVMenu::defaultIcon().scaled(
                    m_imageSize, m_imageSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // The button is a child of the content area, so it is deleted with the window and needs no
        // owner here.
        auto *button = new QVPaletteButton(cell.showsTitle ? names[i] : QString(), image, cell.imagePosition,
            m_imageSize, m_fontSize, m_window->contentArea());
        button->setGeometry(QRect(positions[i], buttonSize));
        QVFloatingMenu::markPaletteButton(button);
        if (item.shortcut) {
            // The click handler holds the shortcut weakly: a button never prolongs the life of its
            // target, and a click after the target has gone does nothing.
            std::weak_ptr<QVShortcut> weak = item.shortcut;
            QObject::connect(button, &QAbstractButton::clicked, button, [weak] {
                if (auto target = weak.lock())
                    target->runObject();
            });
            // Enabled while the shortcut is active; it follows the shortcut from now on.
            button->setEnabled(item.shortcut->isActive());
            item.shortcut->addButton(button);
        } else {
            // Same weak hold as for a shortcut, but the button is not registered with the action,
            // and its enabled state is left as created.
            std::weak_ptr<QVAction> weak = item.action;
            QObject::connect(button, &QAbstractButton::clicked, button, [weak] {
                if (auto target = weak.lock())
                    target->runObject();
            });
        }
    }
    // These handlers capture the palette itself. The window is their context object and belongs to
    // the palette, so the connections end when it is destroyed.
    QObject::connect(m_window.get(), &QVPaletteWindow::pointerEntered, m_window.get(), [this] { mouseEntered(); });
    QObject::connect(m_window.get(), &QVPaletteWindow::pointerExited, m_window.get(), [this] { mouseExited(); });
    QObject::connect(m_window.get(), &QVPaletteWindow::closeClicked, m_window.get(), [this] { hidePalette(); });
    m_exitTimer = new QTimer(m_window.get());
    m_exitTimer->setSingleShot(true);
    QObject::connect(m_exitTimer, &QTimer::timeout, m_window.get(), [this] { pointerExitPalette(); });
}

double QVPalette::outsideOpacity() const
{
    // Transparency 30 gives 0.7. Dividing by 100.0 rather than 100 keeps the fraction.
    return (100 - m_outsideTransparency) / 100.0;
}

bool QVPalette::isVisible() const
{
    return m_window && m_window->isVisible();
}

// Several contexts may hold the palette active at once, so calls are counted. On, on, off, off
// takes the count through 1, 2, 1, 0: the first call activates, the two in the middle change only
// the count, and the last one deactivates and hides.
void QVPalette::setObjectActivated(bool activated)
{
    if (!ensureMainThread(
            lcQVPalettes(), "QVPalette setObjectActivated", [this, activated] { setObjectActivated(activated); }))
        return;
    if (activated) {
        // The old count is tested, so the code below runs only on the step from 0 to 1.
        if (m_activatedCount++ != 0)
            return;
        m_isActivated = true;
        if (m_showActive)
            showPalette();
        for (const auto &weak : m_launchers) {
            if (auto launcher = weak.lock())
                launcher->activateObject(this);
        }
        return;
    }
    // A deactivation without a matching activation is ignored; a negative count would make the
    // next activation miss the step from 0.
    if (m_activatedCount < 1)
        return;
    if (m_activatedCount-- != 1)
        return;
    // Cleared before the launchers are told, so one that asks isActive() during the call sees the
    // new state.
    m_isActivated = false;
    for (const auto &weak : m_launchers) {
        if (auto launcher = weak.lock())
            launcher->deactivateObject(this);
    }
    hidePalette();
}

// Toggles the window, but only while the palette is active; a launch of an inactive palette is
// ignored.
void QVPalette::runObject()
{
    if (!ensureMainThread(lcQVPalettes(), "QVPalette runObject", [this] { runObject(); }))
        return;
    if (!m_isActivated)
        return;
    if (isVisible())
        hidePalette();
    else
        showPalette();
}

void QVPalette::showPalette()
{
    if (!ensureMainThread(lcQVPalettes(), "QVPalette showPalette", [this] { showPalette(); }))
        return;
    if (!m_window || m_window->isVisible())
        return;
    // The palette appears in its pointer-outside look, folded if so configured. The flags and
    // timer are reset to match, and the next enter event opens it.
    if (m_titleOutside)
        m_window->setCollapsed(true);
    m_window->setWindowOpacity(outsideOpacity());
    m_pointerToExit = false;
    m_pointerEntered = false;
    m_exitTimer->stop();
    m_window->show();
    m_window->raise();
    if (QVAppl::TraceAppEng())
        qCInfo(lcQVPalettes, "QVPalette showPalette '%s'", qPrintable(m_name));
}

void QVPalette::hidePalette()
{
    if (!ensureMainThread(lcQVPalettes(), "QVPalette hidePalette", [this] { hidePalette(); }))
        return;
    if (!m_window || !m_window->isVisible())
        return;
    // A pending exit is cancelled so that the timer cannot fire for a hidden window or carry over
    // into the next showing.
    m_exitTimer->stop();
    m_pointerToExit = false;
    m_pointerEntered = false;
    m_window->hide();
}

void QVPalette::mouseEntered()
{
    m_pointerEntered = true;
    // The pointer came back within the delay. The window has not been folded or dimmed yet, so
    // cancelling the timer is enough.
    if (m_pointerToExit) {
        m_pointerToExit = false;
        m_exitTimer->stop();
        return;
    }
    pointerEnterPalette();
}

void QVPalette::mouseExited()
{
    // A further exit while one is pending does not restart the delay.
    if (m_pointerToExit)
        return;
    m_pointerToExit = true;
    m_pointerEntered = false;
    // A delay of 0.25 s starts a 250 ms timer. With 0 the timer still fires from the event loop,
    // not inside this call.
    m_exitTimer->start(int(std::lround(deactivateDelay() * 1000)));
}

void QVPalette::pointerEnterPalette()
{
    m_window->setWindowOpacity(1.0);
    if (m_titleOutside)
        m_window->setCollapsed(false);
}

// Timer end of mouseExited(). Clearing m_pointerToExit as the last step lets the next exit start a
// new delay.
void QVPalette::pointerExitPalette()
{
    if (m_pointerEntered)
        return;
    if (m_titleOutside)
        m_window->setCollapsed(true);
    m_window->setWindowOpacity(outsideOpacity());
    m_pointerToExit = false;
}

// Runs once, either from the manager's reset or from the destructor. It breaks the links and
// clears the activation state but does not hide the window; a caller that wants it gone first
// calls hidePalette().
void QVPalette::beforeDealloc()
{
    if (m_dealt)
        return;
    m_dealt = true;
    // The launchers are released with the current activation state, so m_isActivated must not be
    // cleared before this call.
    releaseLaunchers(m_launchers, m_isActivated);
    m_launchers.clear();
    QVContextsManager::sharedManager().unlinkObject(*this, m_contextIDs);
    m_isActivated = false;
    m_activatedCount = 0;
}
