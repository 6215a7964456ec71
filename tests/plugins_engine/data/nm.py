#!/usr/bin/python3
# Drives the stand-in NetworkManager (python-dbusmock's template) on the bus at $NM_BUS_ADDRESS:
#   nm.py add NAME...      adds connection profiles in that order
#   nm.py active           prints the names of the profiles of the active connections
#   nm.py refuse           makes ActivateConnection answer a permission error
import sys
import dbus

bus = dbus.bus.BusConnection(__import__("os").environ["NM_BUS_ADDRESS"])
NM = "org.freedesktop.NetworkManager"
manager = bus.get_object(NM, "/org/freedesktop/NetworkManager")
settings = bus.get_object(NM, "/org/freedesktop/NetworkManager/Settings")

command = sys.argv[1]
if command == "add":
    for name in sys.argv[2:]:
        settings.AddConnection(
            {"connection": {"id": name, "type": "802-3-ethernet"}},
            dbus_interface=NM + ".Settings")
elif command == "active":
    props = dbus.Interface(manager, "org.freedesktop.DBus.Properties")
    for path in props.Get(NM, "ActiveConnections"):
        active = bus.get_object(NM, path)
        profile = dbus.Interface(active, "org.freedesktop.DBus.Properties").Get(
            NM + ".Connection.Active", "Connection")
        conn = bus.get_object(NM, profile)
        print(conn.GetSettings(dbus_interface=NM + ".Settings.Connection")["connection"]["id"])
elif command == "refuse":
    manager.AddMethod(NM, "ActivateConnection", "ooo", "o",
                      "raise dbus.exceptions.DBusException('Not authorized', "
                      "name='org.freedesktop.NetworkManager.PermissionDenied')",
                      dbus_interface="org.freedesktop.DBus.Mock")
