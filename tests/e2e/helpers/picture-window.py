#!/usr/bin/python3
# Another program on the test's display: a window showing one picture file.
#   picture-window.py X Y FILE
# Prints "ready" once its window is on screen and drawn.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

x, y = int(sys.argv[1]), int(sys.argv[2])
window = Gtk.Window(title="a picture")
window.set_decorated(False)
window.move(x, y)
window.add(Gtk.Image.new_from_file(sys.argv[3]))


def on_mapped(*_args):
    GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
    return False


window.connect("map-event", on_mapped)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
