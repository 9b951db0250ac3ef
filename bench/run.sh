#!/usr/bin/env bash
# Times the whole `vavuriv convert` process beside `cat` of the same input bytes, and
# beside the I/O floor: the same reads, writes and memory without parsing or formatting.
#
#   bash bench/run.sh [--quick] [--runs R] [--taskset CPUS] [--before BEFORE_DIR] [BUILD_DIR [WORK_DIR]]
#
# BUILD_DIR (default: build) must already hold bin/vavuriv, bin/vavuriv_gen,
# bin/vavuriv_peakrss, bin/vavuriv_io_floor and bin/vavuriv_opf_phases; this script
# builds nothing. WORK_DIR (default: a fresh directory under /tmp, removed at the end)
# receives the generated fragments and the outputs; a given WORK_DIR is kept, only what
# the script put into it is removed.
#
# For each set (10k, 100k and 1M buses in total, each as 1 and as 10 fragments, and one
# fragment of 100k and of 1M buses with spread-out numbers and with numbers that crowd a
# plain multiplicative hash, vavuriv_gen --numbering spread and adversarial; --quick
# leaves out the 1M sets) the script generates the fragments, runs one convert under
# vavuriv_peakrss for its peak memory (this run also warms the caches), then R times
# (default 5), alternating: cat of the fragments into one file, vavuriv_io_floor (each
# fragment read into fresh memory, as much more fresh memory touched as the convert's
# peak holds beyond its input, each fragment written to a file and all of them to one
# more), and a convert of them. It reports medians; for the one-fragment sets it also
# times the OPF operations on the combined case (vavuriv_opf_phases). --taskset CPUS
# runs every timed command under `taskset -c CPUS` (for example --taskset 0 for one core).
# Then, on the 100k x1 set generated with its dynamics data (vavuriv_gen --dyr), R times
# in turn a convert without and one with `--dyr`, and prints the throughput of the .dyr
# (its MB over the time --dyr adds) beside that of the RAW (its MB over the plain time).
# Last, the join shapes (vavuriv_gen --shape): same-names (100k buses in 10 fragments,
# converted with --complete, which carries the devices it names alike), hub (100k buses
# in 10 fragments, two branches from a shared bus to every bus) and many-fragments
# (20,000 fragments of 10 buses sharing one), each converted R times with --join and
# without in turn; it prints the medians and the median of the per-pair ratios.
# With --before BEFORE_DIR (a build of an earlier commit), it ends with bench/paired.sh:
# the build beside that one, every timing paired (A B A B ..., a sync before each run):
# convert / I/O floor, peak memory over the input, a re-run's ratio, 1 thread against
# the default byte for byte, and the one-core instruction counts.

set -euo pipefail

usage() {
    sed -n '2,35p' "$0" | sed 's/^# \{0,1\}//'
}

