#pragma once

#include "QVAuxObject.h"

#include <QString>

#include <memory>
#include <vector>

class QVLauncher;

/// An object that a launcher runs when it fires: a shortcut, a menu or a palette. It links
/// itself to each launcher it refers to (QVLauncher::addLinkedObject) while it is read, tells
/// the launcher when it becomes active or inactive (activateObject / deactivateObject), and
/// removes itself (removeLinkedObject) before it is destroyed: launchers keep plain pointers.
///
/// Every member is called on the main thread.
class QVLaunchable : public QVLinkingObject
{
public:
    enum class LaunchableKind { Shortcut, Menu, Palette, Other };

    ~QVLaunchable() override;

    /// One of the object's contexts became active (true) or inactive (false). The object
    /// counts these: it is active while at least one of its contexts is, and arms its launchers
    /// then (activateObject / deactivateObject).
    virtual void setObjectActivated(bool activated) = 0;
    /// The launcher fired: a shortcut starts its run (or stops the one going on), a menu pops
    /// up, a palette shows or hides. Whether the object is active is the object's own test.
    virtual void runObject() = 0;
    virtual quint32 IDValue() const = 0;
    /// The name the keyboard-help list shows.
    virtual QString nameValue() const = 0;
    /// Active in the current context: only active objects are listed for keyboard help.
    virtual bool isActive() const = 0;
    virtual LaunchableKind launchableKind() const = 0;
    /// A shortcut whose run is still going on. A repeating launcher does not run such an
    /// object again on its repeat ticks (that would stop it); sleep and shut-down launchers
    /// wait for it. Objects that are not shortcuts answer false.
    virtual bool isRunning() const { return false; }

protected:
    /// Before the object goes: gives back its count to each launcher if it is active
    /// (deactivateObject), then removes itself from each (removeLinkedObject).
    void releaseLaunchers(const std::vector<std::weak_ptr<QVLauncher>> &launchers, bool activated);
};
