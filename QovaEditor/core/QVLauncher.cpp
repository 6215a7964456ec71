/*
 * Holds one launcher: the dictionary it was read from, together with values taken out of it (type,
 * parameters, ID, frame, name, image). read() fills these once, and the setters then update the
 * dictionary and the matching field together before changed() announces the launcher's ID to the
 * shared manager. Static functions work on bare dictionaries, to name them or to build new ones
 * with IDs from a shared counter. The launcher also holds its open editor and passes key, HID and
 * window events to it. Before deletion, canDeleteWithMessage asks about users, and willDelete ends
 * the editing and drops the references.
 */
#include "QVLauncher.h"

#include "QVELaunchersManager.h"

#include "QVEHooks.h"
#include "QVEIDs.h"
#include "QVEImages.h"
#include "QVEStrings.h"
#include "QVEValues.h"
#include "QVEditorLog.h"
#include "QVHostServices.h"

#include "KeyText.h"
#include "UndoManager.h"

#include <QFileInfo>
#include <limits>

using namespace QVEValues;

namespace {

// The ID, type, parameters and frame are keys of the launcher's dictionary itself; those from
// kKeyCode on belong in the dictionary stored under kParams. These strings are the data format:
// after a change to one, existing dictionaries would read as if the value were absent.
const QString kID = QStringLiteral("launcherID");
const QString kType = QStringLiteral("launchertype");
const QString kParams = QStringLiteral("launcherparams");
const QString kRect = QStringLiteral("launchereditorrect");
const QString kKeyCode = QStringLiteral("launcherkeycode");
const QString kKeySecond = QStringLiteral("launcherkeysecondcode");
const QString kKeyRelease = QStringLiteral("launcherkeyrelease");
const QString kKeyRepeat = QStringLiteral("launcherkeyrepeat");
const QString kKeyRepeatDelay = QStringLiteral("launcherkeyrepeatdelay");
const QString kDateType = QStringLiteral("launcherdatetype");
const QString kDateTime = QStringLiteral("launcherdatetime");
const QString kDateDays = QStringLiteral("launcherdatedays");
const QString kDateWarn = QStringLiteral("launcherdatewarnover");
const QString kAppType = QStringLiteral("launcherapplicationtype");
const QString kAppApp = QStringLiteral("launcherapplicationapp");
const QString kSystemType = QStringLiteral("launchersystemtype");
const QString kContextType = QStringLiteral("launchercontexttype");
const QString kUSBVendor = QStringLiteral("launcherusbvendorid");
const QString kUSBProduct = QStringLiteral("launcherusbproductid");
const QString kUSBName = QStringLiteral("launcherusbproductname");
const QString kUSBType = QStringLiteral("launcherusbtype");
const QString kUSBCookie = QStringLiteral("launcherusbcookie");
const QString kUSBModifiers = QStringLiteral("launcherusbmodifiers");
const QString kUSBParams = QStringLiteral("launcherusbparamsdict");
const QString kCalendarType = QStringLiteral("launchercalendartype");
const QString kNetworkType = QStringLiteral("launchernetworktype");

// The key doubles as the default, so a text missing from the tables shows up as its key and not as
// a blank.
QString text(const QString &key)
{
    return QVEStrings::localized(key, key);
}

// The number becomes part of the key, not of the text: textN("Jour%1", 3) looks up "Jour3". A new
// number therefore needs its own entry in the string table.
QString textN(const char *format, qint64 n)
{
    return text(QString::fromLatin1(format).arg(n));
}

// One decimal with a point, whatever the locale: 1 gives "1.0".
QString delayText(const QVariant &value)
{
    return QString::number(doubleValue(value), 'f', 1);
}

// The application as the user knows it: the found program's file name, else the name stored.
QString applicationText(const QString &stored)
{
    const QString path = QVEWindowServices::current()->applicationPathForName(stored);
    if (path.isEmpty())
        return stored;
    QString name = QFileInfo(path).fileName();
    // "Example.app" is shown as "Example"; a program without that ending keeps its full file name.
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

// The result starts with a space so that it can be appended to a key name. Release wins over
// repeat: with both set, the repeat and its delay are not mentioned.
QString pressReleaseText(bool release, bool repeat, const QVariant &repeatDelay)
{
    if (release)
        return QStringLiteral(" (%1)").arg(text(QStringLiteral("TouchesRelachees")));
    QString out = QStringLiteral(" (%1)").arg(text(QStringLiteral("TouchesEnfoncees")));
    if (repeat)
        out += QStringLiteral(" (%1 %2s)").arg(text(QStringLiteral("Repetition")), delayText(repeatDelay));
    return out;
}

} // namespace

// Defined here because deleting the undo manager through its unique pointer needs the complete
// type.
QVLauncher::~QVLauncher() = default;

// The launcher is owned by a shared pointer from the start, as editInEditor relies on
// shared_from_this, which fails on an object without such an owner.
std::shared_ptr<QVLauncher> QVLauncher::launcherWithDictionaryInEditor(const QVariantMap &dictionary)
{
    std::shared_ptr<QVLauncher> launcher(new QVLauncher());
    launcher->read(dictionary);
    return launcher;
}

// The type and parameters must be set before the image and the validity are worked out from them.
// Nothing is announced here. A missing or unreadable ID becomes 0.
void QVLauncher::read(const QVariantMap &dictionary)
{
    m_dict = dictionary;
    m_type = int(intValue(dictionary.value(kType)));
    m_params = mapValue(dictionary.value(kParams));
    m_id = idOr0(dictionary.value(kID));
    m_editorRect = rectFromValue(dictionary.value(kRect));
    m_name = nameOfLauncherWithDict(dictionary);
    m_image = QVEImages::imageWithName(QStringLiteral("launcher%1").arg(m_type));
    m_isValid = true;
    // An Application launcher is valid if its program is found at the time of reading; the other
    // types need nothing from outside the dictionary.
    if (m_type == Application
        && QVEWindowServices::current()->applicationPathForName(stringValue(m_params.value(kAppApp))).isEmpty())
        m_isValid = false;
}

quint32 QVLauncher::nextLauncherID()
{
    return QVEIDs::launchers().next();
}

quint32 QVLauncher::currentLauncherID()
{
    return QVEIDs::launchers().current();
}

void QVLauncher::setNextLauncherID(quint32 id)
{
    QVEIDs::launchers().set(id);
}

// The reference names the launcher by ID and copies none of its parameters, so later changes to
// the launcher need no change here. It starts out active.
QVariantMap QVLauncher::newLauncherRefDictWithLauncherDict(const QVariantMap &launcher)
{
    return {{QStringLiteral("cutlauncherID"), launcher.value(kID)}, {QStringLiteral("cutlauncheractive"), true}};
}

// No default is given, so a type without an entry in the tables has an empty description.
QString QVLauncher::descriptionForLauncherType(int type)
{
    return QVEStrings::localized(QStringLiteral("LanceurDescription%1").arg(type));
}

// Looked up at the first call and then kept for the whole run, so the editor bundle and tables
// must be set up before that call.
QString QVLauncher::typeName()
{
    static const QString name = QVEStrings::localized(QStringLiteral("Launcher"), QStringLiteral("Launcher"));
    return name;
}

// Works on the dictionary alone, so data can be named before a launcher object exists. read() and
// setParamsDict() call it to refresh the kept name.
QString QVLauncher::nameOfLauncherWithDict(const QVariantMap &launcher)
{
    const int type = int(intValue(launcher.value(kType)));
    const QVariantMap p = mapValue(launcher.value(kParams));
    QString name;
    switch (type) {
    case HotKey: {
        auto &keys = qova::KeyText::shared();
        name += keys.keystrokeStringWithKeycode(int(intValue(p.value(kKeyCode))));
        // Presence of the key decides, not its value: a stored 0 is still a second key.
        if (p.contains(kKeySecond))
            name += QStringLiteral(" %1").arg(keys.keyStringWithKeycode(int(intValue(p.value(kKeySecond)))));
        name += pressReleaseText(
            boolValue(p.value(kKeyRelease)), boolValue(p.value(kKeyRepeat)), p.value(kKeyRepeatDelay));
        break;
    }
    case Date: {
        const qint64 dateType = intValue(p.value(kDateType));
        const QVariantList days = listValue(p.value(kDateDays));
        // For the days 1 and 3, date type 1 lists the texts of "Jour1" and "Jour3", while type 2
        // lists the plain numbers "1, 3". Type 0 ignores the days. The time is added in each case.
        if (dateType == 0) {
            name += text(QStringLiteral("ChaqueJour"));
        } else if (dateType == 1 || dateType == 2) {
            QStringList parts;
            for (const QVariant &day : days)
                parts << (dateType == 1 ? textN("Jour%1", intValue(day)) : QString::number(intValue(day)));
            name += QStringLiteral("%1 (%2)").arg(
                text(dateType == 1 ? QStringLiteral("ChaqueSemaine") : QStringLiteral("ChaqueMois")),
                parts.join(QStringLiteral(", ")));
        }
        name += QStringLiteral(" %1").arg(text(QStringLiteral("ADeHeure")));
        name += QStringLiteral(" %1").arg(stringValue(p.value(kDateTime)));
        break;
    }
    case Application:
        // Both texts go into one arg() call, so a program name that contains "%2" is not filled in
        // a second time.
        name += QStringLiteral("%1 %2").arg(
            applicationText(stringValue(p.value(kAppApp))), textN("AppEvent%1", intValue(p.value(kAppType))));
        break;
    case System:
        name += textN("SystemEvent%1", intValue(p.value(kSystemType)));
        break;
    case Context:
        name += textN("ContextEvent%1", intValue(p.value(kContextType)));
        break;
    case NetworkChange:
        name += textN("NetworkEvent%1", intValue(p.value(kNetworkType)));
        break;
    case USBDevice: {
        const QVariantMap u = mapValue(p.value(kUSBParams));
        const qint64 usbType = intValue(p.value(kUSBType));
        const QString modifiers
            = qova::KeyText::shared().modifierStringWithKeycode(int(intValue(p.value(kUSBModifiers))));
        // Type 0 describes a button with its press or release, type 1 a wheel with its direction
        // and step. Type -1 has a fixed text and names no device, and other values add nothing.
        if (usbType == 0) {
            name += modifiers;
            name += QStringLiteral(" %1 %2")
                        .arg(text(QStringLiteral("USBEvent0")))
                        .arg(intValue(u.value(QStringLiteral("launcherusbbuttonusage"))));
            name += pressReleaseText(boolValue(u.value(QStringLiteral("launcherusbbuttonrelease"))),
                boolValue(u.value(QStringLiteral("launcherusbbuttonrepeat"))),
                u.value(QStringLiteral("launcherusbbuttonrepeatdelay")));
            name += QStringLiteral(" - %1").arg(stringValue(p.value(kUSBName)));
        } else if (usbType == 1) {
            name += modifiers;
            name += QStringLiteral(" %1").arg(text(QStringLiteral("USBEvent1")));
            const qint64 increment = intValue(u.value(QStringLiteral("launcherusbwheelincrement")));
            // The sign is written by hand, so the number after it must be without one: -3 gives "
            // -3". Negating the smallest qint64 would overflow, so its digits are taken from its
            // text with the minus cut off.
            name += increment > 0 ? QStringLiteral(" +%1").arg(increment)
                                  : QStringLiteral(" -%1").arg(increment == std::numeric_limits<qint64>::min()
                                          ? QString::number(increment).mid(1)
                                          : QString::number(-increment));
            name += QStringLiteral(" - %1").arg(stringValue(p.value(kUSBName)));
        } else if (usbType == -1) {
            name += text(QStringLiteral("USBEvent-1"));
        }
        break;
    }
    case CalendarChange: {
        const QString app = stringValue(p.value(kAppApp));
        // Calendar launchers share the application key with Application launchers; an empty one
        // stands for no particular program and shows as "Any".
        name += QStringLiteral("%1 %2").arg(app.isEmpty() ? QStringLiteral("Any") : applicationText(app),
            textN("CalEvent%1", intValue(p.value(kCalendarType))));
        break;
    }
    // An unknown type is logged and leaves the name empty, so a new type needs a case here.
    default:
        qCWarning(lcEditorModels, "error: nameOfLauncherWithDict: missing new launcher %d", type);
        break;
    }
    return name;
}

// Builds a complete dictionary for a new launcher but creates no object and adds nothing to a
// store. Each call draws an ID from the shared counter, even if the result is then thrown away;
// datasForType draws none.
QVariantMap QVLauncher::newDataForType(int type)
{
    QVariantMap params;
    switch (type) {
    case HotKey:
        params = {{kKeyCode, 0}, {kKeyRelease, false}, {kKeyRepeat, false}, {kKeyRepeatDelay, 0.0}};
        break;
    case Date:
        params = {{kDateType, 0}, {kDateTime, QStringLiteral("12:00:00")}, {kDateDays, QVariantList()}, {kDateWarn, 1}};
        break;
    case Application:
        params = {{kAppType, 0}, {kAppApp, QString()}};
        break;
    case System:
        params = {{kSystemType, 0}};
        break;
    case Context:
        params = {{kContextType, 0}};
        break;
    // A USB launcher starts with type -1, which nameOfLauncherWithDict shows without button or
    // wheel details.
    case USBDevice:
        params = {{kUSBVendor, 0}, {kUSBProduct, 0}, {kUSBName, QString()}, {kUSBType, -1}, {kUSBCookie, 0},
            {kUSBModifiers, 0}};
        break;
    default:
        break;
    }
    const quint32 id = nextLauncherID();
    return {{kID, idVariant(id)}, {kType, type}, {kParams, params}, {kRect, rectString(QRectF())}};
}

// The copy keeps the type and parameters. It gets its own ID, since references find a launcher by
// ID and could not tell the two apart, and an empty frame, so it does not take over the original's
// place.
QVariantMap QVLauncher::newDataWithDict(const QVariantMap &launcher)
{
    QVariantMap copy = launcher;
    copy.insert(kID, idVariant(nextLauncherID()));
    copy.insert(kRect, rectString(QRectF()));
    return copy;
}

// Gives one dictionary for each ready-made variant of a type, as samples to choose from. They
// carry the ID 0 because they are not launchers yet; newDataWithDict can turn one into data with
// an ID of its own.
QVariantList QVLauncher::datasForType(int type)
{
    auto variant = [type](const QVariantMap &params) {
        return QVariantMap {{kID, idVariant(0)}, {kType, type}, {kParams, params}, {kRect, rectString(QRectF())}};
    };
    // Makes one variant per value, counted from 0: numbered(kSystemType, 4) gives the system types
    // 0, 1, 2 and 3. A new event number means raising the count.
    auto numbered = [&variant](const QString &key, int count) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list << variant({{key, i}});
        return list;
    };
    switch (type) {
    case HotKey:
        return {variant({{kKeyCode, 0}, {kKeyRelease, false}, {kKeyRepeat, false}, {kKeyRepeatDelay, 0.0}})};
    case Date:
        return {variant(
            {{kDateType, 0}, {kDateTime, QStringLiteral("12:00:00")}, {kDateDays, QVariantList()}, {kDateWarn, 1}})};
    case Application:
        return {variant({{kAppType, 0}, {kAppApp, QString()}})};
    case System:
        return numbered(kSystemType, 4);
    case Context:
        return numbered(kContextType, 2);
    case USBDevice:
        return {variant({{kUSBVendor, 0}, {kUSBProduct, 0}, {kUSBName, QString()}, {kUSBType, -1}, {kUSBCookie, 0}})};
    case CalendarChange:
        return numbered(kCalendarType, 3);
    case NetworkChange:
        return numbered(kNetworkType, 2);
    default:
        return {};
    }
}

