#pragma once

// Reading the answers of applications on the accessibility bus. An answer of another D-Bus type
// than the one asked for is no answer: it is never read as what it is not.

#include "Accessibility.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QVariant>

#include <optional>

namespace qova {

/// The value as a D-Bus argument of that signature; nothing for any other value.
inline std::optional<QDBusArgument> atSpiArgument(const QVariant &value, const char *signature)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

/// An element reference, "(so)", read from the argument.
inline AccessibleRef atSpiRefFrom(const QDBusArgument &argument)
{
    AccessibleRef ref;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> ref.service >> path;
    argument.endStructure();
    ref.path = path.path();
    return ref;
}

/// The element a value of type "(so)" names; null for any other value.
inline AccessibleRef atSpiRefOf(const QVariant &value)
{
    const auto argument = atSpiArgument(value, "(so)");
    return argument ? atSpiRefFrom(*argument) : AccessibleRef();
}

/// The elements a value of type "a(so)" names; nothing for any other value.
inline std::optional<QList<AccessibleRef>> atSpiRefsOf(const QVariant &value)
{
    const auto argument = atSpiArgument(value, "a(so)");
    if (!argument)
        return std::nullopt;
    QList<AccessibleRef> list;
    argument->beginArray();
    while (!argument->atEnd())
        list.append(atSpiRefFrom(*argument));
    argument->endArray();
    return list;
}

} // namespace qova
