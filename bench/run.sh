#!/usr/bin/env bash
# Times nimbrel's automated Exchange and Numbering on directories of N files against the
# floor (a C program doing nothing but the renames) and against perl rename and mmv; the
# undo of such a run against its floor; the program's fixed start and the load of its media
# module; what the progress window costs a run; the window's start on a directory of N
# files and the keystrokes in its pattern field; how quickly the preview of new names follows a change of a field; the
# Template page naming photos by the date taken against exiftool and against the program's
# own Exchange of the same files, and audio files by their tags against kid3-cli; a key
# typed into the Template page's field until the preview shows its plan.
# Whole processes, the directory in the same state before every run
# (not timed), the commands taking turns round by round, medians.
#
#   bench/run.sh [--quick] [--sizes "10000 100000"] [--runs R] [--large-runs R]
#                [--only "start exchange numbering undo progress window keys preview template template-preview"]
#                [--audio N] [--preview-photos N] [--folder-photos N]
#                [--reset copy|back] [--wait-quiet MINUTES] [--cpu N|all] [--build-dir DIR]
#                [--no-build]
#
# --quick is --sizes "1000 10000" --runs 3. --large-runs: the runs at 1 000 000 files and
# more (default 5). --reset: how the directory is brought back before each run: `copy`, a
# fresh copy of it (the default below 1 000 000 files), or `back`, the renames undone by
# the floor program, checked first (the default from 1 000 000 files on, where a copy takes
# minutes). --wait-quiet: before each timed part, wait (up to MINUTES in all) until the
# machine has been quiet for a minute: load below 0.5, no compiler running. --cpu: the CPU
# the timed commands of the comparisons and the fixed start run on, all of them the same
# (default the last one; `all` to let them move): on a virtual machine one CPU can spend far
# more time in the kernel than another, and a run that lands there says nothing of the program.
# template: 3 000 photos with EXIF dates (--sizes gives other counts, e.g. "3000 100000"),
# --audio N tagged audio files (default 10 000, half MP3, half FLAC; 0 for none). From
# 10 000 photos on, exiftool runs once, not in every round (at about 200 files a second its
# run takes minutes): timed alone, its peak memory and its names from that one run. Each
# count of photos is also timed against its floor (`floor dated`: the first 64 KiB of each
# file read, one renameat2 each). --clips N: N clips (MP4, their header's UTC time) named
# by date against exiftool with -api QuickTimeUTC (default 1 000; 0 for none).
# template-preview: the Template page's preview on --preview-photos photos (default 10 000),
# every file's date read for the first plan, then keys typed into the template field.
# template-folders (only when named in --only): --folder-photos photos (default 100 000,
# some three years of them) in the 100 folders of a card (100CANON ... 199CANON) sorted into
# year and month folders, {taken:%Y}/{taken:%m}/{name}{.ext}, against its floor (`floor
# folders`: each photo's first 64 KiB read, the folders made, one renameat2 each) and
# exiftool's -Directory<DateTimeOriginal, run once.
# Everything it makes goes to bench/out/; the report to bench/out/report.txt.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
sizes="10000 100000"
runs=10
large_runs=5
reset_choice=""
build_dir="$repo/build-bench"
build=1
only="start exchange numbering undo progress window keys preview template template-preview"
size_parts="exchange numbering undo progress window keys preview"
template_photos="3000"
audio_count=10000
clip_count=1000
folder_photos=100000
preview_photos=10000
peer_once_from=10000
wait_minutes=0
cpu=""

while [ $# -gt 0 ]; do
    case "$1" in
    --quick) sizes="1000 10000"; runs=3 ;;
    --sizes) sizes="$2"; template_photos="$2"; shift ;;
    --audio) audio_count="$2"; shift ;;
    --clips) clip_count="$2"; shift ;;
    --folder-photos) folder_photos="$2"; shift ;;
    --preview-photos) preview_photos="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --large-runs) large_runs="$2"; shift ;;
    --only) only="$2"; shift ;;
    --reset) reset_choice="$2"; shift ;;
    --wait-quiet) wait_minutes="$2"; shift ;;
    --cpu) cpu="$2"; shift ;;
    --build-dir) build_dir="$(realpath -m "$2")"; shift ;;
    --no-build) build=0 ;;
    -h | --help) sed -n '2,35p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done
case "$reset_choice" in "" | copy | back) ;; *) echo "--reset: copy or back" >&2; exit 2 ;; esac
wanted() { [[ " $only " == *" $1 "* ]]; }
[ -z "$cpu" ] && cpu=$(($(nproc) - 1))
pinned=()
[ "$cpu" = all ] || pinned=(taskset -c "$cpu")

