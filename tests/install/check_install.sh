#!/usr/bin/env bash
# Checks Nimbrel as a desktop installs it.
#
#   check_install.sh tree    BUILD_DIR WORK_DIR
#   check_install.sh package BUILD_DIR WORK_DIR
#
# tree:    `cmake --install` into a private prefix; the desktop entry, the metainfo and the
#          manual page through their validators; the file managers' "Rename with Nimbrel"
#          through theirs and through GIO and Nautilus's extension library, handing a fake
#          nimbrel the names picked; the installed binary renames for real,
#          names photos by their dates through the installed media module, and without that
#          module (a copy of the tree) tells why once and renames nothing; its window shows the
#          entry's window class and the program's icon, and opens in the folder a file manager
#          hands it.
# package: `cpack -G DEB` into WORK_DIR; the package holds every installed file and depends on
#          the Qt 6 libraries, the media module's libraries, PCRE2 and ICU; its Dolphin service
#          menu is executable; its program, unpacked, finds its module; lintian --pedantic
#          finds no error, warning or pedantic remark in it (where lintian is installed) and no
#          maintainer script calls ldconfig.
#
# The install layout comes from the environment (GNUInstallDirs: NIMBREL_BINDIR,
# NIMBREL_LIBEXECDIR, NIMBREL_DATADIR, NIMBREL_MANDIR; NIMBREL_MODULE_DIR, the media module's
# folder) and NIMBREL_WINDOW_EXECUTABLE says whether a window executable is built too.
# NIMBREL_MAKE_PHOTOS names the program that makes photos with EXIF dates (bench/make_photos.c).
# Every file the check makes stays in WORK_DIR.
set -uo pipefail

mode=${1:?mode: tree or package}
build_dir=${2:?build directory}
work=${3:?work directory}
bindir=${NIMBREL_BINDIR:-bin}
libexecdir=${NIMBREL_LIBEXECDIR:-libexec}
datadir=${NIMBREL_DATADIR:-share}
mandir=${NIMBREL_MANDIR:-share/man}
moduledir=${NIMBREL_MODULE_DIR:-lib/x86_64-linux-gnu/nimbrel}
make_photos=${NIMBREL_MAKE_PHOTOS:?the program that makes photos}
window_executable=${NIMBREL_WINDOW_EXECUTABLE:-0}

nl=$'\n'
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# A failure that leaves nothing to check after it.
give_up() {
    restore_manifest
    echo "FAIL: $*" >&2
    echo "install check ($mode): stopped at a failure" >&2
    exit 1
}
pass() { echo "ok: $*"; }
require_tool() {
    command -v "$1" >/dev/null || give_up "$1 is missing: run 'bash scripts/install-deps.sh --test'"
}

# cmake --install and cpack write the build tree's install_manifest.txt; the one a person's own
# install left there is put back, as the list that removes that install again.
manifest="$build_dir/install_manifest.txt"
saved_manifest="$work/saved_install_manifest.txt"
restore_manifest() {
    if [ -f "$saved_manifest" ]; then
        mv -f "$saved_manifest" "$manifest"
    elif [ -n "${manifest_was_absent:-}" ]; then
        rm -f "$manifest"
    fi
}

rm -rf "$work"
mkdir -p "$work/tmp" "$work/cache" || give_up "cannot make $work"
if [ -f "$manifest" ]; then
    cp -p "$manifest" "$saved_manifest" || give_up "cannot keep $manifest"
else
    manifest_was_absent=1
fi
trap restore_manifest EXIT
# Every tool below, the program too, keeps its temporary files here.
export TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" LC_ALL=C.UTF-8

