#pragma once

#include <QString>
#include <QStringList>

namespace qova {
class Bundle;
}

/// The editor's own texts: string tables of the editor bundle, looked up by key.
///
/// The editor bundle is the running program's bundle unless another one is set (tests point it
/// at the built editor bundle). Tables are searched in order: "Localizable" first, then the
/// tables the editor's other layers add (each layer ships its own table so that no two layers
/// edit one file). A key that no table holds answers the default given.
class QVEStrings
{
public:
    static QString localized(const QString &key, const QString &defaultValue = {});
    /// localized() for a key and default written in the source (the default in UTF-8).
    static QString text(const char *key, const char *defaultValue);
    /// localized(key) used as a format: "%1", "%2"... take the arguments in order.
    static QString format(const QString &key, const QString &defaultFormat, const QStringList &arguments);
    /// A text that counts: the key's "%n" form for n, the key with "One" added when n is 1
    /// ("%n element" / "%n elements"), "%n" written as the user's locale writes n; "%1"... take
    /// the arguments.
    static QString counted(const QString &key, qint64 n, const QString &oneDefault, const QString &otherDefault,
        const QStringList &arguments = {});
    /// text as a button or menu item shows it written: "&" is a character there ("Save & Quit",
    /// a shortcut named "Tom & Jerry"), not the mark of a mnemonic.
    static QString asWritten(const QString &text);

    /// The editor bundle's folder ("Qova Editor.app"); empty goes back to the running program's.
    static void setEditorBundlePath(const QString &path);
    static QString editorBundlePath();
    /// Adds a string table (its name without ".plist") searched after those added before.
    static void addTable(const QString &table);
};
