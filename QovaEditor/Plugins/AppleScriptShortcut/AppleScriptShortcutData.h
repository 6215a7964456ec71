#pragma once

#include <QVActionClass.h>

#include <QByteArray>
#include <QString>
#include <QVariantMap>

/// The script family: a script text (1: "Source", or "CompiledScript" bytes kept from another
/// system) or a script file (2: "Path", "FSRef"). This system has no script language: scripts
/// are kept as they are, never compiled, checked or run.
struct AppleScriptShortcutData
{
    static constexpr int kFamily = 1015;

    static int categoryOfAction(int model) { return model == 1 || model == 2 ? model : 0; }
    static QVariantMap dataForAction(int model, const QString &source, const QByteArray &compiled, const QString &file);
    /// A script file: the extension "scpt".
    static bool isScriptFileAtPath(const QString &path);
};

class AppleScriptShortcutClass : public QVActionClass
{
public:
    AppleScriptShortcutClass();

    std::shared_ptr<QVAction> createInstance() const override;
    int familyID() const override { return AppleScriptShortcutData::kFamily; }
    QList<int> modelsID() const override { return {1, 2}; }
    int categoryOfAction(int model) const override { return AppleScriptShortcutData::categoryOfAction(model); }
    QString nameOfImageForModelID(int model) const override;
    QVariantMap newDataForAction(int model) const override;
    std::optional<QStringList> pasteboardTypes() const override;
    /// A string: [1]; files: [1] when one is a text file, [1, 2] when all are scripts; a file
    /// of neither kind: none.
    QList<int> modelsIDForPasteboard(const QMimeData *pasteboard) const override;
    QVariantList newDatasWithPasteboardForAction(const QMimeData *pasteboard, int model) const override;

    QString nameForAction(int model, const QString &file) const;

private:
    QVariantMap newData(
        int model, const QString &source, const QByteArray &compiled, const QString &file, bool suggest) const;
};
