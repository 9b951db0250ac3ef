#!/usr/bin/env bash
# The performance figures of a build beside those of an earlier build (BEFORE_DIR), all
# from one run of this script, every timing paired: A B A B ..., R pairs (default 9), a
# sync before each run, the median of the per-pair ratios with their minimum and maximum.
#
#   bash bench/paired.sh [--quick] [--pairs R] BUILD_DIR BEFORE_DIR [WORK_DIR]
#
# Both build folders must hold bin/vavuriv; BUILD_DIR also bin/vavuriv_gen,
# bin/vavuriv_io_floor and bin/vavuriv_peakrss. For each set (100k and 1M buses, as 1 and
# as 10 fragments; --quick: 10k and 100k) it prints, for the build and the earlier one:
#   - convert / I/O floor: the floor is the same reads and writes with as much fresh memory
#     beyond the input as 0.6 times the input (vavuriv_io_floor); convert --complete too;
#   - convert / the earlier build's convert;
#   - peak memory, less that of `vavuriv --version`, over the input: plain, --complete,
#     --anonymise (and --private), --join;
#   - a re-run into the folder that holds the previous run's outputs / a run into a new one;
#   - that VAVURIV_THREADS=1 and the default give the same outputs and messages, byte for byte.
# Then, on one core, callgrind's instructions for the 100k x1 set against the earlier
# build's, and for the 1M x1 set over the 100k x1 set (skipped without valgrind, and the
# 1M one with --quick).

set -euo pipefail

quick=0
pairs=9
positional=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --quick) quick=1; shift ;;
        --pairs)
            [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || { echo "paired.sh: --pairs needs a positive number" >&2; exit 2; }
            pairs="$2"; shift 2 ;;
        -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        --*) echo "paired.sh: unknown option $1" >&2; exit 2 ;;
        *) positional+=("$1"); shift ;;
    esac