# The files every install holds, relative to the prefix.
installed_files=(
    "$bindir/nimbrel"
    "$datadir/applications/nimbrel.desktop"
    "$datadir/metainfo/io.github.nimbrel.Nimbrel.metainfo.xml"
    "$datadir/icons/hicolor/scalable/apps/nimbrel.svg"
    "$datadir/icons/hicolor/48x48/apps/nimbrel.png"
    "$datadir/icons/hicolor/256x256/apps/nimbrel.png"
    "$mandir/man1/nimbrel.1.gz"
    "$datadir/doc/nimbrel/copyright"
    "$datadir/doc/nimbrel/changelog.gz"
    "$datadir/doc/nimbrel/template.md.gz"
    "$moduledir/nimbrel-media.so"
    "$moduledir/nimbrel-video.so"
)
# "Rename with Nimbrel" for GNOME Files, Dolphin, Thunar and Nemo.
nautilus_extension="$datadir/nautilus-python/extensions/nimbrel.py"
dolphin_menu="$datadir/kio/servicemenus/nimbrel.desktop"
thunar_sendto="$datadir/Thunar/sendto/nimbrel.desktop"
nemo_action="$datadir/nemo/actions/nimbrel.nemo_action"
installed_files+=("$nautilus_extension" "$dolphin_menu" "$thunar_sendto" "$nemo_action")
[ "$window_executable" = 1 ] && installed_files+=("$libexecdir/nimbrel/nimbrel-window")

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$2" | head -n 1
}

check_tree() {
    local prefix="$work/prefix"
    cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        give_up "cmake --install failed:${nl}$(cat "$work/install.log")"
    local file
    for file in "${installed_files[@]}"; do
        [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
    done
    [ -x "$prefix/$bindir/nimbrel" ] || give_up "no executable $bindir/nimbrel in the prefix"
    pass "cmake --install put every file in place"

    # The desktop entry.
    local desktop="$prefix/$datadir/applications/nimbrel.desktop"
    require_tool desktop-file-validate
    local out
    if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
        pass "desktop-file-validate"
    else
        fail "desktop-file-validate on nimbrel.desktop:${nl}$out"
    fi
    local exec icon wm_class
    exec=$(desktop_key Exec "$desktop")
    icon=$(desktop_key Icon "$desktop")
    wm_class=$(desktop_key StartupWMClass "$desktop")
    # A file manager hands over the files or the folder picked; a menu starts it without
    # any, and then the window comes back on its last folder, page and pattern. It claims no
    # type of file: on a desktop that names no folder handler, a claim on folders made it theirs.
    [ "$exec" = "nimbrel --restore %F" ] ||
        fail "the desktop entry starts '$exec' instead of 'nimbrel --restore %F'"
    [ -z "$(desktop_key MimeType "$desktop")" ] ||
        fail "the desktop entry claims the types '$(desktop_key MimeType "$desktop")': it may open every folder"
    [ -f "$prefix/$datadir/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "the desktop entry's icon '$icon' is not installed in hicolor/scalable/apps"

    check_file_manager_actions "$prefix"

    # The metainfo, alone and with the desktop entry it launches.
    require_tool appstreamcli
    local metainfo="$prefix/$datadir/metainfo/io.github.nimbrel.Nimbrel.metainfo.xml"
    if out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1); then
        pass "appstreamcli validate"
    else
        fail "appstreamcli validate --no-net --strict on the metainfo:${nl}$out"
    fi
    if out=$(appstreamcli validate-tree --no-net --strict "$prefix" 2>&1); then
        pass "appstreamcli validate-tree"
    else
        fail "appstreamcli validate-tree --no-net --strict on the prefix:${nl}$out"
    fi

    # The manual page.
    require_tool man
    require_tool groff
    local page="$prefix/$mandir/man1/nimbrel.1.gz" rendered warnings
    rendered=$(MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings=w -l "$page" 2>"$work/man.err")
    warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1)
    if [ -z "$rendered" ]; then
        fail "man -l rendered nothing:${nl}$(cat "$work/man.err")"
    elif [ -s "$work/man.err" ] || [ -n "$warnings" ]; then
        fail "the manual page has warnings:${nl}$(cat "$work/man.err")${nl}$warnings"
    elif ! grep -q 'nimbrel e,DIRECTORY,SEARCHPATTERN,EXCHANGE,WITH' <<<"$rendered"; then
        fail "the rendered manual page lacks the usage of the argument string"
    else
        pass "man -l renders the manual page without warnings"
    fi

    # A real rename by the installed binary, with its own temporary folder.
    local photos="$work/photos" program_tmp="$work/program-tmp"
    mkdir -p "$photos" "$program_tmp"
    : >"$photos/alpha.txt"
    : >"$photos/banana.txt"
    : >"$photos/alpha.log"
    local code=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TMPDIR="$program_tmp" \
        timeout 60 "$prefix/$bindir/nimbrel" "e,$photos,*.txt,a,b") >"$work/run.out" 2>&1 || code=$?
    local renamed
    renamed=$(find "$photos" -mindepth 1 -printf "%f\n" | sort | tr "\n" " ")
    if [ "$code" != 1 ]; then
        fail "the installed nimbrel ended with $code after an automated run, not 1:${nl}$(cat "$work/run.out")"
    elif [ "$renamed" != "alpha.log bbnbnb.txt blphb.txt " ]; then
        fail "the installed nimbrel left the names '$renamed' instead of 'alpha.log bbnbnb.txt blphb.txt '"
    elif ! [ -f "$program_tmp/nimbrel-$(id -u)/rename_undo.tmp" ] ||
        [ "$(head -n 1 "$program_tmp/nimbrel-$(id -u)/rename_undo.tmp" | tr -d '\r')" != "$photos" ]; then
        fail "the installed nimbrel wrote no undo file for $photos in its TMPDIR"
    else
        pass "the installed nimbrel renamed for real and ended with 1"
    fi

    # The copyright file names the licence of the repository's LICENSE.
    if ! grep -q "^License: GPL-3+" "$prefix/$datadir/doc/nimbrel/copyright" ||
        ! grep -q "GNU GENERAL PUBLIC LICENSE" "$(dirname "$0")/../../LICENSE" ||
        ! grep -q "Version 3, 29 June 2007" "$(dirname "$0")/../../LICENSE"; then
        fail "the copyright file and LICENSE do not both give the GPL, version 3 or later"
    else
        pass "copyright and LICENSE: GPL-3.0-or-later"
    fi

    check_photo_dates "$prefix/$bindir/nimbrel" tree
    if [ "$window_executable" = 1 ]; then
        # The window program, given an argument string where no window can show, runs it too.
        mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
        check_photo_dates "$prefix/$libexecdir/nimbrel/nimbrel-window" tree-window QT_QPA_PLATFORM=offscreen \
            XDG_RUNTIME_DIR="$work/runtime"
    fi
    check_without_module "$prefix"
    check_window "$prefix" "$wm_class"
}