# --- tools ------------------------------------------------------------------------------
bash "$repo/scripts/install-deps.sh" hyperfine time rename mmv libimage-exiftool-perl kid3-cli

out="$here/out"
mkdir -p "$out"
if [ "$build" = 1 ]; then
    cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DNIMBREL_BUILD_TESTS=OFF >/dev/null
    nice -n 10 cmake --build "$build_dir" -j2 --target nimbrel window_fill preview_fill undo_run progress_cost \
        make_audio template_plan >/dev/null
fi
nimbrel="$build_dir/nimbrel/app/nimbrel"
window_fill="$build_dir/window_fill"
undo_run="$build_dir/undo_run"
progress_cost="$build_dir/progress_cost"
preview_fill="$build_dir/preview_fill"
make_audio="$build_dir/make_audio"
template_plan="$build_dir/template_plan"
for f in "$nimbrel" "$window_fill" "$preview_fill" "$undo_run" "$progress_cost" "$make_audio" "$template_plan"; do
    [ -x "$f" ] || { echo "missing $f (build first, or drop --no-build)" >&2; exit 1; }
done
floor="$out/floor"
cc -O2 -Wall -o "$floor" "$here/floor.c"
cc -O2 -Wall -o "$out/make_files" "$here/make_files.c"
cc -O2 -Wall -o "$out/make_photos" "$here/make_photos.c"
cc -O2 -Wall -o "$out/make_clips" "$here/make_clips.c"

