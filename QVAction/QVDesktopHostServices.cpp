/*
 * Passes each call on to the platform layer and keeps no state of its own, so it adds no locking:
 * calls from several threads rely on what that layer allows. Only the key text methods change a
 * value on the way, casting the key code to int and narrowing the character. Services not
 * overridden here keep the logging defaults of QVHostServices until a host's class answers them.
 */
#include "QVDesktopHostServices.h"

#include <DocumentText.h>
#include <FileKinds.h>
#include <KeyText.h>
#include <SystemServices.h>
#include <UserDefaults.h>

void QVDesktopHostServices::openPreferencePanel(const QString &name)
{
    qova::SystemServices::openPreferencePanel(name);
}

QString QVDesktopHostServices::stringWithPath(const QString &path)
{
    return qova::DocumentText::stringWithPath(path);
}

bool QVDesktopHostServices::isTextFileAtPath(const QString &path)
{
    return qova::FileKinds::isTextFileAtPath(path);
}

int QVDesktopHostServices::typeForPath(const QString &path)
{
    return qova::FileKinds::typeForPath(path);
}

int QVDesktopHostServices::typeForTargetPath(const QString &path)
{
    return qova::FileKinds::typeForTargetPath(path);
}

QString QVDesktopHostServices::targetPath(const QString &path)
{
    return qova::FileKinds::targetPath(path);
}

QString QVDesktopHostServices::resolveAliasPath(const QString &path)
{
    return qova::FileKinds::resolveAliasPath(path);
}

QByteArray QVDesktopHostServices::FSRefForPath(const QString &path)
{
    return qova::FileKinds::FSRefForPath(path);
}

QString QVDesktopHostServices::pathForFSRef(const QByteArray &reference)
{
    return qova::FileKinds::pathForFSRef(reference);
}

QString QVDesktopHostServices::modifierStringWithKeycode(quint32 keyCode)
{
    return qova::KeyText::shared().modifierStringWithKeycode(int(keyCode));
}

unsigned char QVDesktopHostServices::asciiForKeycode(quint32 keyCode)
{
    const char32_t c = qova::KeyText::shared().asciiForKeycode(int(keyCode));
    // Only characters that fit in one byte are passed on; the rest give 0, the same answer as for
    // no character. U+00E9 comes back as 233, while U+20AC is above the limit and comes back as 0.
    return c < 0x100 ? static_cast<unsigned char>(c) : 0;
}

bool QVDesktopHostServices::debugSwitch(const QString &key)
{
    return qova::UserDefaults::shared().boolForKey(key);
}

int QVDesktopHostServices::systemVersion()
{
    return qova::SystemServices::systemVersion();
}
