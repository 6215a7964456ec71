#pragma once

// The object files of a large editor user, shared by the editor benchmarks: N shortcuts, each with
// two actions of its own (of the given action class) and one of N / 2 launchers, with the
// program's default preferences beside them. There are 50 contexts: the universal one, which
// every shortcut is active in (so the editor's list shows every shortcut at start, as it opens on
// the universal context), and 49 application contexts, each shortcut in one of them too.
//
// The launchers' hot keys hold Control, Option, Command and Shift with a letter, digit or
// punctuation key: no desktop's own shortcut uses all four, so the editor's start-up warning about
// hot keys the desktop also takes stays quiet, as it does for most users.
#include <QVObjectFiles.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>

namespace qova::bench {

constexpr int kEditorContexts = 50;
// Control, Option, Command and Shift together.
constexpr int kEditorHotKeyModifiers = 0x1E0000;
// The key codes of letters, digits and punctuation (the rest are Return, Tab, Space, Escape...).
constexpr int kEditorHotKeyKeys = 48;

inline QVariantMap editorAction(int id, int actions, const QString &actionClass)
{
    return {{"actionID", id}, {"actionclass", actionClass},
        {"actionname", QStringLiteral("Action %1").arg((id * 7919) % actions)},
        {"actioneditorrect", "{{0, 0}, {0, 0}}"},
        {"actiondata",
            QVariantMap {{"Action", 1}, {"Source", QStringLiteral("echo %1").arg(id)}, {"InTerminal", false}}},
        {"actionnotused", false}};
}

inline QVariantMap editorShortcutReference(const char *idKey, const char *activeKey, int id)
{
    return {{idKey, id}, {activeKey, true}};
}

// Writes the six object files and Preferences.plist (copied from preferencesFile) into folder.
inline bool writeEditorObjects(
    const QString &folder, int shortcuts, const QString &actionClass, const QString &preferencesFile)
{
    QDir().mkpath(folder);
    const int actions = 2 * shortcuts;
    const int launchers = shortcuts / 2;
    QVariantList a, l, c, s;
    a.reserve(actions);
    for (int i = 0; i < actions; ++i)
        a << editorAction(i, actions, actionClass);
    for (int i = 0; i < launchers; ++i)
        l << QVariantMap {{"launcherID", i}, {"launchertype", 0}, {"launchereditorrect", "{{0, 0}, {0, 0}}"},
            {"launcherparams",
                QVariantMap {{"launcherkeycode", kEditorHotKeyModifiers | (i % kEditorHotKeyKeys)},
                    {"launcherkeyrelease", false}, {"launcherkeyrepeat", false}, {"launcherkeyrepeatdelay", 0.5}}}};
    c << QVariantMap {{"contextID", 0}, {"contexttype", 0}, {"contextname", QStringLiteral("Universal")},
        {"contextparams", QVariantMap()}, {"contextrules", QVariantList()}, {"contexteditorrect", "{{0, 0}, {0, 0}}"}};
    for (int i = 1; i < kEditorContexts; ++i)
        c << QVariantMap {{"contextID", i}, {"contexttype", 1}, {"contextname", QStringLiteral("Context %1").arg(i)},
            {"contextparams",
                QVariantMap {{"contextactivatedapplication", QStringLiteral("/usr/bin/application%1").arg(i)}}},
            {"contextrules", QVariantList()}, {"contexteditorrect", "{{0, 0}, {0, 0}}"}};
    const QVariantMap once {{"runrepeatnum", 0}, {"runrepeatpause", 0.0}};
    for (int i = 0; i < shortcuts; ++i) {
        auto actionRef = [&once](int id) {
            QVariantMap reference = editorShortcutReference("cutactionID", "cutactionactive", id);
            reference.insert("cutactionrunparams", once);
            return reference;
        };
        s << QVariantMap {{"cutID", i}, {"cutname", QStringLiteral("Shortcut %1").arg(i)}, {"cutimage", QByteArray()},
            {"cuteditorrect", "{{0, 0}, {0, 0}}"},
            {"cutactions", QVariantList {actionRef(2 * i), actionRef(2 * i + 1)}},
            {"cutlaunchers", QVariantList {editorShortcutReference("cutlauncherID", "cutlauncheractive", i / 2)}},
            {"cutcontexts",
                QVariantList {editorShortcutReference("cutcontextID", "cutcontextactive", 0),
                    editorShortcutReference("cutcontextID", "cutcontextactive", 1 + i % (kEditorContexts - 1))}},
            {"cutrunparams", once}};
    }
    using Kind = QVObjectFiles::Kind;
    bool ok = QVObjectFiles::writeObjectFile(folder, Kind::Actions, a, quint32(actions))
        && QVObjectFiles::writeObjectFile(folder, Kind::Launchers, l, quint32(launchers))
        && QVObjectFiles::writeObjectFile(folder, Kind::Contexts, c, kEditorContexts)
        && QVObjectFiles::writeObjectFile(folder, Kind::Shortcuts, s, quint32(shortcuts))
        && QVObjectFiles::writeObjectFile(folder, Kind::Menus, {}, 0)
        && QVObjectFiles::writeObjectFile(folder, Kind::Palettes, {}, 0);
    const QString preferences = folder + QStringLiteral("/Preferences.plist");
    QFile::remove(preferences);
    return ok && QFile::copy(preferencesFile, preferences);
}

} // namespace qova::bench