QImage QVLauncher::imageValueWithSize(int size) const
{
    return QVEImages::scaled(m_image, size);
}

int QVLauncher::keycodeKeyEvent() const
{
    return int(intValue(m_params.value(kKeyCode)));
}

// -1 means that there is no second key. It cannot be 0, which is a code that may be stored.
int QVLauncher::secondKeycodeKeyEvent() const
{
    const auto it = m_params.constFind(kKeySecond);
    return it == m_params.constEnd() ? -1 : int(intValue(*it));
}

// The dictionary is updated before the name, because the name is computed from it. The
// announcement comes last, so whoever reacts to it finds the new parameters and name. A launcher
// already removed is left unchanged.
void QVLauncher::setParamsDict(const QVariantMap &params)
{
    if (refuseWhenRemoved("QVLauncher", "setParamsDict", m_id))
        return;
    m_dict.insert(kParams, params);
    m_params = params;
    m_name = nameOfLauncherWithDict(m_dict);
    changed();
}

// The frame is kept twice, as a rectangle for reading and as text in the dictionary, and both must
// change together. The name does not depend on it and is left alone.
void QVLauncher::setEditorRect(const QRectF &rect)
{
    if (refuseWhenRemoved("QVLauncher", "setEditorRect", m_id))
        return;
    m_editorRect = rect;
    m_dict.insert(kRect, rectString(rect));
    changed();
}