done
[[ ${#positional[@]} -ge 2 && ${#positional[@]} -le 3 ]] || { echo "usage: paired.sh [--quick] [--pairs R] BUILD_DIR BEFORE_DIR [WORK_DIR]" >&2; exit 2; }

after="$(cd "${positional[0]}" && pwd)/bin/vavuriv"
before="$(cd "${positional[1]}" && pwd)/bin/vavuriv"
gen="${positional[0]}/bin/vavuriv_gen"
floor="${positional[0]}/bin/vavuriv_io_floor"
peakrss="${positional[0]}/bin/vavuriv_peakrss"
for tool in "$after" "$before" "$gen" "$floor" "$peakrss"; do
    [[ -x "$tool" ]] || { echo "paired.sh: $tool is missing; build it first" >&2; exit 1; }
done
base="${positional[2]:-/tmp}"
mkdir -p "$base"
scratch="$(mktemp -d "$base/vavuriv-paired.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

now_us() { local t="${EPOCHREALTIME//[.,]/}"; echo "$t"; }

# "median [min, max]" of the numbers given.
spread() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
              printf "%.2f [%.2f, %.2f]", m, v[1], v[NR] }'
}

# timed NAME: the function run_NAME after a sync (its output folder emptied first,
# untimed), its output thrown away; prints its wall time in microseconds.
timed() {
    rm -rf "$scratch/o_$1"
    sync
    local t0 t1
    t0=$(now_us)
    "run_$1" "$scratch/o_$1" >/dev/null 2>&1 || { echo "paired.sh: failed: run_$1" >&2; exit 1; }
    t1=$(now_us)
    echo $(( t1 - t0 ))
}

# pair NAME_A NAME_B: R pairs of the functions run_NAME_A and run_NAME_B, A first;
# prints the ratios' spread.
pair() {
    local ratios=() a b
    for (( i = 0; i < pairs; i++ )); do
        a=$(timed "$1")
        b=$(timed "$2")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
    done
    spread "${ratios[@]}"
}

peak_mb() {  # peak RSS of a command, in MB
    "$peakrss" "$@" 2>&1 >/dev/null | sed -n 's/^vavuriv_peakrss: peak RSS \([0-9.]*\) MB$/\1/p' | tail -n 1
}

idle_mb=$(peak_mb "$after" --version)
idle_before_mb=$(peak_mb "$before" --version)

sizes=(100000 1000000)
[[ $quick -eq 1 ]] && sizes=(10000 100000)
sets=()
for b in "${sizes[@]}"; do sets+=("$b:1" "$b:10"); done

label() {
    local n=$1
    if (( n % 1000000 == 0 )); then echo "$(( n / 1000000 ))M"; else echo "$(( n / 1000 ))k"; fi
}

lines=()
for entry in "${sets[@]}"; do
    IFS=':' read -r buses nfrag <<<"$entry"
    name="$(label "$buses") x$nfrag"
    set_dir="$scratch/set"
    rm -rf "$set_dir" "$scratch"/o*
    echo "== $name: generating" >&2
    "$gen" --buses "$buses" --fragments "$nfrag" --out "$set_dir" >&2
    frags=("$set_dir"/frag_*.raw)
    input=$(cat "${frags[@]}" | wc -c)
    extra_mib=$(( input * 6 / 10 / 1048576 ))

    run_after() { "$after" convert --quiet -o "$1" "${frags[@]}"; }
    run_before() { "$before" convert --quiet -o "$1" "${frags[@]}"; }
    run_after_complete() { "$after" convert --quiet --complete -o "$1" "${frags[@]}"; }
    run_before_complete() { "$before" convert --quiet --complete -o "$1" "${frags[@]}"; }
    run_floor() { mkdir -p "$1"; "$floor" "$1" "$extra_mib" "${frags[@]}"; }
    # Into the folder that holds the previous run's outputs (not emptied).
    run_after_again() { "$after" convert --quiet -o "$scratch/keep_a" "${frags[@]}"; }
    run_before_again() { "$before" convert --quiet -o "$scratch/keep_b" "${frags[@]}"; }

    echo "== $name: paired runs" >&2
    "$after" convert --quiet -o "$scratch/keep_a" "${frags[@]}" >/dev/null 2>&1
    "$before" convert --quiet -o "$scratch/keep_b" "${frags[@]}" >/dev/null 2>&1
    floor_after=$(pair after floor)
    floor_before=$(pair before floor)
    complete_after=$(pair after_complete floor)
    complete_before=$(pair before_complete floor)
    versus=$(pair after before)
    rerun_after=$(pair after_again after)
    rerun_before=$(pair before_again before)

    echo "== $name: peak memory" >&2
    mem() {  # mem BINARY IDLE OPTIONS...: (peak - idle) / input
        local bin=$1 idle=$2
        shift 2
        rm -rf "$scratch/om" "$scratch/pm"
        local p
        p=$(peak_mb "$bin" convert --quiet -o "$scratch/om" "$@" "${frags[@]}")
        awk -v p="$p" -v i="$idle" -v b="$input" 'BEGIN { printf "%.2f", (p - i) * 1e6 / b }'
    }
    mem_line=""
    for opts in "" "--complete" "--anonymise --private $scratch/pm" "--join"; do
        read -r -a o <<<"$opts"
        mem_line+="$(printf '%-11s %s -> %s  ' "${o[0]:-plain}" "$(mem "$before" "$idle_before_mb" ${o[@]+"${o[@]}"})" \
            "$(mem "$after" "$idle_mb" ${o[@]+"${o[@]}"})")"
    done

    echo "== $name: one thread against the default" >&2
    same="same bytes and messages"
    for opts in "" "--complete"; do
        read -r -a o <<<"$opts"
        rm -rf "$scratch/t1" "$scratch/tn"
        VAVURIV_THREADS=1 "$after" convert ${o[@]+"${o[@]}"} -o "$scratch/t1" "${frags[@]}" >"$scratch/t1.log" 2>&1 || true
        "$after" convert ${o[@]+"${o[@]}"} -o "$scratch/tn" "${frags[@]}" >"$scratch/tn.log" 2>&1 || true
        sed -i -E 's/, [0-9.]+ s$//; s#'"$scratch"'/t[1n]/#OUT/#g' "$scratch/t1.log" "$scratch/tn.log"
        diff -rq "$scratch/t1" "$scratch/tn" >/dev/null && cmp -s "$scratch/t1.log" "$scratch/tn.log" || same="DIFFERENT (${o[0]:-plain})"
    done

    lines+=("$(printf '%s (%d MB)\n' "$name" $(( input / 1000000 )))")
    lines+=("  convert / I/O floor:            before $floor_before   after $floor_after")
    lines+=("  convert --complete / floor:     before $complete_before   after $complete_after")
    lines+=("  convert after / before:         $versus")
    lines+=("  re-run / first run:             before $rerun_before   after $rerun_after")
    lines+=("  (peak - idle) / input, before -> after: $mem_line")
    lines+=("  VAVURIV_THREADS=1 and default:  $same")
    rm -rf "$set_dir" "$scratch"/o* "$scratch"/keep_* "$scratch"/t1 "$scratch"/tn
done

one_core=()
if command -v valgrind >/dev/null && command -v taskset >/dev/null; then
    instructions() {  # instructions BINARY FRAGMENTS...
        local bin=$1
        shift
        rm -rf "$scratch/og"
        taskset -c 0 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" convert --quiet -o "$scratch/og" "$@" \
            2>&1 >/dev/null | sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
    }
    echo "== one core: callgrind" >&2
    "$gen" --buses 100000 --fragments 1 --out "$scratch/c100k" >&2
    i_after=$(instructions "$after" "$scratch/c100k/frag_01.raw")
    i_before=$(instructions "$before" "$scratch/c100k/frag_01.raw")
    one_core+=("$(awk -v a="$i_after" -v b="$i_before" 'BEGIN { printf "100k x1 instructions: before %.3g, after %.3g, after / before %.3f", b, a, a / b }')")
    if [[ $quick -eq 0 ]]; then
        "$gen" --buses 1000000 --fragments 1 --out "$scratch/c1m" >&2
        i_1m=$(instructions "$after" "$scratch/c1m/frag_01.raw")
        one_core+=("$(awk -v a="$i_1m" -v b="$i_after" 'BEGIN { printf "1M x1 / 100k x1 instructions (after): %.2f", a / b }')")
        rm -rf "$scratch/c1m"
    fi
fi

echo
echo "Paired runs ($pairs pairs each, a sync before every run; median [min, max] of the per-pair ratios)"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(df -T "$scratch" | awk 'NR == 2 { print $2 }') under $base"
printf '%s\n' "${lines[@]}"
if [[ ${#one_core[@]} -gt 0 ]]; then
    echo "One core (taskset -c 0, callgrind):"
    printf '  %s\n' "${one_core[@]}"
fi
