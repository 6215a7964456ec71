#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace qova::test {

// A copy of the built engine bundle under `root` ("Qova.app") with the editor's bundle in it:
// the frameworks and resources are linked, the editor's program is copied (a program finds its
// bundle from its own folder) and the given plug-in bundles are linked into the editor's
// PlugIns. Returns the copied program's path; empty when the copy failed.
inline QString makeEditorBundleCopy(const QString &builtEngineBundle, const QString &root, const QStringList &plugIns)
{
    const QString built = builtEngineBundle + QStringLiteral("/Contents");
    const QString contents = root + QStringLiteral("/Qova.app/Contents");
    const QString editor = contents + QStringLiteral("/MacOS/Qova Editor.app/Contents");
    if (!QDir().mkpath(editor + QStringLiteral("/MacOS")) || !QDir().mkpath(editor + QStringLiteral("/PlugIns")))
        return {};
    for (const char *linked : {"Frameworks", "Resources"})
        QFile::link(built + "/" + linked, contents + "/" + linked);
    const QString builtEditor = built + QStringLiteral("/MacOS/Qova Editor.app/Contents");
    QFile::copy(builtEditor + QStringLiteral("/Info.plist"), editor + QStringLiteral("/Info.plist"));
    QFile::link(builtEditor + QStringLiteral("/Resources"), editor + QStringLiteral("/Resources"));
    const QString program = editor + QStringLiteral("/MacOS/Qova Editor");
    QFile::remove(program);
    if (!QFile::copy(builtEditor + QStringLiteral("/MacOS/Qova Editor"), program))
        return {};
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    for (const QString &plugIn : plugIns)
        QFile::link(plugIn, editor + QStringLiteral("/PlugIns/") + QFileInfo(plugIn).fileName());
    return program;
}

} // namespace qova::test
