/*
 * Collects GNOME's keyboard shortcuts by running gsettings once per schema and turns them into key
 * code values. readGnomeShortcuts passes each listing to parseGsettingsListing, which cuts the
 * quoted strings out of every line and gives them to parseAccelerator. An accelerator holds a
 * keysym, or a fixed virtual key for Above_Tab, and is tied to actual keys only in keycodeValues.
 * That last step takes the layout, so a list once read can be resolved again for another layout
 * without running gsettings.
 */
#include "SystemHotkeys.h"

#include "InputLog.h"
#include "KeyCode.h"
#include "KeyboardLayout.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <xkbcommon/xkbcommon.h>

namespace qova {

// The order counts when time runs short: readGnomeShortcuts goes through the schemas from first to
// last and leaves out the rest.
const QStringList &SystemHotkeys::gnomeSchemas()
{
    static const QStringList schemas {
        QStringLiteral("org.gnome.desktop.wm.keybindings"),
        QStringLiteral("org.gnome.shell.keybindings"),
        QStringLiteral("org.gnome.mutter.keybindings"),
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
    };
    return schemas;
}

// Blocks the calling thread while gsettings runs. A missing tool gives an empty list, and a
// timeout or failed start keeps what the earlier schemas gave.
QList<SystemAccelerator> SystemHotkeys::readGnomeShortcuts(int timeLimitMs)
{
    QList<SystemAccelerator> accelerators;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (tool.isEmpty()) {
        qCDebug(lcInput) << "SystemHotkeys readGnomeShortcuts: no gsettings tool, no system shortcuts";
        return accelerators;
    }
    // One clock for all schemas: with a limit of 1000 ms and 300 ms spent on the first, the second
    // has 700 ms left.
    QElapsedTimer clock;
    clock.start();
    for (const QString &schema : gnomeSchemas()) {
        const qint64 left = timeLimitMs - clock.elapsed();
        if (left <= 0) {
            qCInfo(lcInput) << "SystemHotkeys readGnomeShortcuts: time limit reached before" << schema;
            break;
        }
        QProcess process;
        // Keeps error messages from gsettings out of the standard output that is parsed below.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(tool, {QStringLiteral("list-recursively"), schema});
        if (!process.waitForStarted(int(left))) {
            qCInfo(lcInput) << "SystemHotkeys readGnomeShortcuts: gsettings did not start:" << process.errorString();
            break;
        }
        // Starting the process may have used up the rest of the time. The wait is kept to at least
        // 1 ms because QProcess takes -1 as "wait without limit".
        if (!process.waitForFinished(int(std::max<qint64>(1, timeLimitMs - clock.elapsed())))) {
            qCInfo(lcInput) << "SystemHotkeys readGnomeShortcuts: gsettings did not answer for" << schema;
            process.kill();
            // Gives the killed process up to a second to end before its QProcess is destroyed, so
            // the call can run past timeLimitMs by about that much.
            process.waitForFinished(1000);
            break;
        }
        // A schema that is not installed makes gsettings fail: that desktop part is absent.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            continue;
        accelerators += parseGsettingsListing(process.readAllStandardOutput());
    }
    return accelerators;
}

QList<SystemAccelerator> SystemHotkeys::parseGsettingsListing(const QByteArray &output)
{
    QList<SystemAccelerator> accelerators;
    // Values are GVariant texts: a list of strings, or one string. Accelerators hold no quotes,
    // so the quoted parts are the accelerators.
    static const QRegularExpression quoted(QStringLiteral(R"re('((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")re"));
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // A line reads "schema key value". In "org.gnome.desktop.wm.keybindings close ['<Alt>F4']"
        // the value starts after the second space and yields the one text "<Alt>F4". An unset
        // list, "@as []", has no quotes and yields nothing.
        const qsizetype schemaEnd = line.indexOf(QLatin1Char(' '));
        const qsizetype keyEnd = schemaEnd < 0 ? -1 : line.indexOf(QLatin1Char(' '), schemaEnd + 1);
        // Skips lines with fewer than two spaces, among them the empty piece after the last
        // newline.
        if (keyEnd < 0)
            continue;
        const QString value = line.mid(keyEnd + 1);
        auto matches = quoted.globalMatch(value);
        while (matches.hasNext()) {
            const auto match = matches.next();
            // Group 1 holds a single-quoted text and group 2 a double-quoted one; the group that
            // took no part in the match is null.
            const QString text = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
            // Quoted settings that are not accelerators fail to parse and are dropped here.
            if (const auto accelerator = parseAccelerator(text))
                accelerators.append(*accelerator);
        }
    }
    return accelerators;
}

std::optional<SystemAccelerator> SystemHotkeys::parseAccelerator(const QString &text)
{
    SystemAccelerator accelerator;
    QString rest = text.trimmed();
    // Strips one leading "<...>" per pass: "<Shift><Control>t" sets the shift flag, then the
    // control flag, and leaves "t" as the key name.
    while (rest.startsWith(QLatin1Char('<'))) {
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        if (close < 0)
            return std::nullopt;
        const QString modifier = rest.mid(1, close - 1).toLower();
        rest = rest.mid(close + 1);
        // Names are compared in lower case. An unknown modifier rejects the whole accelerator,
        // since ignoring it would report a different combination as taken.
        if (modifier == QLatin1String("shift"))
            accelerator.modifierFlags |= KeyFlag::kShift;
        else if (modifier == QLatin1String("control") || modifier == QLatin1String("ctrl")
            || modifier == QLatin1String("ctl") || modifier == QLatin1String("primary"))
            accelerator.modifierFlags |= KeyFlag::kControl;
        else if (modifier == QLatin1String("alt") || modifier == QLatin1String("mod1")
            || modifier == QLatin1String("meta"))
            accelerator.modifierFlags |= KeyFlag::kOption;
        else if (modifier == QLatin1String("super") || modifier == QLatin1String("mod4"))
            accelerator.modifierFlags |= KeyFlag::kCommand;
        else
            return std::nullopt;
    }
    // Nothing is bound when the text is empty, holds modifiers alone ("<Super>") or says
    // "disabled".
    if (rest.isEmpty() || rest == QLatin1String("disabled"))
        return std::nullopt;
    // Mutter's name for the key above Tab, whatever it types.
    if (rest == QLatin1String("Above_Tab")) {
        // Names the key itself, so keycodeValues does not look up a keysym for it.
        accelerator.virtualKey = VirtualKey::Grave;
        return accelerator;
    }
    const QByteArray name = rest.toUtf8();
    // The exact spelling goes first because keysym names can differ by case alone; the lookup that
    // ignores case is for names written in another case.
    xkb_keysym_t keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol)
        keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    // GTK matches letters without regard to case; the layout's keys carry the lower case.
    accelerator.keysym = xkb_keysym_to_lower(keysym);
    return accelerator;
}

QList<int> SystemHotkeys::keycodeValues(const QList<SystemAccelerator> &accelerators, const KeyboardLayout &layout)
{
    QList<int> values;
    for (const SystemAccelerator &accelerator : accelerators) {
        int vk = accelerator.virtualKey;
        // A virtual key set by the parser takes precedence; otherwise the layout finds the key
        // that carries the keysym.
        if (vk < 0)
            vk = layout.virtualKeyForKeysym(accelerator.keysym);
        // This keyboard has no key for the shortcut, as can happen with media keys, so it is left
        // out. With an empty layout just the Above_Tab shortcuts remain.
        if (vk < 0)
            continue;
        // A key code value must be masked with KeyMask::kSystemHotkey as well before it is looked
        // up in this list.
        const int value = (vk | accelerator.modifierFlags) & KeyMask::kSystemHotkey;
        // A combination bound in several places is listed once, at its first position.
        if (!values.contains(value))
            values.append(value);
    }
    return values;
}

} // namespace qova