// A looser test than isSameLauncherAs: for hot keys and USB devices it compares what tells one
// event from another and passes over details such as the repeat settings.
bool QVLauncher::isEqualLauncherType(int type, const QVariantMap &params) const
{
    if (type != m_type)
        return false;
    const QVariantMap &mine = m_params;
    switch (type) {
    case Date:
    case Application:
    case System:
    case Context:
        return plistEqual(mine, params);
    case HotKey: {
        // A missing second key is given a value of its own, so it does not match a stored code of
        // 0. A stored -1 becomes the same value and counts as missing.
        auto second = [](const QVariantMap &p) {
            const auto it = p.constFind(kKeySecond);
            return it == p.constEnd() ? quint32(0xFFFFFFFF) : quint32(intValue(*it));
        };
        // The low 21 bits of the key code are compared and higher ones ignored: 0x200005 matches
        // 0x5. Repeat and its delay play no part.
        return (intValue(mine.value(kKeyCode)) & 0x1FFFFF) == (intValue(params.value(kKeyCode)) & 0x1FFFFF)
            && second(mine) == second(params)
            && intValue(mine.value(kKeyRelease)) == intValue(params.value(kKeyRelease));
    }
    case USBDevice: {
        // The values are compared as int, so a missing key equals a stored 0.
        for (const QString &key : {kUSBCookie, kUSBVendor, kUSBProduct, kUSBModifiers}) {
            if (int(intValue(mine.value(key))) != int(intValue(params.value(key))))
                return false;
        }
        const QVariantMap a = mapValue(mine.value(kUSBParams));
        const QVariantMap b = mapValue(params.value(kUSBParams));
        switch (intValue(params.value(kUSBType))) {
        case 0:
            return boolValue(a.value(QStringLiteral("launcherusbbuttonrelease")))
                == boolValue(b.value(QStringLiteral("launcherusbbuttonrelease")));
        case 1:
            // The direction counts, not the step: increments of 1 and 5 match, 1 and -1 do not. 0
            // falls on the side of the negative ones.
            return (intValue(a.value(QStringLiteral("launcherusbwheelincrement"))) > 0)
                == (intValue(b.value(QStringLiteral("launcherusbwheelincrement"))) > 0);
        case -1:
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// The second test adds the details that the first may pass over: two hot keys that differ only in
// their repeat setting pass the first and fail here. The ID and the frame are not compared.
bool QVLauncher::isSameLauncherAs(const QVariantMap &dictionary) const
{
    const int type = int(intValue(dictionary.value(kType)));
    const QVariantMap params = mapValue(dictionary.value(kParams));
    return isEqualLauncherType(type, params) && plistEqual(m_params, params);
}

void QVLauncher::removeAllLinkedObject()
{
    // One call per reference: a user drops one reference per call.
    const QList<QVAuxObject *> self {this};
    // The users are copied into a local list first, so the loop does not walk m_linked while they
    // drop their references.
    const QList<QVLinkingObject *> users = m_linked.list();
    for (QVLinkingObject *user : users)
        user->removeAuxObjects(self);
}

// An unused launcher may go without a question. A used one is refused outright when asking is not
// allowed, so a caller passing false never brings up a panel.
bool QVLauncher::canDeleteWithMessage(bool ask)
{
    const int users = m_linked.size();
    if (users == 0)
        return true;
    if (!ask)
        return false;
    // With 3 users the default text reads "<name> is used by 3 objects". With one user the
    // singular form is taken, which leaves the second argument unused.
    const int answer = QVHostServices::current()->runAlertPanel(
        QVEStrings::counted(QStringLiteral("LanceurNameUtilise"), users, QStringLiteral("%1 is used by one object"),
            QStringLiteral("%1 is used by %2 objects"), {m_name, QString::number(users)}),
        QVEStrings::localized(
            QStringLiteral("ReellementSupprimerLanceur"), QStringLiteral("Do you really want to delete it?")),
        QVEStrings::localized(QStringLiteral("Supprimer"), QStringLiteral("Delete")),
        QVEStrings::localized(QStringLiteral("Annuler"), QStringLiteral("Cancel")));
    // An answer other than the first button keeps the launcher.
    return answer == QVHostServices::AlertFirstButton;
}

void QVLauncher::willDelete()
{
    // The window ends with the launcher, new or not; the store has taken it out already, so a new
    // one's Cancel deletes nothing.
    if (const auto editor = m_editor) {
        // The local copy keeps the editor alive until abortEditing returns, even if that call
        // leads back to releaseEditor and clears m_editor.
        editor->abortEditing();
        m_editor.reset();
    }
    // References go last, once no editor is working on the launcher any more.
    removeAllLinkedObject();
}

// The setters call this after their fields are up to date. It passes on the ID alone, so receivers
// look the launcher up and read its current values.
void QVLauncher::changed() const
{
    announceChangeIn(QVELaunchersManager::sharedManager(), m_id);
}

// Made at the first request, so a launcher that is never asked for it carries none. The launcher
// keeps ownership; callers must not delete the pointer.
qova::UndoManager *QVLauncher::undoManager()
{
    if (!m_undoManager)
        m_undoManager = std::make_unique<qova::UndoManager>();
    return m_undoManager.get();
}

// Brings an editor that is already there to the front and never creates one. False tells the
// caller that none is open or that editing is not allowed; editInEditor is the way to supply one.
bool QVLauncher::edit()
{
    if (!canEdit() || !m_editor)
        return false;
    m_editor->makeFront();
    return true;
}

void QVLauncher::editInEditor(const std::shared_ptr<QVELauncherEditor> &editor)
{
    if (!canEdit() || !editor)
        return;
    // The editor is stored before it is displayed, so calls that come back to the launcher during
    // display already reach it.
    m_editor = editor;
    m_editor->displayWithLauncher(shared_from_this());
}

// Asks the editor to abort but does not clear m_editor itself; releaseEditor does that.
void QVLauncher::closeEditor()
{
    if (m_editor)
        m_editor->abortEditing();
}

void QVLauncher::releaseEditor()
{
    m_editor.reset();
}

// Without an editor the answer is false, so key events need not be sent here.
bool QVLauncher::editorWantKeyEvent()
{
    return m_editor && m_editor->wantKeyEvent();
}

void QVLauncher::editorKeyEvent(QKeyEvent *event)
{
    if (m_editor)
        m_editor->keyEvent(event);
}

// Input that arrives while no editor is open is dropped.
void QVLauncher::HIDEvent(int value, const QVariantMap &element, const QVariantMap &device)
{
    if (m_editor)
        m_editor->HIDEvent(value, element, device);
}

// Gaining and losing the key window matters to the editor of a USB launcher alone; for other types
// both calls do nothing.
void QVLauncher::windowDidBecomeKey()
{
    if (m_type == USBDevice && m_editor)
        m_editor->windowDidBecomeKey();
}

void QVLauncher::windowDidResignKey()
{
    if (m_type == USBDevice && m_editor)
        m_editor->windowDidResignKey();
}
