# The Debian package: `cpack -G DEB` in the build directory makes nimbrel_VERSION_ARCH.deb
# of everything `cmake --install` installs, below /usr.
set(NIMBREL_PACKAGE_CONTACT "Nimbrel maintainers <maintainers@nimbrel.invalid>"
    CACHE STRING "Maintainer of the Debian package, as 'Name <address>'")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "nimbrel")
set(CPACK_PACKAGE_VENDOR "Brasquil")
set(CPACK_PACKAGE_CONTACT "${NIMBREL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch file renamer for the desktop")
# Lines of at most 72 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Nimbrel renames the files of one directory in a batch: pick a\n"
    "directory, narrow its files with a wildcard pattern, then delete\n"
    "characters, add characters, number the files or exchange characters\n"
    "in every name. The last rename process can be undone.\n"
    "An argument string runs one operation from a shell or a script, with\n"
    "or without a display.")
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
# Qt's own Wayland platform; without it the window runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")

include(CPack)
