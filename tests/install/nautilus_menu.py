# Works the installed nautilus-python extension as GNOME Files does, through Nautilus's own
# extension library: offers its item for a selection of local files and folders, none for a
# remote one, and activates it.
#
#   nautilus_menu.py EXTENSION PATH...
#
# Prints the item's label and icon; exits 1 with the reason when the extension fails.
import runpy
import sys

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import GObject, Gio, Nautilus


class SelectedFile(GObject.Object, Nautilus.FileInfo):
    def __init__(self, location):
        super().__init__()
        self.location = location

    def do_get_location(self):
        return self.location


def menu_items(provider, locations):
    return provider.get_file_items([SelectedFile(location) for location in locations])


def main(extension, paths):
    extension_globals = runpy.run_path(extension, run_name="nimbrel_extension")
    providers = [value for value in extension_globals.values()
                 if isinstance(value, type) and issubclass(value, Nautilus.MenuProvider)]
    if len(providers) != 1:
        sys.exit(f"{extension} defines {len(providers)} menu providers, not one")
    provider = providers[0]()

    remote = menu_items(provider, [Gio.File.new_for_uri("sftp://host.invalid/photos/a.jpg")])
    if remote:
        sys.exit(f"a remote selection was offered {len(remote)} items")
    items = menu_items(provider, [Gio.File.new_for_path(path) for path in paths])
    if len(items) != 1:
        sys.exit(f"a selection of {len(paths)} local files was offered {len(items)} items, not one")
    print(f"{items[0].props.label}|{items[0].props.icon}")
    items[0].activate()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
