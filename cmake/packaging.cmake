# The Debian package: `cpack -G DEB` in the build directory makes nimbrel_VERSION_ARCH.deb
# of everything `cmake --install` installs, below /usr.
# A build tree configured before keeps the earlier default, an address that reaches nobody.
if(NIMBREL_PACKAGE_CONTACT STREQUAL "Nimbrel maintainers <maintainers@nimbrel.invalid>")
  unset(NIMBREL_PACKAGE_CONTACT CACHE)
endif()
set(NIMBREL_PACKAGE_CONTACT "Nimbrel developers <nimbrel@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package, as 'Name <address>'")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "nimbrel")
set(CPACK_PACKAGE_VENDOR "Brasquil")
set(CPACK_PACKAGE_CONTACT "${NIMBREL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch file renamer for the desktop")
# Lines of at most 72 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel renames the files of one directory in a batch: pick a\n"
    "directory, narrow its files with a wildcard pattern, then use one of\n"
    "five pages: delete characters, add characters, number the files,\n"
    "exchange characters, or make each whole name from a template of the\n"
    "file's name, its number, the date a photo was taken or a song's tags.\n"
    "The preview shows every new name, and why a rename would fail, before\n"
    "anything is renamed: names a camera card or USB drive would refuse\n"
    "are caught there. The last rename process can be undone, and the\n"
    "fields of a page can be kept as a preset.\n"
    "An argument string or a preset runs one operation from a shell or a\n"
    "script, with or without a display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Depends from the libraries the binaries link, through dpkg-shlibdeps (dpkg-dev), after
# those the program loads itself, which shlibdeps cannot see: PCRE2, for the template's
# regular expressions (every function the program takes from it is there since 10.22), and
# ICU, for the template's Unicode filters (the version whose headers the build used).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpcre2-8-0 (>= 10.22), ${NIMBREL_ICU_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A condensed face lets the window's fixed places take a larger font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra")
# Qt's own Wayland platform, without which the window runs through XWayland; nautilus-python,
# which loads "Rename with Nimbrel" into GNOME Files.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, python3-nautilus")

include(CPack)
