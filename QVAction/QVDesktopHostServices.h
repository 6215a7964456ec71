#pragma once

#include "QVHostServices.h"

/// The answers both hosts (the engine and the editor) give alike from the platform layer: kinds
/// and targets of paths, file references, document text, key text, preference pages, the system
/// version and the debug switches of the program's user defaults. Each host derives from it and
/// answers the rest (alerts, panels, processes, icons) itself.
class QVACTION_EXPORT QVDesktopHostServices : public QVHostServices
{
public:
    void openPreferencePanel(const QString &name) override;
    QString stringWithPath(const QString &path) override;
    bool isTextFileAtPath(const QString &path) override;
    int typeForPath(const QString &path) override;
    int typeForTargetPath(const QString &path) override;
    QString targetPath(const QString &path) override;
    QString resolveAliasPath(const QString &path) override;
    QByteArray FSRefForPath(const QString &path) override;
    QString pathForFSRef(const QByteArray &reference) override;
    QString modifierStringWithKeycode(quint32 keyCode) override;
    unsigned char asciiForKeycode(quint32 keyCode) override;
    bool debugSwitch(const QString &key) override;
    int systemVersion() override;
};