# nimbrel's private folder and Qt's runtime folder, never the user's /tmp.
private="$out/tmp"
mkdir -p "$private/xdg"
chmod 700 "$private" "$private/xdg"
# No display: the run without a window, as from a terminal. Set for every command timed,
# the floor and the peers too, so no run pays for a wrapper that sets it.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg"
# The history of rename processes (each run writes its entry, as for a user) beside the
# working files, never in the user's own state folder.
export XDG_STATE_HOME="$private/state"
env_nimbrel=""
undo_file="$private/nimbrel-$(id -u)/rename_undo.tmp"
# Started from a small directory, as from a home folder: the window's first listing is
# of the directory it starts in.
cd "$out"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -g | head -1; }
maximum() { sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# Peak resident memory in kB of one run of a shell command, after `prepare`.
peak_kb() {
    local prepare="$1" command="$2"
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$out/peak.txt" bash -c "$command" >/dev/null 2>&1 || true
    tail -1 "$out/peak.txt"
}
# Names in DIR matching a shell pattern.
count_names() { find "$1" -mindepth 1 -maxdepth 1 -name "$2" -printf x | wc -c; }

report="$out/report.txt"
: >"$report"
say() { echo "$@" | tee -a "$report"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Waits until the load has stayed below 0.5 with no compiler running for a minute, within
# what is left of --wait-quiet; says so when it gives up.
wait_deadline=$(($(date +%s) + wait_minutes * 60))
wait_quiet() {
    [ "$wait_minutes" -gt 0 ] || return 0
    local quiet_since=""
    while :; do
        local now
        now=$(date +%s)
        if awk '{ exit !($1 < 0.5) }' /proc/loadavg && [ "$(pgrep -c cc1plus || true)" = 0 ]; then
            quiet_since=${quiet_since:-$now}
            [ $((now - quiet_since)) -ge 60 ] && return 0
        else
            quiet_since=""
        fi
        if [ "$now" -ge "$wait_deadline" ]; then
            say "  (the machine did not become quiet: measured anyway, load $(load), compilers $(pgrep -c cc1plus || true))"
            return 0
        fi
        sleep 10
    done
}

say "nimbrel benchmark $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?')," \
    "$(nproc) cores, load $(load), runs $runs (large sizes: $large_runs), comparisons on CPU $cpu"

# --- empty directory: the program's own time and memory ---------------------------------
mkdir -p "$out/empty"
find "$out/empty" -mindepth 1 -delete
empty_kb=$(peak_kb true "$env_nimbrel '$nimbrel' 'e,$out/empty,*.*,IMG,Holiday'")
say "nimbrel on an empty directory: peak ${empty_kb} kB"

if wanted start; then
    wait_quiet
    qt_libs=$(ldd "$nimbrel" | grep -ci 'libQt' || true)
    # The media module's load, once per process: a dry run of the Template page on one photo
    # by its date taken, against the same run by its modification time (no module).
    mkdir -p "$out/one-photo"
    find "$out/one-photo" -mindepth 1 -delete
    "$out/make_photos" "$out/one-photo" 1
    "${pinned[@]}" hyperfine --runs 30 --warmup 3 --ignore-failure --style none --export-csv "$out/start.csv" \
        -n version "$env_nimbrel '$nimbrel' --version" \
        -n empty-run "$env_nimbrel '$nimbrel' 'e,$out/empty,*.*,IMG,Holiday'" \
        -n floor-empty "cd '$out/empty' && '$floor' exchange IMG Holiday" \
        -n photo-modified "$env_nimbrel '$nimbrel' --dry-run 't,$out/one-photo,*.*,{modified}.{ext}'" \
        -n photo-taken "$env_nimbrel '$nimbrel' --dry-run 't,$out/one-photo,*.*,{taken}.{ext}'" >/dev/null 2>&1
    say ""
    say "The program's fixed start (30 runs, whole processes; Qt libraries linked by $nimbrel: $qt_libs;"
    say "photo-taken less photo-modified: the media module's load and one read)"
    tail -n +2 "$out/start.csv" | while IFS=, read -r name mean stddev med _ _ lo hi; do
        say "$(printf '  %-14s median %6.2f ms  min-max %6.2f - %6.2f ms' "$name" \
            "$(awk -v s="$med" 'BEGIN { print s * 1000 }')" "$(awk -v s="$lo" 'BEGIN { print s * 1000 }')" \
            "$(awk -v s="$hi" 'BEGIN { print s * 1000 }')")"
    done
fi

# Times the commands given as NAME=COMMAND pairs, `rounds` rounds after one warm-up
# round, each round every command once in turn after `prepare`. Prints the table. The
# first command is the floor the others are compared with.
compare() {
    local title="$1" n="$2" rounds="$3" prepare="$4"
    shift 4
    local names=() args=()
    local pair
    for pair in "$@"; do
        names+=("${pair%%=*}")
        args+=(-n "${pair%%=*}" "${pair#*=}")
    done
    local times="$out/times"
    rm -rf "$times"
    mkdir -p "$times"
    local round load_before
    wait_quiet
    load_before=$(load)
    for round in $(seq 0 "$rounds"); do
        "${pinned[@]}" hyperfine --runs 1 --ignore-failure --style none --prepare "$prepare" \
            --export-csv "$times/round.csv" "${args[@]}" >/dev/null 2>"$times/hyperfine.err" ||
            { cat "$times/hyperfine.err" >&2; exit 1; }
        [ "$round" = 0 ] && continue  # warm-up
        tail -n +2 "$times/round.csv" | while IFS=, read -r name mean _; do
            echo "$mean" >>"$times/$name"
        done
    done
    local floor_median floor_min
    floor_median=$(median <"$times/${names[0]}")
    floor_min=$(minimum <"$times/${names[0]}")
    say ""
    say "$title, N = $n ($rounds runs; load before $load_before, after $(load))"
    # ratio: of the medians; of min: of the fastest runs, less touched by the machine's noise
    say "$(printf '  %-16s %9s %19s %7s %7s %9s  %s' command median min-max ratio 'of min' 'peak kB' 'over empty')"
    local i
    for i in "${!names[@]}"; do
        local name="${names[$i]}" command="${args[$((3 * i + 2))]}"
        local med lo hi kb
        med=$(median <"$times/$name")
        lo=$(minimum <"$times/$name")
        hi=$(maximum <"$times/$name")
        kb=$(peak_kb "$prepare" "$command")
        say "$(printf '  %-16s %8.3fs %8.3fs - %7.3fs %6.3fx %6.3fx %9s  %s' "$name" "$med" "$lo" "$hi" \
            "$(ratio "$med" "$floor_median")" "$(ratio "$lo" "$floor_min")" "$kb" \
            "$([ "$name" = nimbrel ] && awk -v k="$kb" -v e="$empty_kb" -v n="$n" \
                'BEGIN { printf "%d kB, %.0f B/name", k - e, (k - e) * 1024 / n }')")"
    done
    # The last run checked too.
    bash -c "$prepare"
}

# Writes a prepare script: the state the last command left checked (from the second call
# on), the directory brought back to its state before the runs, `then`, sync.
make_prepare() {
    local script="$1" check="$2" reset="$3" then="${4:-true}"
    local done_mark="$script.ran"
    rm -f "$done_mark"
    cat >"$script" <<EOF
set -eu
if [ -e '$done_mark' ] && ! ( $check ); then
    echo "the run before did not leave the directory as it should: $check" >&2
    exit 1
fi
$reset
$then
sync
touch '$done_mark'
EOF
    echo "bash '$script'"
}

size_wanted=0
for part in $size_parts; do wanted "$part" && size_wanted=1; done
[ "$size_wanted" = 1 ] || sizes=""
for n in $sizes; do
    data="$out/n$n"
    rm -rf "$data"
    mkdir -p "$data/template"
    "$out/make_files" "$data/template" "$n"
    work="$data/work"
    rounds=$runs
    [ "$n" -ge 1000000 ] && rounds=$large_runs
    reset=$reset_choice
    [ -z "$reset" ] && { [ "$n" -ge 1000000 ] && reset=back || reset=copy; }
    photos=$((n - n / 10))
    # Numbering takes 6 digits at most: from 1 000 000 files on it numbers the photos alone.
    digits=6
    number_pattern='*.*'
    number_prefix=""
    number_count=$n
    if [ "$n" -ge 1000000 ]; then number_pattern='IMG*'; number_prefix=IMG; number_count=$photos; fi
    numbered="$(printf '[0-9]%.0s' $(seq "$digits"))*"
    copy_back="rm -rf '$work' && cp -a '$data/template' '$work'"
    [ "$reset" = back ] && cp -a "$data/template" "$work"
    # What each kind of run leaves, and how the directory is brought back from it.
    exchanged="[ \$(find '$work' -maxdepth 1 -name '*Holiday*' -printf x | wc -c) = $photos ] &&
        [ \$(find '$work' -maxdepth 1 -name '*IMG*' -printf x | wc -c) = 0 ]"
    restored="[ \$(find '$work' -maxdepth 1 -name '*IMG*' -printf x | wc -c) = $photos ] &&
        [ \$(find '$work' -maxdepth 1 -name '*Holiday*' -printf x | wc -c) = 0 ]"
    all_numbered="[ \$(find '$work' -maxdepth 1 -name '$numbered' -printf x | wc -c) = $number_count ]"
    exchange_back="cd '$work' && '$floor' exchange Holiday IMG"
    [ "$reset" = copy ] && exchange_back=$copy_back
    number_back="cd '$work' && '$floor' unnumber $digits"
    [ "$reset" = copy ] && number_back=$copy_back
    say ""
    say "=== N = $n: directory brought back before each run by $([ "$reset" = copy ] && echo 'a fresh copy' ||
        echo 'the floor renaming back (checked first)')"

    if wanted exchange; then
        compare "Exchange IMG -> Holiday" "$n" "$rounds" \
            "$(make_prepare "$out/prepare-exchange.sh" "$exchanged" "$exchange_back")" \
            "floor=cd '$work' && '$floor' exchange IMG Holiday" \
            "nimbrel=$env_nimbrel '$nimbrel' 'e,$work,*.*,IMG,Holiday'" \
            "perl-rename=cd '$work' && find . -maxdepth 1 -type f -name '[!.]*' -printf '%f\\0' | file-rename -0 's/IMG/Holiday/gi'" \
            "mmv=cd '$work' && mmv '*IMG*' '#1Holiday#2'"
    fi

    if wanted numbering; then
        compare "Numbering, $digits digits in front, pattern $number_pattern ($number_count files)" "$n" "$rounds" \
            "$(make_prepare "$out/prepare-numbering.sh" "$all_numbered" "$number_back")" \
            "floor=cd '$work' && '$floor' number $digits 1 $number_prefix" \
            "nimbrel=$env_nimbrel '$nimbrel' 'n,$work,$number_pattern,$digits,0,l,n,1'"
    fi

    if wanted undo; then
        # Each undo undoes an automated Exchange run made just before it (not timed).
        undo_back="$exchange_back"
        [ "$reset" = back ] && undo_back="true"
        compare "Undo of the Exchange (every pair renamed back)" "$n" "$rounds" \
            "$(make_prepare "$out/prepare-undo.sh" "$restored" "$undo_back" \
                "$env_nimbrel '$nimbrel' 'e,$work,*.*,IMG,Holiday' 2>/dev/null || true; $exchanged")" \
            "floor='$floor' undo '$undo_file'" \
            "nimbrel-undo=$env_nimbrel '$undo_run' $n"
    fi
    # Back to the state before the runs for what follows.
    bash -c "$copy_back"

    if wanted progress; then
        result="$out/progress.txt"
        wait_quiet
        load_before=$(load)
        env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
            "$progress_cost" "$work" "$n" "$rounds" >"$result" 2>"$out/progress.err" ||
            { cat "$out/progress.err" >&2; exit 1; }
        with_median=$(awk '$1 == "with" { print $2 }' "$result" | median)
        without_median=$(awk '$1 == "without" { print $2 }' "$result" | median)
        say ""
        say "Progress window, Exchange there and back, N = $n ($rounds runs each, taking turns;" \
            "load before $load_before, after $(load))"
        for kind in without with; do
            say "$(printf '  %-8s median %7.3fs  min-max %7.3f - %7.3fs  CPU median %7.3fs' "$kind" \
                "$(awk -v k=$kind '$1 == k { print $2 }' "$result" | median)" \
                "$(awk -v k=$kind '$1 == k { print $2 }' "$result" | minimum)" \
                "$(awk -v k=$kind '$1 == k { print $2 }' "$result" | maximum)" \
                "$(awk -v k=$kind '$1 == k { print $3 }' "$result" | median)")"
        done
        say "  with / without: $(ratio "$with_median" "$without_median") (medians)," \
            "$(ratio "$(awk '$1 == "with" { print $2 }' "$result" | minimum)" \
                "$(awk '$1 == "without" { print $2 }' "$result" | minimum)") (fastest)," \
            "CPU $(ratio "$(awk '$1 == "with" { print $3 }' "$result" | median)" \
                "$(awk '$1 == "without" { print $3 }' "$result" | median)")"
    fi
    rm -rf "$work"

    # The window on the directory: from the entry to the shown window with every name
    # in its file list, and the file list's re-read alone.
    if wanted window; then
        fill="$out/fill.txt"
        : >"$fill"
        wait_quiet
        load_before=$(load)
        for round in $(seq 0 "$rounds"); do
            line=$(env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
                "$window_fill" "$data/template" "$n" 3 2>/dev/null | head -1)
            [ "$round" = 0 ] || echo "$line" >>"$fill"
        done
        hyperfine --runs "$rounds" --warmup 1 --style none --export-csv "$out/fill-process.csv" \
            "$env_nimbrel '$window_fill' '$data/template' $n" >/dev/null 2>&1
        IFS=, read -r _ _ _ process _ _ process_min process_max < <(tail -1 "$out/fill-process.csv")
        say ""
        say "Window on the directory, N = $n ($rounds runs, medians; load before $load_before, after $(load))"
        say "$(printf '  whole process until shown with the list filled %8.3fs (min-max %.3f - %.3fs)' \
            "$process" "$process_min" "$process_max")"
        say "$(printf '  from main() to the window built / shown         %6.1f ms / %.1f ms' \
            "$(cut -d' ' -f1 "$fill" | median)" "$(cut -d' ' -f2 "$fill" | median)")"
        say "$(printf '  file list re-read alone                          %6.1f ms' "$(cut -d' ' -f3 "$fill" | median)")"
    fi

    # Keystrokes in the pattern field of the window on the settled directory: "*.*"
    # selected and replaced by "*.JPG" key by key, then four backspaces and ".*".
    if wanted keys; then
        keys='*.JPG<<<<.*'
        all="$out/keys.txt"
        : >"$all"
        wait_quiet
        load_before=$(load)
        for round in $(seq 0 "$rounds"); do
            env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
                "$window_fill" "$data/template" "$n" 0 "$keys" 2>"$out/keys.err" >"$out/keys-round.txt" ||
                { cat "$out/keys.err" >&2; exit 1; }
            [ "$round" = 0 ] || grep '^keys' "$out/keys-round.txt" | cut -d' ' -f2- | tr ' ' '\n' >>"$all"
        done
        say ""
        say "Keystrokes in the pattern field, N = $n (${#keys} keys x $rounds runs; load before $load_before," \
            "after $(load))"
        say "$(printf '  key press to the file list painted: median %.2f ms, 90th percentile %.2f ms, max %.2f ms' \
            "$(median <"$all")" "$(sort -g "$all" | awk '{ v[NR] = $1 } END { print v[int(NR * 0.9 + 0.5)] }')" \
            "$(maximum <"$all")")"
        if grep -q -- '^-1' "$all"; then say "  (some keys showed no painted list within 2 s)"; fi
    fi

    # The preview of new names on the directory: Exchange IMG -> Holiday, the "With" field
    # changed one character at a time; each process opens the preview and makes 10 changes.
    if wanted preview; then
        previews="$out/preview.txt"
        : >"$previews"
        wait_quiet
        load_before=$(load)
        for round in $(seq 0 "$rounds"); do
            line=$(env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
                "$preview_fill" "$data/template" "$n" 10 2>"$out/preview.err") ||
                { cat "$out/preview.err" >&2; exit 1; }
            [ "$round" = 0 ] || echo "$line" >>"$previews"
        done
        say ""
        say "Preview of new names, N = $n ($rounds runs, medians; load before $load_before, after $(load))"
        say "$(printf '  a change of a field until its plan is in the table %6.1f ms (the pause of 150 ms included)' \
            "$(cut -d' ' -f2 "$previews" | median)")"
        say "$(printf '  the window thread busy in one go, longest         %6.1f ms' "$(cut -d' ' -f3 "$previews" | median)")"
        say "$(printf '  one plan alone / the directory read for plans      %6.1f ms / %.1f ms' \
            "$(cut -d' ' -f4 "$previews" | median)" "$(cut -d' ' -f5 "$previews" | median)")"
        say "$(printf '  from the menu item to the first plan in the table  %6.1f ms' "$(cut -d' ' -f1 "$previews" | median)")"
    fi

    rm -rf "$data"
done
# --- the Template page -------------------------------------------------------------------
# The names a command leaves in a fresh copy of a directory, sorted, into a file.
names_after() {
    local template="$1" work="$2" command="$3" list="$4"
    rm -rf "$work" && cp -a "$template" "$work"
    bash -c "$command" >/dev/null 2>&1 || true
    listing "$work" >"$list"
}
# The names in a directory, sorted; with by_paths=1 the paths of the files at any depth.
listing() {
    if [ "${by_paths:-0}" = 1 ]; then
        find "$1" -type f -printf '%P\n'
    else
        find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n'
    fi | LC_ALL=C sort
}
# Whether two commands leave the same names; says so.
same_names() {
    local template="$1" work="$2" first="$3" second="$4" label="$5"
    names_after "$template" "$work" "${first#*=}" "$out/names-first.txt"
    names_after "$template" "$work" "${second#*=}" "$out/names-second.txt"
    local differ
    differ=$(LC_ALL=C comm -3 "$out/names-first.txt" "$out/names-second.txt" | wc -l)
    if [ "$differ" = 0 ]; then
        say "  $label: the same $(wc -l <"$out/names-first.txt") names"
    else
        say "  $label: $differ names differ (bench/out/names-first.txt, names-second.txt)"
    fi
    rm -rf "$work"
}

# A peer too slow for rounds, run once on a fresh copy (pinned as in the rounds): its time
# and peak memory against the program's median and fastest run, then its names against the
# program's, name by name.
once() {
    local template="$1" work="$2" first="$3" second="$4" n="$5" first_median="$6" first_min="$7"
    local name="${second%%=*}"
    names_after "$template" "$work" "${first#*=}" "$out/names-first.txt"
    rm -rf "$work" && cp -a "$template" "$work" && sync
    wait_quiet
    local load_before started seconds kb
    load_before=$(load)
    started=$(date +%s.%N)
    "${pinned[@]}" /usr/bin/time -f %M -o "$out/peak.txt" bash -c "${second#*=}" >/dev/null 2>&1 || true
    seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    kb=$(tail -1 "$out/peak.txt")
    listing "$work" >"$out/names-second.txt"
    say "$(printf '  %-16s %8.3fs, run once %6.1fx %6.1fx %9s  %.0f files a second (load before %s, after %s)' \
        "$name" "$seconds" "$(ratio "$seconds" "$first_median")" "$(ratio "$seconds" "$first_min")" "$kb" \
        "$(awk -v n="$n" -v s="$seconds" 'BEGIN { print n / s }')" "$load_before" "$(load)")"
    local differ
    differ=$(LC_ALL=C comm -3 "$out/names-first.txt" "$out/names-second.txt" | wc -l)
    if [ "$differ" = 0 ]; then
        say "  ${first%%=*} and $name: the same $(wc -l <"$out/names-first.txt") names"
    else
        say "  ${first%%=*} and $name: $differ names differ (bench/out/names-first.txt, names-second.txt)"
    fi
    rm -rf "$work"
}

if wanted template; then
    for n in $template_photos; do
        data="$out/photos$n"
        rm -rf "$data"
        mkdir -p "$data/template"
        "$out/make_photos" "$data/template" "$n"
        work="$data/work"
        # Every command here renames every photo, each to names of its own.
        renamed="[ \$(find '$work' -maxdepth 1 -name 'IMG_*' -printf x | wc -c) = 0 ] &&
            [ \$(find '$work' -mindepth 1 -maxdepth 1 -printf x | wc -c) = $n ]"
        by_date="nimbrel=$env_nimbrel '$nimbrel' 't,$work,*.JPG,{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}'"
        exiftool="exiftool=exiftool -q -d '%Y%m%d_%H%M%S%%-c.%%le' '-FileName<DateTimeOriginal' '$work'"
        by_exchange="nimbrel-exchange=$env_nimbrel '$nimbrel' 'e,$work,*.JPG,IMG,Holiday'"
        prepare=$(make_prepare "$out/prepare-template.sh" "$renamed" "rm -rf '$work' && cp -a '$data/template' '$work'")
        say ""
        say "=== Template page, $n photos with EXIF dates (bursts of three in one second), a fresh copy before each run"
        if [ "$n" -lt "$peer_once_from" ]; then
            compare "Template {taken:%Y%m%d_%H%M%S}{c}.{ext|lower}, ratios to it" "$n" "$runs" "$prepare" \
                "$by_date" "$exiftool" "$by_exchange"
            same_names "$data/template" "$work" "$by_date" "$exiftool" "nimbrel and exiftool"
        else
            compare "Template {taken:%Y%m%d_%H%M%S}{c}.{ext|lower}, ratios to it" "$n" "$runs" "$prepare" \
                "$by_date" "$by_exchange"
            template_median=$(median <"$out/times/nimbrel")
            template_min=$(minimum <"$out/times/nimbrel")
            once "$data/template" "$work" "$by_date" "$exiftool" "$n" "$template_median" "$template_min"
        fi
        # The same work's floor: each photo's first 64 KiB read, one renameat2 each.
        prepare=$(make_prepare "$out/prepare-template.sh" "$renamed" "rm -rf '$work' && cp -a '$data/template' '$work'")
        compare "Template by date against its floor, ratios to the floor" "$n" "$runs" "$prepare" \
            "floor=cd '$work' && '$floor' dated" "$by_date"
        same_names "$data/template" "$work" "$by_date" "floor=cd '$work' && '$floor' dated" "nimbrel and the floor"
        rm -rf "$data"
    done

    if [ "$clip_count" -gt 0 ]; then
        data="$out/clips$clip_count"
        rm -rf "$data"
        mkdir -p "$data/template"
        "$out/make_clips" "$data/template" "$clip_count"
        work="$data/work"
        renamed="[ \$(find '$work' -maxdepth 1 -name 'VID_*' -printf x | wc -c) = 0 ] &&
            [ \$(find '$work' -mindepth 1 -maxdepth 1 -printf x | wc -c) = $clip_count ]"
        # Both read the header's UTC time and name the clip by its local time.
        by_date="nimbrel=$env_nimbrel '$nimbrel' 't,$work,*.MP4,{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}'"
        exiftool="exiftool=exiftool -q -api QuickTimeUTC -d '%Y%m%d_%H%M%S%%-c.%%le' '-FileName<CreateDate' '$work'"
        say ""
        say "=== Template page, $clip_count clips (MP4) by their recording time, a fresh copy before each run"
        compare "Template {taken:%Y%m%d_%H%M%S}{c}.{ext|lower} on clips, ratios to it" "$clip_count" "$runs" \
            "$(make_prepare "$out/prepare-clips.sh" "$renamed" "rm -rf '$work' && cp -a '$data/template' '$work'")" \
            "$by_date" "$exiftool"
        same_names "$data/template" "$work" "$by_date" "$exiftool" "nimbrel and exiftool"
        rm -rf "$data"
    fi

    if [ "$audio_count" -gt 0 ]; then
        data="$out/audio$audio_count"
        rm -rf "$data"
        mkdir -p "$data/template"
        "$make_audio" "$data/template" "$audio_count"
        work="$data/work"
        renamed="[ \$(find '$work' -maxdepth 1 -name 'audio_*' -printf x | wc -c) = 0 ] &&
            [ \$(find '$work' -mindepth 1 -maxdepth 1 -printf x | wc -c) = $audio_count ]"
        by_tags="nimbrel=$env_nimbrel '$nimbrel' 't,$work,*.*,{artist} - {track:2} - {title}.{ext}'"
        # Without 'timeout off' kid3-cli gives up reading thousands of files and renames none.
        kid3="kid3-cli=kid3-cli -c 'timeout off' -c 'select all' -c 'fromtag \"%{artist} - %{track} - %{title}\" 2' -c save '$work'"
        say ""
        say "=== Template page, $audio_count tagged audio files (half MP3 with ID3v2, half FLAC), a fresh copy before each run"
        compare "Template {artist} - {track:2} - {title}.{ext}, ratios to it" "$audio_count" "$runs" \
            "$(make_prepare "$out/prepare-audio.sh" "$renamed" "rm -rf '$work' && cp -a '$data/template' '$work'")" \
            "$by_tags" "$kid3"
        same_names "$data/template" "$work" "$by_tags" "$kid3" "nimbrel and kid3-cli"
        rm -rf "$data"
    fi
fi

# Issue of a card: photos in 100 folders sorted into year and month folders.
if wanted template-folders; then
    n=$folder_photos
    data="$out/folders$n"
    rm -rf "$data"
    mkdir -p "$data/made" "$data/template"
    # Some three years of photos; consecutive photos in one folder, as a camera fills them.
    "$out/make_photos" "$data/made" "$n" $((94608000 / n))
    (cd "$data/made" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort |
        split -l $(((n + 99) / 100)) -d -a 2 - "$data/list-")
    for list in "$data"/list-*; do
        folder="$data/template/1${list##*-}CANON"
        mkdir -p "$folder"
        (cd "$data/made" && xargs -a "$list" mv -t "$folder")
    done
    rm -rf "$data/made" "$data"/list-*
    work="$data/work"
    renamed="[ \$(find '$work' -path '*CANON/*' -type f -printf x | wc -c) = 0 ] &&
        [ \$(find '$work' -type f -printf x | wc -c) = $n ]"
    by_month="nimbrel=$env_nimbrel '$nimbrel' 't,$work,*/*.JPG,{taken:%Y}/{taken:%m}/{name}{.ext}'"
    exiftool="exiftool=cd '$work' && exiftool -q -d %Y/%m '-Directory<DateTimeOriginal' *CANON"
    by_paths=1
    say ""
    say "=== Template page, $n photos in 100 folders into year and month folders, a fresh copy before each run"
    prepare=$(make_prepare "$out/prepare-folders.sh" "$renamed" "rm -rf '$work' && cp -a '$data/template' '$work'")
    compare "Template {taken:%Y}/{taken:%m}/{name}{.ext} against its floor, ratios to the floor" "$n" "$runs" \
        "$prepare" "floor=cd '$work' && '$floor' folders" "$by_month"
    same_names "$data/template" "$work" "$by_month" "floor=cd '$work' && '$floor' folders" "nimbrel and the floor"
    template_median=$(median <"$out/times/nimbrel")
    template_min=$(minimum <"$out/times/nimbrel")
    once "$data/template" "$work" "$by_month" "$exiftool" "$n" "$template_median" "$template_min"
    by_paths=0
    rm -rf "$data"
fi

# A key typed into the Template page's field until the preview shows the plan of the new
# text, the dates of the photos read for the first plan.
if wanted template-preview; then
    data="$out/preview-photos$preview_photos"
    rm -rf "$data"
    mkdir -p "$data"
    "$out/make_photos" "$data" "$preview_photos"
    previews="$out/template-preview.txt"
    : >"$previews"
    wait_quiet
    load_before=$(load)
    for round in $(seq 0 "$runs"); do
        line=$(env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
            "$template_plan" "$data" "$preview_photos" 10 2>"$out/template-preview.err") ||
            { cat "$out/template-preview.err" >&2; exit 1; }
        [ "$round" = 0 ] || echo "$line" >>"$previews"
    done
    say ""
    say "Template page's preview, $preview_photos photos, {taken:%Y%m%d_%H%M%S}{c}.{ext|lower} ($runs runs of 10 keys," \
        "medians; load before $load_before, after $(load))"
    say "$(printf '  a key in the template field until its plan is in the table %7.1f ms (the pause of 150 ms included)' \
        "$(cut -d' ' -f2 "$previews" | median)")"
    say "$(printf '  the slowest key of a run                                    %7.1f ms' "$(cut -d' ' -f3 "$previews" | median)")"
    say "$(printf '  one plan alone from the values kept, as the preview plans   %7.1f ms' "$(cut -d' ' -f4 "$previews" | median)")"
    say "$(printf '  its first plan alone, every date read                       %7.1f ms' "$(cut -d' ' -f5 "$previews" | median)")"
    say "$(printf '  every date read alone, on worker threads                    %7.1f ms' "$(cut -d' ' -f6 "$previews" | median)")"
    say "$(printf '  from the menu item to the first plan in the table          %7.1f ms' "$(cut -d' ' -f1 "$previews" | median)")"
    say "$(printf '  peak memory of the window with the preview open            %7.0f kB' "$(cut -d' ' -f7 "$previews" | median)")"
    rm -rf "$data"
fi

say ""
say "Report: $report"