# The value of KEY in GROUP of the key file FILE as GLib's parser reads it (Nemo's and GIO's),
# or that parser's reason why it has none.
keyfile_value() {
    /usr/bin/python3 -c 'import sys
from gi.repository import GLib
keys = GLib.KeyFile()
try:
    keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
    print(keys.get_value(sys.argv[2], sys.argv[3]))
except GLib.Error as error:
    print(error.message)' "$1" "$2" "$3"
}

# The file managers' "Rename with Nimbrel" below PREFIX: each valid for its manager, labelled,
# with the program's icon, for files and folders, several at once; those that GIO or Nautilus's
# extension library start hand a fake nimbrel exactly the names picked.
check_file_manager_actions() {
    local prefix=$1 out before=$failures
    require_tool gio
    /usr/bin/python3 -c 'import gi; gi.require_version("Nautilus", "4.0")' 2>/dev/null ||
        give_up "Debian's python3 with GObject and Nautilus 4.0 is missing: run 'bash scripts/install-deps.sh --test'"

    if out=$(desktop-file-validate "$prefix/$thunar_sendto" 2>&1) && [ -z "$out" ]; then
        pass "desktop-file-validate on Thunar's Send To entry"
    else
        fail "desktop-file-validate on Thunar's Send To entry:${nl}$out"
    fi
    # A service menu is a KDE type whose MimeType and Actions the validator keeps for
    # applications; everything else in it is checked as in any desktop entry.
    out=$(desktop-file-validate "$prefix/$dolphin_menu" 2>&1 |
        grep -v 'error: key "\(MimeType\|Actions\)" is present in group "Desktop Entry", but the type is "Service" while this key is only valid for type "Application"$')
    if [ -z "$out" ]; then
        pass "desktop-file-validate on Dolphin's service menu, but for its KIO keys"
    else
        fail "desktop-file-validate on Dolphin's service menu:${nl}$out"
    fi
    [ -x "$prefix/$dolphin_menu" ] || fail "Dolphin's service menu is not executable: KIO ignores it then"

    # FILE|GROUP|KEY|VALUE: what each manager needs to show the item for several files and
    # folders and hand them all over (%F).
    local checks=(
        "$dolphin_menu|Desktop Entry|Type|Service"
        "$dolphin_menu|Desktop Entry|MimeType|application/octet-stream;inode/directory;"
        "$dolphin_menu|Desktop Entry|Actions|renameWithNimbrel;"
        "$dolphin_menu|Desktop Action renameWithNimbrel|Name|Rename with Nimbrel"
        "$dolphin_menu|Desktop Action renameWithNimbrel|Icon|nimbrel"
        "$dolphin_menu|Desktop Action renameWithNimbrel|Exec|nimbrel %F"
        "$nemo_action|Nemo Action|Name|Rename with Nimbrel"
        "$nemo_action|Nemo Action|Icon-Name|nimbrel"
        "$nemo_action|Nemo Action|Exec|nimbrel %F"
        "$nemo_action|Nemo Action|Selection|notnone"
        "$nemo_action|Nemo Action|Extensions|any;"
        "$thunar_sendto|Desktop Entry|Name|Rename with Nimbrel"
        "$thunar_sendto|Desktop Entry|Icon|nimbrel"
    )
    local check file group key value
    for check in "${checks[@]}"; do
        IFS='|' read -r file group key value <<<"$check"
        out=$(keyfile_value "$prefix/$file" "$group" "$key")
        [ "$out" = "$value" ] || fail "$file: [$group] $key is '$out', not '$value'"
    done

    # A fake nimbrel first on PATH keeps the arguments it was given; the entries are looked up
    # below the prefix alone.
    local bin="$work/fm-bin" picked="$work/fm-picked" args="$work/fm-args"
    mkdir -p "$bin" "$picked/Tom's  album" "$work/fm-data-home"
    : >"$picked/a photo.jpg"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s.new" && mv "%s.new" "%s"\n' "$args" "$args" "$args" >"$bin/nimbrel"
    chmod +x "$bin/nimbrel"
    local first="$picked/a photo.jpg" second="$picked/Tom's  album"
    # NAME EXPECTED COMMAND...: COMMAND hands the fake nimbrel the lines EXPECTED.
    launched() {
        local name=$1 expected=$2
        shift 2
        rm -f "$args"
        out=$(env PATH="$bin:$PATH" XDG_DATA_HOME="$work/fm-data-home" XDG_DATA_DIRS="$prefix/$datadir" \
            XDG_CONFIG_HOME="$work/fm-config" XDG_CONFIG_DIRS="$work/fm-config" timeout 60 "$@" 2>&1) ||
            { fail "$name failed:${nl}$out"; return; }
        for _ in $(seq 100); do
            [ -f "$args" ] && break
            sleep 0.1
        done
        if [ ! -f "$args" ]; then
            fail "$name did not start nimbrel:${nl}$out"
        elif [ "$(cat "$args")" != "$expected" ]; then
            fail "$name started nimbrel with:${nl}$(cat "$args")${nl}instead of:${nl}$expected"
        fi
    }
    launched "the desktop entry" "--restore${nl}$first${nl}$second" \
        gio launch "$prefix/$datadir/applications/nimbrel.desktop" "$first" "$second"
    launched "Thunar's Send To entry" "$first${nl}$second" \
        gio launch "$prefix/$thunar_sendto" "$first" "$second"
    launched "the Nautilus extension" "--restore${nl}$first${nl}$second" \
        /usr/bin/python3 "$(dirname "$0")/nautilus_menu.py" "$prefix/$nautilus_extension" "$first" "$second"
    [ "$out" = "Rename with Nimbrel|nimbrel" ] ||
        fail "the Nautilus extension's item is '$out', not 'Rename with Nimbrel|nimbrel'"
    [ "$failures" = "$before" ] && pass "the file managers' actions are valid and hand nimbrel the names picked"
}

