#!/usr/bin/python3
# Another program on the test's display: a window of one known colour, or showing a picture.
#   colour-window.py X Y WIDTH HEIGHT #RRGGBB
#   colour-window.py X Y WIDTH HEIGHT PICTURE-FILE
# Prints "ready" once its window is on screen and drawn.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, width, height = (int(value) for value in sys.argv[1:5])
shown = sys.argv[5]
window = Gtk.Window(title="known colour")
window.set_decorated(False)
window.set_default_size(width, height)
window.move(x, y)
if shown.startswith("#"):
    style = Gtk.CssProvider()
    style.load_from_data(f"window {{ background: {shown}; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(
        Gdk.Screen.get_default(), style, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION
    )
else:
    window.add(Gtk.Image.new_from_file(shown))


def on_mapped(*_args):
    # Drawn by the next frame; a moment later it is surely on screen.
    GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
    return False


window.connect("map-event", on_mapped)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
