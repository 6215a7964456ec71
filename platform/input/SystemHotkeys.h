#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace qova {

class KeyboardLayout;

// A shortcut of the desktop: modifier flags and the key, named by keysym or, for a key the
// desktop names by position ("Above_Tab"), by virtual key code.
struct SystemAccelerator
{
    int modifierFlags = 0;
    quint32 keysym = 0;
    int virtualKey = -1;

    bool operator==(const SystemAccelerator &) const = default;
};

// The desktop's own global shortcuts, read from GNOME's settings (window manager, shell, mutter
// and media keys) through the `gsettings` tool: it answers from the user's settings or the
// schema defaults and needs no running desktop. Where the tool or the schemas are missing the
// list is empty.
class SystemHotkeys
{
public:
    static const QStringList &gnomeSchemas();

    // Runs `gsettings list-recursively` for each schema, all within the time limit, and parses
    // what it prints. Never throws; an absent tool, a missing schema or a timeout only shorten
    // the list.
    static QList<SystemAccelerator> readGnomeShortcuts(int timeLimitMs = 3000);

    // Parses `gsettings list-recursively` output: "schema key ['<Super>Tab', '<Alt>Tab']" lines.
    static QList<SystemAccelerator> parseGsettingsListing(const QByteArray &output);

    // Parses one GTK accelerator ("<Shift><Control>F1", "<Super>h"). Empty for "disabled", for an
    // unknown key name and for modifiers our key code values cannot carry (Hyper, Mod5...).
    static std::optional<SystemAccelerator> parseAccelerator(const QString &text);

    // The key code values of the accelerators under a layout, masked as they are compared.
    static QList<int> keycodeValues(const QList<SystemAccelerator> &accelerators, const KeyboardLayout &layout);
};

} // namespace qova
