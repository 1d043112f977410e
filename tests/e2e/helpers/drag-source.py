#!/usr/bin/python3
# Another program on the test's display: a small GTK window whose whole area is a drag source
# offering the files named on the command line as text/uri-list, as a file manager does.
#   drag-source.py X Y FILE...
# Prints "ready" once its window is on screen.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y = int(sys.argv[1]), int(sys.argv[2])
uris = [GLib.filename_to_uri(path, None) for path in sys.argv[3:]]

window = Gtk.Window(title="drag source")
window.set_default_size(160, 160)
window.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(_widget, _context, selection, _info, _time):
    selection.set_uris(uris)


def on_mapped(*_args):
    print("ready", flush=True)
    return False


box.connect("drag-data-get", on_get)
window.connect("map-event", on_mapped)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
