#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

# fonts-dejavu-extra: a condensed face lets the window's fixed places take a larger font.
# libexiv2-dev, libtag1-dev, libavformat-dev, libpcre2-dev, libicu-dev: photos' and videos'
# values, audio tags, the template's regular expressions and its Unicode filters; nettle-dev,
# libxxhash-dev: {hash}.
# --test adds what the headless tests need: a display server, the check of the installed
# program and its Debian package (validators, lintian, man, X tools, dpkg-shlibdeps and the `file`
# that CPack calls for it), the tools that make, mount and unmount the FAT and exFAT
# volumes the rename tests run on, and mkfs.ext4 for the small full volume of the
# reliability tests, strace to kill a run at a chosen call of its own (qt6ct: the window is
# tested under its theme; openbox, xdotool and imagemagick: the real window is worked by keys
# under a window manager and its screenshots taken), exiftool as the reference for names by
# date; further arguments name more packages.
packages=(build-essential cmake pkg-config libgtest-dev qt6-base-dev fonts-dejavu-extra)
packages+=(libexiv2-dev libtag1-dev libavformat-dev libpcre2-dev libicu-dev nettle-dev libxxhash-dev)
for arg in "$@"; do
    case "$arg" in
    --test)
        packages+=(xvfb xauth x11-utils desktop-file-utils appstream man-db groff-base dpkg-dev file)
        packages+=(dosfstools exfatprogs fusefat exfat-fuse fuse3 e2fsprogs qt6ct lintian strace)
        packages+=(openbox xdotool imagemagick)
        # gir1.2-nautilus-4.0, python3-gi: the GNOME Files extension is worked through
        # Nautilus's own extension library; libglib2.0-bin: gio launches the desktop entries.
        packages+=(gir1.2-nautilus-4.0 python3-gi libglib2.0-bin)
        # exiftool: the names the program gives photos and videos are compared with its own.
        packages+=(libimage-exiftool-perl)
        ;;
    *) packages+=("$arg") ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" != "ii " ]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -o DPkg::Lock::Timeout=300
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi
