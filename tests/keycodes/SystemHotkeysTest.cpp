/*
 * Checks how desktop shortcuts become key values the program can compare: accelerator text is
 * parsed into modifiers and a keysym, a gsettings listing into a list of those, and a keyboard
 * layout then turns each into a key code with modifier bits. The reading step runs whatever
 * gsettings is first on PATH, so the tests put a small shell script there to control its answers,
 * its absence or its delay. The last test uses the installed tool and is skipped where the tool or
 * the GNOME schemas are missing.
 */
#include "SystemHotkeys.h"
#include "KeyCode.h"
#include "KeyboardLayout.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace qova;
using qova::test::ScopedEnv;
using qova::test::TempDir;

TEST(SystemHotkeys, ParsesAccelerators)
{
    struct Case
    {
        const char *text;
        std::optional<SystemAccelerator> expected;
    };
    // Letter case is dropped, so H and h give the same keysym, and repeated names for one modifier
    // merge into one flag. Above_Tab names a position instead of a symbol: its keysym stays 0 and
    // the third member holds the key. An unknown modifier, an unclosed bracket, a modifier without
    // a key or an unknown key name rejects the whole text.
    const Case cases[] = {
        {"<Super>h", SystemAccelerator {KeyFlag::kCommand, XKB_KEY_h}},
        {"<Super>H", SystemAccelerator {KeyFlag::kCommand, XKB_KEY_h}},
        {"<Shift><Control><Alt>Escape",
            SystemAccelerator {KeyFlag::kShift | KeyFlag::kControl | KeyFlag::kOption, XKB_KEY_Escape}},
        {"<Primary><Ctrl>q", SystemAccelerator {KeyFlag::kControl, XKB_KEY_q}},
        {"<Mod4>Page_Up", SystemAccelerator {KeyFlag::kCommand, XKB_KEY_Page_Up}},
        {"Print", SystemAccelerator {0, XKB_KEY_Print}},
        {"XF86AudioMute", SystemAccelerator {0, XKB_KEY_XF86AudioMute}},
        {"<Super>Above_Tab", SystemAccelerator {KeyFlag::kCommand, 0, VirtualKey::Grave}},
        {"disabled", std::nullopt},
        {"", std::nullopt},
        {"<Super>", std::nullopt},
        {"<Hyper>a", std::nullopt},
        {"<Alt", std::nullopt},
        {"<Alt>NoSuchKeyName", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SystemHotkeys::parseAccelerator(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(SystemHotkeys, ParsesGsettingsListings)
{
    // Covers the value shapes a line can have: a list of one or several accelerators, the typed
    // empty list "@as []", a bare string, and the word disabled. The malformed and empty lines at
    // the end must be passed over without losing the rest.
    const QByteArray listing = "org.gnome.desktop.wm.keybindings activate-window-menu ['<Alt>space']\n"
                               "org.gnome.desktop.wm.keybindings always-on-top @as []\n"
                               "org.gnome.desktop.wm.keybindings switch-applications ['<Super>Tab', '<Alt>Tab']\n"
                               "org.gnome.settings-daemon.plugins.media-keys screensaver '<Super>l'\n"
                               "org.gnome.desktop.wm.keybindings show-desktop ['disabled']\n"
                               "garbage\n\n";
    // One entry for each accelerator, not for each line, in the order of the listing:
    // switch-applications gives two, the empty and disabled ones none.
    const QList<SystemAccelerator> expected {
        {KeyFlag::kOption, XKB_KEY_space},
        {KeyFlag::kCommand, XKB_KEY_Tab},
        {KeyFlag::kOption, XKB_KEY_Tab},
        {KeyFlag::kCommand, XKB_KEY_l},
    };
    EXPECT_EQ(SystemHotkeys::parseGsettingsListing(listing), expected);

    QString error;
    const auto us = KeyboardLayout::fromNames({{}, {}, QStringLiteral("us"), {}, {}}, &error);
    ASSERT_TRUE(us) << qPrintable(error);
    const QList<int> values = SystemHotkeys::keycodeValues(expected, *us);
    // The layout finds the key that produces each keysym. For <Super>l that is the L key joined
    // with the command flag, and the order of the accelerators is kept.
    EXPECT_EQ(values,
        (QList<int> {KeyFlag::kOption | VirtualKey::Space, KeyFlag::kCommand | VirtualKey::Tab,
            KeyFlag::kOption | VirtualKey::Tab, KeyFlag::kCommand | VirtualKey::L}));
}

namespace {

// A stand-in gsettings on PATH: answers one schema, refuses the others as missing.
QString writeFakeGsettings(const TempDir &dir, const QByteArray &body)
{
    const QString path = dir.writeFile(QStringLiteral("bin/gsettings"), "#!/bin/sh\n" + body);
    // The file must be executable for its owner, or it could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.path(QStringLiteral("bin"));
}

} // namespace

TEST(SystemHotkeys, ReadsThroughTheGsettingsTool)
{
    TempDir dir;
    // The script looks at its second argument, where the reader passes the schema name. The
    // failing branch shows that one missing schema does not discard what the other schemas gave.
    const QString bin = writeFakeGsettings(dir,
        "case \"$2\" in\n"
        "org.gnome.desktop.wm.keybindings) echo \"$2 close ['<Alt>F4']\" ;;\n"
        "org.gnome.shell.keybindings) echo \"$2 toggle-overview ['<Super>s']\" ;;\n"
        "*) echo \"No such schema\" >&2; exit 1 ;;\n"
        "esac\n");
    // PATH holds only the script's directory, so an installed gsettings cannot answer instead. The
    // script still runs because its shell has an absolute path and echo is a shell builtin.
    ScopedEnv path("PATH", bin.toLocal8Bit());
    EXPECT_EQ(SystemHotkeys::readGnomeShortcuts(),
        (QList<SystemAccelerator> {{KeyFlag::kOption, XKB_KEY_F4}, {KeyFlag::kCommand, XKB_KEY_s}}));
}

TEST(SystemHotkeys, AbsentOrHangingToolGivesAnEmptyListSoon)
{
    {
        // An empty directory as the whole PATH makes the tool impossible to find.
        TempDir dir;
        ScopedEnv path("PATH", dir.path().toLocal8Bit());
        EXPECT_TRUE(SystemHotkeys::readGnomeShortcuts().isEmpty());
    }
    TempDir dir;
    // With exec the sleep takes over the shell's process, so ending that process leaves no
    // sleeping child behind.
    const QString bin = writeFakeGsettings(dir, "exec sleep 60\n");
    ScopedEnv path("PATH", (bin + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(SystemHotkeys::readGnomeShortcuts(300).isEmpty());
    // Far above the limit asked for, far below the tool's minute.
    EXPECT_LT(clock.elapsed(), 20000);
}

TEST(SystemHotkeys, ReadsGnomeDefaultsWhenInstalled)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        GTEST_SKIP() << "gsettings is not installed";
    // The schema defaults, not the settings of whoever runs the tests.
    ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    const QList<SystemAccelerator> accelerators = SystemHotkeys::readGnomeShortcuts();
    // An empty list is also what a failed read gives, so it cannot be told apart from missing
    // schemas and counts as a skip.
    if (accelerators.isEmpty())
        GTEST_SKIP() << "no GNOME key-binding schemas are installed";
    EXPECT_TRUE(accelerators.contains(SystemAccelerator {KeyFlag::kOption, XKB_KEY_F4})) << "close window: <Alt>F4";
}