quick=0
runs=5
cpus=""
before=""
positional=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        --quick) quick=1; shift ;;
        --runs)
            [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a positive number" >&2; exit 2; }
            runs="$2"; shift 2 ;;
        --taskset)
            [[ $# -ge 2 && -n "$2" ]] || { echo "run.sh: --taskset needs a CPU list" >&2; exit 2; }
            cpus="$2"; shift 2 ;;
        --before)
            [[ $# -ge 2 && -n "$2" ]] || { echo "run.sh: --before needs a build folder" >&2; exit 2; }
            before="$2"; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        --*) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
        *) positional+=("$1"); shift ;;
    esac
done
[[ ${#positional[@]} -le 2 ]] || { echo "run.sh: too many arguments" >&2; usage >&2; exit 2; }

build_dir="${positional[0]:-build}"
vavuriv="$build_dir/bin/vavuriv"
gen="$build_dir/bin/vavuriv_gen"
peakrss="$build_dir/bin/vavuriv_peakrss"
floor="$build_dir/bin/vavuriv_io_floor"
opf_phases="$build_dir/bin/vavuriv_opf_phases"
costs="$(cd "$(dirname "$0")/.." && pwd)/examples/cost_curves.csv"

if [[ ! -x "$vavuriv" ]]; then
    echo "run.sh: $vavuriv is missing; build it first (cmake --build $build_dir)" >&2
    exit 1
fi
for tool in "$gen" "$peakrss" "$floor" "$opf_phases"; do
    if [[ ! -x "$tool" ]]; then
        echo "run.sh: $tool is missing; build it first (cmake --build $build_dir)" >&2
        exit 1
    fi
done

pin=()
if [[ -n "$cpus" ]]; then
    command -v taskset >/dev/null || { echo "run.sh: taskset is not installed" >&2; exit 1; }
    pin=(taskset -c "$cpus")
fi

if [[ ${#positional[@]} -ge 2 ]]; then
    work="${positional[1]}"
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
    scratch="$(mktemp -d "$work/vavuriv-bench.XXXXXX")"
else
    scratch="$(mktemp -d /tmp/vavuriv-bench.XXXXXX)"
fi
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# Microseconds since the epoch; bash 5 has it without a fork.
now_us() {
    if [[ -n "${EPOCHREALTIME:-}" ]]; then
        local t="${EPOCHREALTIME//[.,]/}"
        echo "$t"
    else
        echo $(( $(date +%s%N) / 1000 ))
    fi
}

# Median of the numbers given as arguments.
median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

sizes=(10000 100000)
[[ $quick -eq 1 ]] || sizes+=(1000000)
# The sets, as BUSES:FRAGMENTS:NUMBERING (the numbering of vavuriv_gen).
sets=()
for buses in "${sizes[@]}"; do
    sets+=("$buses:1:dense" "$buses:10:dense")
done
for numbering in spread adversarial; do
    for buses in "${sizes[@]}"; do
        if (( buses >= 100000 )); then sets+=("$buses:1:$numbering"); fi
    done
done

label() {
    local n=$1
    if (( n % 1000000 == 0 )); then echo "$(( n / 1000000 ))M"
    elif (( n % 1000 == 0 )); then echo "$(( n / 1000 ))k"
    else echo "$n"; fi
}

results=()
opf_lines=()
failed=0

for entry in "${sets[@]}"; do
    IFS=':' read -r buses nfrag numbering <<<"$entry"
    name="$(label "$buses") x$nfrag"
    case "$numbering" in
        spread) name+=" spr" ;;
        adversarial) name+=" adv" ;;
    esac
    set_dir="$scratch/set"
    out_dir="$scratch/out"
    copy="$scratch/cat.out"
    log="$scratch/convert.log"
    rm -rf "$set_dir" "$out_dir" "$copy"

    echo "== $name: generating $buses buses in $nfrag fragment(s), $numbering numbering" >&2
    "$gen" --buses "$buses" --fragments "$nfrag" --numbering "$numbering" --out "$set_dir" >&2
    frags=("$set_dir"/frag_*.raw)
    input_bytes=$(cat "${frags[@]}" | wc -c)   # also brings the input into the page cache

    # One convert under the memory wrapper: peak RSS, and a check that it works.
    echo "== $name: convert under vavuriv_peakrss" >&2
    rss_log="$scratch/rss.log"
    status=0
    "$peakrss" ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$out_dir" "${frags[@]}" \
        >"$log" 2>"$rss_log" || status=$?
    rss_mb=$(sed -n 's/^vavuriv_peakrss: peak RSS \([0-9.]*\) MB$/\1/p' "$rss_log" | tail -n 1)
    if [[ $status -ne 0 || ! -f "$out_dir/Out_combo.raw" || ! -f "$out_dir/Out_global_mapper.csv" ]]; then
        echo "run.sh: convert failed on $name (exit status $status); its last messages:" >&2
        cat "$log" "$rss_log" | tail -n 20 >&2
        results+=("$name|$buses|$nfrag|$input_bytes|FAILED")
        failed=1
        rm -rf "$set_dir" "$out_dir" "$copy"
        continue
    fi
    output_bytes=$(find "$out_dir" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    # The floor's further memory: the convert's peak beyond its input, in MiB.
    extra_mib=$(awk -v rss="${rss_mb:-0}" -v b="$input_bytes" \
        'BEGIN { e = (rss * 1e6 - b) / 1048576; printf "%d", (e > 0 ? e : 0) }')
    floor_dir="$scratch/floor"

    echo "== $name: $runs timed runs of cat, the I/O floor, convert and convert --complete, alternating" >&2
    cat_times=()
    floor_times=()
    conv_times=()
    complete_times=()
    join_times=()
    for (( r = 1; r <= runs; r++ )); do
        rm -f "$copy"
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} cat "${frags[@]}" >"$copy"
        t1=$(now_us)
        cat_times+=($(( t1 - t0 )))

        rm -rf "$floor_dir"
        mkdir -p "$floor_dir"
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$floor" "$floor_dir" "$extra_mib" "${frags[@]}" || failed=1
        t1=$(now_us)
        floor_times+=($(( t1 - t0 )))
        rm -rf "$floor_dir"

        rm -rf "$out_dir"
        status=0
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$out_dir" "${frags[@]}" >"$log" 2>&1 || status=$?
        t1=$(now_us)
        if [[ $status -ne 0 ]]; then
            echo "run.sh: convert failed on $name, run $r (exit status $status)" >&2
            tail -n 20 "$log" >&2
            failed=1
        fi
        conv_times+=($(( t1 - t0 )))

        rm -rf "$out_dir"
        status=0
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet --complete -o "$out_dir" "${frags[@]}" >"$log" 2>&1 || status=$?
        t1=$(now_us)
        if [[ $status -ne 0 ]]; then
            echo "run.sh: convert --complete failed on $name, run $r (exit status $status)" >&2
            tail -n 20 "$log" >&2
            failed=1
        fi
        complete_times+=($(( t1 - t0 )))

        if (( nfrag > 1 )); then
            rm -rf "$out_dir"
            status=0
            t0=$(now_us)
            ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet --join -o "$out_dir" "${frags[@]}" >"$log" 2>&1 || status=$?
            t1=$(now_us)
            if [[ $status -ne 0 ]]; then
                echo "run.sh: convert --join failed on $name, run $r (exit status $status)" >&2
                tail -n 20 "$log" >&2
                failed=1
            fi
            join_times+=($(( t1 - t0 )))
        fi
    done
    cat_us=$(median "${cat_times[@]}")
    floor_us=$(median "${floor_times[@]}")
    conv_us=$(median "${conv_times[@]}")
    complete_us=$(median "${complete_times[@]}")
    join_us=0
    (( nfrag > 1 )) && join_us=$(median "${join_times[@]}")
    results+=("$name|$buses|$nfrag|$input_bytes|$output_bytes|$cat_us|$conv_us|$rss_mb|$floor_us|$complete_us|$join_us")
    echo "== $name: cat $cat_us us, I/O floor $floor_us us, convert $conv_us us, --complete $complete_us us (medians)" >&2

    # The OPF operations on the combined case of a one-fragment set of dense numbers
    # (the others give the same combined case, renumbered alike): reading it,
    # generating the OPF data, writing the PSLF file, timed apart in one process.
    if [[ $nfrag -eq 1 && $numbering == dense && -f "$out_dir/Out_combo.raw" ]]; then
        echo "== $name: OPF phases on the combined case" >&2
        if opf_line=$(${pin[@]+"${pin[@]}"} "$opf_phases" "$out_dir/Out_combo.raw" "$costs" \
                "$scratch/combo.opf" "$runs"); then
            opf_lines+=("$name: $(sed 's/^.*, median of [0-9]*: //' <<<"$opf_line")")
        else
            failed=1
        fi
        rm -f "$scratch/combo.opf"
    fi

    rm -rf "$set_dir" "$out_dir" "$copy"
done

# The dynamics data: the 100k x1 set with a .dyr beside each fragment, converted R times
# without and with --dyr in turn (after one run of each that warms the caches and checks
# that both work). What --dyr adds is the reading, renumbering and writing of the .dyr
# (the fragment's renumbered copy and the combined one).
dyr_line=""
dyr_buses=100000
dyr_name="$(label "$dyr_buses") x1"
dyr_set="$scratch/dyrset"
dyr_out="$scratch/dyrout"
log="$scratch/convert.log"
rm -rf "$dyr_set" "$dyr_out"
echo "== $dyr_name: generating $dyr_buses buses in 1 fragment with dynamics data" >&2
"$gen" --buses "$dyr_buses" --fragments 1 --dyr --out "$dyr_set" >&2
dyr_frags=("$dyr_set"/frag_*.raw)
dyr_args=()
for f in "${dyr_frags[@]}"; do dyr_args+=(--dyr "${f%.raw}.dyr"); done
raw_bytes=$(cat "${dyr_frags[@]}" | wc -c)
dyr_bytes=$(cat "$dyr_set"/frag_*.dyr | wc -c)
dyr_ok=1
for with in 0 1; do   # one warming run of each, and the check that it works
    rm -rf "$dyr_out"
    status=0
    if (( with )); then
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$dyr_out" "${dyr_frags[@]}" "${dyr_args[@]}" >"$log" 2>&1 || status=$?
        [[ $status -eq 0 && -f "$dyr_out/Out_combo.dyr" ]] || dyr_ok=0
    else
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$dyr_out" "${dyr_frags[@]}" >"$log" 2>&1 || status=$?
        [[ $status -eq 0 ]] || dyr_ok=0
    fi
    if (( ! dyr_ok )); then
        what="convert"
        if (( with )); then what="convert --dyr"; fi
        echo "run.sh: $what failed on $dyr_name (exit status $status); its last messages:" >&2
        tail -n 20 "$log" >&2
        failed=1
        break
    fi
done
if (( dyr_ok )); then
    echo "== $dyr_name: $runs timed runs of convert without and with --dyr, alternating" >&2
    plain_times=()
    with_times=()
    for (( r = 1; r <= runs; r++ )); do
        rm -rf "$dyr_out"
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$dyr_out" "${dyr_frags[@]}" >"$log" 2>&1 || failed=1
        t1=$(now_us)
        plain_times+=($(( t1 - t0 )))

        rm -rf "$dyr_out"
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet -o "$dyr_out" "${dyr_frags[@]}" "${dyr_args[@]}" >"$log" 2>&1 || failed=1
        t1=$(now_us)
        with_times+=($(( t1 - t0 )))
    done
    plain_us=$(median "${plain_times[@]}")
    with_us=$(median "${with_times[@]}")
    dyr_line=$(awk -v raw_b="$raw_bytes" -v dyr_b="$dyr_bytes" -v plain_us="$plain_us" -v with_us="$with_us" 'BEGIN {
        raw_mb = raw_b / 1e6; dyr_mb = dyr_b / 1e6; plain_s = plain_us / 1e6; with_s = with_us / 1e6
        more_s = with_s - plain_s
        printf "RAW %.1f MB, convert %.3f s: %s MB/s;  .dyr %.1f MB, convert --dyr %.3f s, %.3f s more: %s MB/s",
            raw_mb, plain_s, (plain_s > 0 ? sprintf("%.0f", raw_mb / plain_s) : "-"),
            dyr_mb, with_s, more_s, (more_s > 0 ? sprintf("%.0f", dyr_mb / more_s) : "- (no time added)")
    }')
    echo "== $dyr_name: convert $plain_us us, with --dyr $with_us us (medians)" >&2
fi
rm -rf "$dyr_set" "$dyr_out"

# The join shapes: NAME:BUSES:FRAGMENTS:OPTIONS (OPTIONS of both converts, '+' for a blank).
shape_lines=()
for shape in same-names:100000:10:--complete hub:100000:10: many-fragments:180000:20000:; do
    IFS=':' read -r sname sbuses sfrags sopts <<<"$shape"
    read -r -a shape_opts <<<"${sopts//+/ }"
    shape_set="$scratch/shape"
    rm -rf "$shape_set" "$out_dir"
    echo "== $sname: generating $sbuses buses in $sfrags fragments (vavuriv_gen --shape $sname)" >&2
    "$gen" --buses "$sbuses" --fragments "$sfrags" --shape "$sname" --out "$shape_set" >&2
    shape_frags=("$shape_set"/frag_*.raw)
    join_t=()
    plain_t=()
    ratios=()
    for (( r = 1; r <= runs; r++ )); do
        rm -rf "$out_dir"
        t0=$(now_us)
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet --join ${shape_opts[@]+"${shape_opts[@]}"} -o "$out_dir" \
            "${shape_frags[@]}" >"$log" 2>&1 || { echo "run.sh: convert --join failed on $sname" >&2; tail -n 20 "$log" >&2; failed=1; }
        t1=$(now_us)
        rm -rf "$out_dir"
        ${pin[@]+"${pin[@]}"} "$vavuriv" convert --quiet ${shape_opts[@]+"${shape_opts[@]}"} -o "$out_dir" \
            "${shape_frags[@]}" >"$log" 2>&1 || { echo "run.sh: convert failed on $sname" >&2; tail -n 20 "$log" >&2; failed=1; }
        t2=$(now_us)
        join_t+=($(( t1 - t0 )))
        plain_t+=($(( t2 - t1 )))
        ratios+=("$(awk -v a=$(( t1 - t0 )) -v b=$(( t2 - t1 )) 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
    done
    shape_lines+=("$(printf '%-15s %7s buses %6s fragments%s: --join %.3f s, convert %.3f s, join/conv %.2f' \
        "$sname" "$sbuses" "$sfrags" "${sopts:+ ($sopts)}" \
        "$(awk -v u="$(median "${join_t[@]}")" 'BEGIN { print u / 1e6 }')" \
        "$(awk -v u="$(median "${plain_t[@]}")" 'BEGIN { print u / 1e6 }')" \
        "$(median "${ratios[@]}")")")
    rm -rf "$shape_set" "$out_dir"
done

# The table.
echo
echo "vavuriv convert beside cat of the same input (median of $runs runs each, alternating)"
echo
row() { printf '%-12s %9s %9s %9s %8s %8s %10s %8s %8s %8s %8s %9s %8s %10s %8s %8s %8s\n' "$@"; }
row "set" "buses" "input MB" "out MB" "cat s" "floor s" "convert s" "MB/s" "conv/cat" "floor/cat" "us/bus" "RSS MB" "RSS/in" \
    "complete s" "cmp/conv" "join s" "join/conv"
row "------------" "---------" "---------" "---------" "--------" "--------" "----------" "--------" "--------" "--------" "--------" "---------" "--------" \
    "----------" "--------" "--------" "--------"
for row in "${results[@]}"; do
    IFS='|' read -r name buses nfrag in_b out_b cat_us conv_us rss_mb floor_us complete_us join_us <<<"$row"
    if [[ "$out_b" == "FAILED" ]]; then
        row "$name" "$buses" "$(awk -v b="$in_b" 'BEGIN { printf "%.1f", b / 1e6 }')" \
            "FAILED" "-" "-" "-" "-" "-" "-" "-" "-" "-" "-" "-" "-" "-"
        continue
    fi
    # The derived columns, one per line, in table order.
    mapfile -t cols < <(awk -v in_b="$in_b" -v out_b="$out_b" -v cat_us="$cat_us" -v complete_us="$complete_us" \
        -v join_us="${join_us:-0}" \
        -v conv_us="$conv_us" -v floor_us="$floor_us" -v buses="$buses" -v rss="${rss_mb:-0}" 'BEGIN {
        in_mb = in_b / 1e6; cat_s = cat_us / 1e6; conv_s = conv_us / 1e6; floor_s = floor_us / 1e6
        printf "%.1f\n%.1f\n%.3f\n%.3f\n%.3f\n", in_mb, out_b / 1e6, cat_s, floor_s, conv_s
        print (conv_s > 0 ? sprintf("%.0f", in_mb / conv_s) : "-")
        print (cat_s > 0 ? sprintf("%.1f", conv_s / cat_s) : "-")
        print (cat_s > 0 ? sprintf("%.1f", floor_s / cat_s) : "-")
        printf "%.2f\n", conv_us / buses
        print (rss > 0 ? sprintf("%.1f", rss) : "-")
        print (rss > 0 && in_mb > 0 ? sprintf("%.2f", rss / in_mb) : "-")
        printf "%.3f\n", complete_us / 1e6
        print (conv_us > 0 ? sprintf("%.2f", complete_us / conv_us) : "-")
        print (join_us > 0 ? sprintf("%.3f", join_us / 1e6) : "-")
        print (join_us > 0 && conv_us > 0 ? sprintf("%.2f", join_us / conv_us) : "-")
    }')
    row "$name" "$buses" "${cols[@]}"
done
if [[ ${#opf_lines[@]} -gt 0 ]]; then
    echo
    echo "OPF operations on the combined case (vavuriv_opf_phases, one process, medians of runs):"
    printf '  %s\n' "${opf_lines[@]}"
fi
if [[ -n "$dyr_line" ]]; then
    echo
    echo "Dynamics data on the $dyr_name set (vavuriv_gen --dyr; convert without and with --dyr, median of $runs runs each, alternating):"
    echo "  $dyr_line"
fi
if [[ ${#shape_lines[@]} -gt 0 ]]; then
    echo
    echo "Join shapes (vavuriv_gen --shape; convert --join and convert in turn, medians of $runs runs, the median per-pair ratio):"
    printf '  %s\n' "${shape_lines[@]}"
fi
echo
cpu_model=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
echo "machine:  $(nproc) logical CPUs, ${cpu_model:-unknown CPU}, $(uname -sr)"
echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "program:  $("$vavuriv" --version 2>/dev/null | head -n 1 || true)"
[[ -n "$cpus" ]] && echo "pinned:   taskset -c $cpus"
echo "MB = 10^6 bytes; floor = the same reads, writes and memory without parsing or formatting;"
echo "us/bus = convert seconds per bus in microseconds; RSS/in = peak RSS / input MB;"
echo "complete s = convert --complete (every section and column, exact reals); cmp/conv = complete s / convert s;"
echo "join s = convert --join of the sets of several fragments (one numbering plan); join/conv = join s / convert s;"
echo "spr = bus numbers spread out (64 apart on average), adv = as far apart, chosen to crowd a plain"
echo "multiplicative hash (vavuriv_gen --numbering spread, adversarial);"
echo ".dyr MB/s = .dyr MB / (convert --dyr s - convert s); RAW MB/s = RAW MB / convert s"

if [[ -n "$before" ]]; then
    paired_opts=()
    [[ $quick -eq 1 ]] && paired_opts+=(--quick)
    bash "$(dirname "$0")/paired.sh" ${paired_opts[@]+"${paired_opts[@]}"} "$build_dir" "$before" "$scratch" || failed=1
fi

exit $failed
