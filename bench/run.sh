#!/usr/bin/env bash
# Times nimbrel's automated Exchange and Numbering on directories of N files against the
# floor (a C program doing nothing but the renames) and against perl rename and mmv, the
# start of the window on a directory of N files, and how quickly the preview of new names
# follows a change of a field. Whole processes, a fresh copy of the directory before every
# run (not timed), the commands taking turns round by round.
#
#   bench/run.sh [--quick] [--sizes "10000 100000"] [--runs R]
#                [--only "exchange numbering window preview"] [--build-dir DIR] [--no-build]
#
# --quick is --sizes "1000 10000" --runs 3. Everything it makes goes to bench/out/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
sizes="10000 100000"
runs=10
build_dir="$repo/build-bench"
build=1
only="exchange numbering window preview"

while [ $# -gt 0 ]; do
    case "$1" in
    --quick) sizes="1000 10000"; runs=3 ;;
    --sizes) sizes="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --only) only="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --no-build) build=0 ;;
    -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift
done

wanted() { [[ " $only " == *" $1 "* ]]; }

# --- tools ------------------------------------------------------------------------------
tools=(hyperfine time)
wanted exchange && tools+=(rename mmv)
bash "$repo/scripts/install-deps.sh" "${tools[@]}"

out="$here/out"
mkdir -p "$out"
if [ "$build" = 1 ]; then
    cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DNIMBREL_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build_dir" -j"$(nproc)" --target nimbrel window_fill preview_fill >/dev/null
fi
nimbrel="$build_dir/nimbrel/app/nimbrel"
window_fill="$build_dir/window_fill"
preview_fill="$build_dir/preview_fill"
for f in "$nimbrel" "$window_fill" "$preview_fill"; do
    [ -x "$f" ] || { echo "missing $f (build first, or drop --no-build)" >&2; exit 1; }
done
cc -O2 -Wall -o "$out/floor" "$here/floor.c"
cc -O2 -Wall -o "$out/make_files" "$here/make_files.c"

# nimbrel's private folder and Qt's runtime folder, never the user's /tmp.
private="$out/tmp"
mkdir -p "$private/xdg"
chmod 700 "$private" "$private/xdg"
env_nimbrel="QT_QPA_PLATFORM=offscreen TMPDIR=$private XDG_RUNTIME_DIR=$private/xdg"
# Started from a small directory, as from a home folder: the window's first listing is
# of the directory it starts in.
cd "$out"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { sort -g | head -1; }
maximum() { sort -g | tail -1; }
# Peak resident memory in kB of one run of a shell command, after `prepare`.
peak_kb() {
    local prepare="$1" command="$2"
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$out/peak.txt" bash -c "$command" >/dev/null 2>&1 || true
    tail -1 "$out/peak.txt"
}

report="$out/report.txt"
: >"$report"
say() { echo "$@" | tee -a "$report"; }

say "nimbrel benchmark $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?')," \
    "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), runs $runs"

# --- empty directory: the program's own memory ------------------------------------------
mkdir -p "$out/empty"
find "$out/empty" -mindepth 1 -delete
empty_kb=$(peak_kb true "$env_nimbrel '$nimbrel' 'e,$out/empty,*.*,IMG,Holiday'")
say "nimbrel on an empty directory: peak ${empty_kb} kB"

# Times the commands given as NAME=COMMAND pairs, `runs` rounds after one warm-up round,
# each round every command once in turn after `prepare`. Prints the table.
compare() {
    local title="$1" n="$2" prepare="$3"
    shift 3
    local names=() args=()
    local pair
    for pair in "$@"; do
        names+=("${pair%%=*}")
        args+=(-n "${pair%%=*}" "${pair#*=}")
    done
    local times="$out/times"
    rm -rf "$times"
    mkdir -p "$times"
    local round
    for round in $(seq 0 "$runs"); do
        hyperfine --runs 1 --ignore-failure --style none --prepare "$prepare" \
            --export-csv "$times/round.csv" "${args[@]}" >/dev/null 2>"$times/hyperfine.err" ||
            { cat "$times/hyperfine.err" >&2; exit 1; }
        [ "$round" = 0 ] && continue  # warm-up
        tail -n +2 "$times/round.csv" | while IFS=, read -r name mean _; do
            echo "$mean" >>"$times/$name"
        done
    done
    local floor_median floor_min
    floor_median=$(median <"$times/floor")
    floor_min=$(minimum <"$times/floor")
    say ""
    say "$title, N = $n ($runs runs)"
    # ratio: of the medians; of min: of the fastest runs, less touched by the machine's noise
    say "$(printf '  %-13s %9s %19s %7s %7s %9s  %s' command median min-max ratio 'of min' 'peak kB' 'over empty')"
    local i
    for i in "${!names[@]}"; do
        local name="${names[$i]}" command="${args[$((3 * i + 2))]}"
        local med lo hi kb
        med=$(median <"$times/$name")
        lo=$(minimum <"$times/$name")
        hi=$(maximum <"$times/$name")
        kb=$(peak_kb "$prepare" "$command")
        say "$(printf '  %-13s %8.3fs %8.3fs - %7.3fs %6.2fx %6.2fx %9s  %s' "$name" "$med" "$lo" "$hi" \
            "$(awk -v a="$med" -v b="$floor_median" 'BEGIN { print a / b }')" \
            "$(awk -v a="$lo" -v b="$floor_min" 'BEGIN { print a / b }')" "$kb" \
            "$([ "${name#nimbrel}" != "$name" ] && awk -v k="$kb" -v e="$empty_kb" -v n="$n" \
                'BEGIN { printf "%d kB, %.0f B/name", k - e, (k - e) * 1024 / n }')")"
    done
}

