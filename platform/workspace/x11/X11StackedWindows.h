#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace qova {

/// The uppermost window, in the window manager's stacking order (_NET_CLIENT_LIST_STACKING),
/// whose WM_CLASS class or instance is one of classes (compared without case), with the
/// rectangle of the window itself in root coordinates (the window manager's frame left out).
/// A null rectangle when no such window is listed; nullopt, with the reason in error, when the
/// display cannot be reached. displayName empty: $DISPLAY.
std::optional<QRect> topWindowOfClasses(
    const QStringList &classes, const QByteArray &displayName = {}, QString *error = nullptr);

} // namespace qova
