# "Rename with Nimbrel" in the menu of the files and folders selected in GNOME Files:
# nautilus-python (Debian's python3-nautilus) loads this file; without it nothing reads it.
# The selection goes to Nimbrel's desktop entry, so the command line is defined once, there.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GObject, Gio, Nautilus


def nimbrel_entry():
    # GIO finds the entry only where its program can run; PyGObject reports none as TypeError.
    try:
        return Gio.DesktopAppInfo.new("nimbrel.desktop")
    except TypeError:
        return None


class RenameWithNimbrel(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 and later pass the selection alone; before, a window came first.
        files = args[-1]
        program = nimbrel_entry()
        locations = [file.get_location() for file in files]
        # Nimbrel renames in local folders only: no item for a remote selection.
        if program is None or not locations or any(l.get_path() is None for l in locations):
            return []
        item = Nautilus.MenuItem(
            name="Nimbrel::rename",
            label="Rename with Nimbrel",
            tip="Rename the selected files in one batch",
            icon="nimbrel",
        )
        item.connect("activate", lambda _item: program.launch(locations, None))
        return [item]