# Runs PROGRAM's Template page by the date taken on three fresh photos in WORK/photos-NAME,
# from WORK/run-NAME (with ENV... before it); sets run_code, run_err and run_names.
template_run() {
    local program=$1 name=$2
    shift 2
    local photos="$work/photos-$name" from="$work/run-$name"
    rm -rf "$photos"
    mkdir -p "$photos" "$from" "$work/tmp-$name"
    "$make_photos" "$photos" 3 || give_up "$make_photos made no photos"
    run_code=0
    run_err=$(cd "$from" && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp-$name" "$@" \
        timeout 60 "$program" "t,$photos,*.JPG,{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}" 2>&1 >/dev/null) || run_code=$?
    run_names=$(find "$photos" -mindepth 1 -printf "%f\n" | sort | tr "\n" " ")
}

# PROGRAM (with ENV... set) names photos by the date they were taken: it found its module.
check_photo_dates() {
    local program=$1 name=$2
    shift 2
    template_run "$program" "$name" "$@"
    local expected="20260701_100001-1.jpg 20260701_100001-2.jpg 20260701_100001.jpg "
    if [ "$run_code" != 1 ] || [ "$run_names" != "$expected" ]; then
        fail "$program ended with $run_code and left '$run_names' instead of '$expected':${nl}$run_err"
    else
        pass "$program named photos by their dates through its media module"
    fi
}

# A copy of the installed tree without the media module: a run by the date taken renames
# nothing and tells the loader's reason once for all files, not from the current directory
# or LD_LIBRARY_PATH even where a module lies there.
check_without_module() {
    local prefix=$1 copy="$work/prefix-without-module"
    rm -rf "$copy"
    cp -a "$prefix" "$copy" || give_up "cannot copy $prefix"
    rm -f "$copy/$moduledir/nimbrel-media.so"
    mkdir -p "$work/run-without-module"
    cp "$prefix/$moduledir/nimbrel-media.so" "$work/run-without-module/" || give_up "no module to copy"
    template_run "$copy/$bindir/nimbrel" without-module LD_LIBRARY_PATH=.:
    local expected_names="IMG_00001.JPG IMG_00002.JPG IMG_00003.JPG "
    local expected_err="nimbrel: IMG_00001.JPG has no date taken (cannot load the media module: nimbrel-media.so is missing from $(realpath "$copy")/$bindir/$(realpath -m --relative-to="/$bindir" "/$moduledir")) (and 2 more files)"
    if [ "$run_code" != 1 ] || [ "$run_names" != "$expected_names" ]; then
        fail "without its module nimbrel ended with $run_code and left '$run_names':${nl}$run_err"
    elif [ "$run_err" != "$expected_err" ]; then
        fail "without its module nimbrel said:${nl}$run_err${nl}instead of:${nl}$expected_err"
    else
        pass "without its module nimbrel renamed nothing and told the reason once"
    fi
}

# The installed program's window under a private X server: its WM_CLASS is the desktop
# entry's StartupWMClass and it carries the icon.
check_window() {
    local prefix=$1 wm_class=$2
    require_tool Xvfb
    require_tool xprop
    require_tool xwininfo
    local xvfb_pid program_pid display
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    display=:$(tr -d '\n' <"$work/display")
    if [ "$display" = : ]; then
        kill "$xvfb_pid" 2>/dev/null
        fail "Xvfb did not start:${nl}$(cat "$work/xvfb.log")"
        return
    fi
    # Started as a file manager starts it: with the folder, from elsewhere.
    mkdir -p "$work/window-dir" "$work/window-tmp" "$work/elsewhere"
    (cd "$work/elsewhere" && exec env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        TMPDIR="$work/window-tmp" "$prefix/$bindir/nimbrel" "$work/window-dir") >"$work/window.out" 2>&1 &
    program_pid=$!
    local window=""
    for _ in $(seq 600); do
        window=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"Brasquil.s Nimbrel/ {print $1; exit}')
        [ -n "$window" ] && break
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        fail "the installed nimbrel showed no window within 60 s:${nl}$(cat "$work/window.out")"
    else
        local class icon_size
        class=$(DISPLAY="$display" xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
        icon_size=$(DISPLAY="$display" xprop -id "$window" -notype -f _NET_WM_ICON 32c '=$0x$1\n' _NET_WM_ICON)
        if [ "$class" != "$wm_class" ]; then
            fail "the window's class is '$class' but the desktop entry's StartupWMClass is '$wm_class'"
        elif [ "$icon_size" != "_NET_WM_ICON=256x256" ]; then
            fail "the window carries no 256x256 icon: '$icon_size'"
        else
            pass "the window's class is '$class' and it carries the icon"
        fi
        # The window shows the process's own directory.
        local shown
        shown=$(readlink "/proc/$program_pid/cwd")
        if [ "$shown" != "$(realpath "$work/window-dir")" ]; then
            fail "the window opened in '$shown', not in the folder it was given"
        else
            pass "the window opened in the folder it was given"
        fi
    fi
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
}

check_package() {
    require_tool cpack
    require_tool dpkg-deb
    require_tool dpkg-shlibdeps
    cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
        give_up "cpack -G DEB failed:${nl}$(cat "$work/cpack.log")"
    local debs=("$work"/package/nimbrel_1.2*_amd64.deb)
    [ -f "${debs[0]}" ] || give_up "cpack made no nimbrel_1.2*_amd64.deb:${nl}$(ls "$work/package")"
    local deb=${debs[0]}
    pass "cpack made $(basename "$deb")"

    local contents file
    contents=$(dpkg-deb -c "$deb") || give_up "dpkg-deb -c cannot read $deb"
    for file in "${installed_files[@]}"; do
        grep -q " \./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
    done
    pass "dpkg-deb -c lists every installed file"
    grep -q "^-rwxr-xr-x .* \./usr/$dolphin_menu\$" <<<"$contents" ||
        fail "the package's Dolphin service menu is not executable: KIO ignores it then"

    local depends names library before=$failures
    depends=$(dpkg-deb -f "$deb" Depends)
    names=$(sed 's/ ([^)]*)//g; s/ *| */\n/g; s/, /\n/g' <<<"$depends")
    for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
        grep -Fqx "$library" <<<"$names" || fail "the package does not depend on $library: Depends: $depends"
    done
    # The media modules' libraries, by their Debian names (the soname in each), PCRE2 and ICU,
    # which the program loads itself for a template's regular expression or Unicode filter.
    for library in 'libexiv2-[0-9]+' 'libtag(1v5|[0-9]+)' 'libavformat[0-9]+' 'libpcre2-8-0' 'libicu[0-9]+'; do
        grep -Eqx "$library" <<<"$names" || fail "the package does not depend on $library: Depends: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Recommends)" = fonts-dejavu-extra ] ||
        fail "the package does not recommend fonts-dejavu-extra"
    [ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "the package's section is not utils"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
    [ "$failures" = "$before" ] && pass "Depends: $depends"

    # Unpacked, the package's program finds its module where the package put it.
    rm -rf "$work/unpacked"
    dpkg-deb -x "$deb" "$work/unpacked" || give_up "dpkg-deb -x cannot unpack $deb"
    check_photo_dates "$work/unpacked/usr/$bindir/nimbrel" package

    if ! command -v lintian >/dev/null; then
        echo "skipped: lintian is not installed ('bash scripts/install-deps.sh --test' installs it)"
        return
    fi
    local report
    report=$(lintian --no-cfg --pedantic --fail-on error,warning,pedantic "$deb" 2>&1)
    if [ $? -ne 0 ] || grep -q '^[EWP]: ' <<<"$report"; then
        fail "lintian --pedantic finds errors, warnings or pedantic remarks in $(basename "$deb"):${nl}$report"
    else
        pass "lintian --pedantic finds no error, warning or pedantic remark${report:+ (${nl}$report${nl})}"
    fi
    # A private module needs no entry in the dynamic linker's cache: no ldconfig anywhere.
    local scripts="$work/control"
    rm -rf "$scripts" && dpkg-deb -e "$deb" "$scripts" || fail "dpkg-deb -e cannot unpack the control files"
    if grep -ls ldconfig "$scripts"/* >/dev/null; then
        fail "the package's maintainer scripts call ldconfig: $(grep -ls ldconfig "$scripts"/* | tr '\n' ' ')"
    else
        pass "no maintainer script calls ldconfig"
    fi
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "Nimbrel developers <nimbrel@users.noreply.github.com>" ] ||
        fail "the package's maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
}

case "$mode" in
tree) check_tree ;;
package) check_package ;;
*) give_up "unknown mode '$mode'" ;;
esac

if [ "$failures" -gt 0 ]; then
    echo "install check ($mode): $failures failed" >&2
    exit 1
fi
echo "install check ($mode): all passed"
