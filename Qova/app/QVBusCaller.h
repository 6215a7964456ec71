#pragma once

#include <QDBusContext>

/// The check every object the engine exports on the session bus makes before it obeys a call:
/// the calling connection belongs to the engine's own Unix user, as the bus daemon reports it.
/// A bus may admit other users of the computer; their calls are refused with
/// org.freedesktop.DBus.Error.AccessDenied and logged, and nothing of the call is done.
namespace QVBusCaller {

/// True when the call in progress comes from this process's Unix user, or does not come from
/// the bus at all. Otherwise sends the refusal as the call's reply, logs it with where (the
/// object and method), and answers false: the caller returns at once.
bool isOwnUser(const QDBusContext &context, const char *where);

} // namespace QVBusCaller