for n in $sizes; do
    data="$out/n$n"
    rm -rf "$data"
    mkdir -p "$data/template"
    "$out/make_files" "$data/template" "$n"
    work="$data/work"
    # Written out before the clock starts, so no run inherits the copy's writeback.
    prepare="rm -rf '$work' && cp -a '$data/template' '$work' && sync"


    wanted exchange && compare "Exchange IMG -> Holiday" "$n" "$prepare" \
        "floor=cd '$work' && '$out/floor' exchange IMG Holiday" \
        "nimbrel=$env_nimbrel '$nimbrel' 'e,$work,*.*,IMG,Holiday'" \
        "perl-rename=cd '$work' && find . -maxdepth 1 -type f -name '[!.]*' -printf '%f\\0' | file-rename -0 's/IMG/Holiday/gi'" \
        "mmv=cd '$work' && mmv '*IMG*' '#1Holiday#2'"

    wanted numbering && compare "Numbering, 6 digits in front" "$n" "$prepare" \
        "floor=cd '$work' && '$out/floor' number 6 1" \
        "nimbrel=$env_nimbrel '$nimbrel' 'n,$work,*.*,6,0,l,n,1'"

    # The preview of new names on the directory: Exchange IMG -> Holiday, the "With" field
    # changed one character at a time; each process opens the preview and makes 10 changes.
    if wanted preview; then
        previews="$out/preview.txt"
        : >"$previews"
        for round in $(seq 0 "$runs"); do
            line=$(env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
                "$preview_fill" "$data/template" "$n" 10 2>"$out/preview.err") ||
                { cat "$out/preview.err" >&2; exit 1; }
            [ "$round" = 0 ] || echo "$line" >>"$previews"
        done
        say ""
        say "Preview of new names, N = $n ($runs runs, medians)"
        say "$(printf '  a change of a field until its plan is in the table %6.1f ms (the pause of 150 ms included)' \
            "$(cut -d' ' -f2 "$previews" | median)")"
        say "$(printf '  the window thread busy in one go, longest         %6.1f ms' "$(cut -d' ' -f3 "$previews" | median)")"
        say "$(printf '  one plan alone / the directory read for plans      %6.1f ms / %.1f ms' \
            "$(cut -d' ' -f4 "$previews" | median)" "$(cut -d' ' -f5 "$previews" | median)")"
        say "$(printf '  from the menu item to the first plan in the table  %6.1f ms' "$(cut -d' ' -f1 "$previews" | median)")"
    fi

    # The window on the directory: from the entry to the shown window with every name
    # in its file list, and the file list's re-read alone.
    wanted window || { rm -rf "$data"; continue; }
    fill="$out/fill.txt"
    : >"$fill"
    for round in $(seq 0 "$runs"); do
        line=$(env QT_QPA_PLATFORM=offscreen TMPDIR="$private" XDG_RUNTIME_DIR="$private/xdg" \
            "$window_fill" "$data/template" "$n" 3)
        [ "$round" = 0 ] || echo "$line" >>"$fill"
    done
    hyperfine --runs "$runs" --warmup 1 --style none --export-csv "$out/fill-process.csv" \
        "$env_nimbrel '$window_fill' '$data/template' $n" >/dev/null 2>&1
    process=$(tail -1 "$out/fill-process.csv" | cut -d, -f4)
    say ""
    say "Window on the directory, N = $n ($runs runs, medians)"
    say "$(printf '  whole process until shown with the list filled %8.3fs' "$process")"
    say "$(printf '  from main() to the window built / shown         %6.1f ms / %.1f ms' \
        "$(cut -d' ' -f1 "$fill" | median)" "$(cut -d' ' -f2 "$fill" | median)")"
    say "$(printf '  file list re-read alone                          %6.1f ms' "$(cut -d' ' -f3 "$fill" | median)")"

    rm -rf "$data"
done
say ""
say "Report: $report"
