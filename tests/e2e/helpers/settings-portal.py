#!/usr/bin/python3
# A stand-in for the desktop's settings portal on a test's own session bus: owns
# org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings ReadOne and Read for
# org.freedesktop.appearance color-scheme. Each line on standard input ("0", "1" or "2") sets the
# scheme and sends SettingChanged. Prints "ready" once it owns its name.
#   settings-portal.py INITIAL_SCHEME
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAMESPACE, KEY = "org.freedesktop.appearance", "color-scheme"
INTERFACE = "org.freedesktop.portal.Settings"


class Settings(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.scheme = scheme

    def value(self, namespace, key):
        if (namespace, key) != (NAMESPACE, KEY):
            raise dbus.exceptions.DBusException(
                "no such setting", name="org.freedesktop.portal.Error.NotFound"
            )
        return dbus.UInt32(self.scheme, variant_level=1)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        return self.value(namespace, key)

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        return dbus.types.UInt32(self.scheme, variant_level=2)

    @dbus.service.signal(INTERFACE, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
settings = Settings(bus, int(sys.argv[1]))
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)


def on_line(source, _condition):
    line = source.readline()
    if not line:
        loop.quit()
        return False
    settings.scheme = int(line)
    settings.SettingChanged(NAMESPACE, KEY, dbus.UInt32(settings.scheme, variant_level=1))
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
print("ready", flush=True)
loop = GLib.MainLoop()
loop.run()
