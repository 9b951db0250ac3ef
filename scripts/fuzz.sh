#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) into build-fuzz/ and
# runs each deterministically: a fixed seed and a fixed number of runs from a fresh
# copy of the seed corpus, never a time bound. Then every regression input of
# fuzz/regressions/<target>/ and the stress inputs of fuzz/stress/ (generated here).
# Exits non-zero on any crash, hang, sanitizer report or property violation.
#   scripts/fuzz.sh [--runs N]     N mutations per target (default below)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || { echo "usage: $0 [--runs N]" >&2; exit 2; }; runs=$2; shift 2 ;;
    --runs=*) runs=${1#--runs=}; shift ;;
    *) echo "usage: $0 [--runs N]" >&2; exit 2 ;;
  esac
done
case "$runs" in ''|*[!0-9]*) [ -z "$runs" ] || { echo "--runs takes a number" >&2; exit 2; } ;; esac

bash scripts/install-packages.sh clang-14 libclang-rt-14-dev cmake make libboost-dev

build=build-fuzz
cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
bin=$build/bin

targets=(fuzz_tokenizer fuzz_reader_fixed_point fuzz_conversion fuzz_opf fuzz_restore fuzz_companions)
# Mutations per target in CI: about a minute each on one core (2026-12 machine).
declare -A default_runs=(
  [fuzz_tokenizer]=600000
  [fuzz_reader_fixed_point]=30000
  [fuzz_conversion]=20000
  [fuzz_opf]=30000
  [fuzz_restore]=200000
  [fuzz_companions]=85000
)
declare -A max_len=(
  [fuzz_tokenizer]=4096
  [fuzz_reader_fixed_point]=65536
  [fuzz_conversion]=65536
  [fuzz_opf]=65536
  [fuzz_restore]=8192
  [fuzz_companions]=65536
)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
common=(-timeout=10 -rss_limit_mb=2048)

# ---- seed corpora, fresh each time (libFuzzer adds to its first folder) ----
seeds=$build/seeds
rm -rf "$seeds" "$build/corpus"
mkdir -p "$seeds/raw" "$seeds/lines"
# fuzz/seeds/: cases written for the fuzzer (every section filled, the complete form's
# families included).
raw_files=(examples/*.raw fuzz/seeds/*.raw)
while IFS= read -r -d '' f; do raw_files+=("$f"); done < <(find tests/fixtures -type f -name '*.raw' -print0 | sort -z)
if [ -d ../shared/corpus ]; then
  for f in ../shared/corpus/*.raw; do [ -f "$f" ] && raw_files+=("$f"); done
fi
n=0
for f in "${raw_files[@]}"; do
  n=$((n + 1))
  cp "$f" "$seeds/raw/$(printf '%03d' "$n")_$(basename "$f")"
done
# The tokenizer: the first lines of every case, and lines written for it.
n=0
for f in "$seeds"/raw/*; do
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    printf '%s' "$line" >"$seeds/lines/$(printf '%05d' "$n")"
  done < <(head -n 40 "$f")
done
hand=(
  "10001,'BUS A, B', 138.0"
  "1,2,"
  "1,,2"
  "   "
  "101, '1 ',1,   1,   1,  100.0"
  "'AB'C"
  "1,'open quote, never closed"
  "'C:\\DATA'"
  "'a\\nb','c\\\\d','e\\,f','g\\'h'"
  "ends with \\"
  "\\x"
  "	'	tab	'	,' x '  ,''"
)
for line in "${hand[@]}"; do
  n=$((n + 1))
  printf '%s' "$line" >"$seeds/lines/$(printf '%05d' "$n")"
done

mkdir -p "$build/corpus"/{fuzz_tokenizer,fuzz_reader_fixed_point,fuzz_conversion,fuzz_opf,fuzz_restore,fuzz_companions}
cp "$seeds"/lines/* "$build/corpus/fuzz_tokenizer/"
cp "$seeds"/raw/* "$build/corpus/fuzz_reader_fixed_point/"
# The conversion: each case alone (first byte 0: one fragment), and the examples as two
# and as three fragments (0xFF between them).
for f in "$seeds"/raw/*; do
  { printf '\000'; cat "$f"; } >"$build/corpus/fuzz_conversion/one_$(basename "$f")"
done
{ printf '\001'; cat examples/north.raw; printf '\377'; cat examples/south.raw; } >"$build/corpus/fuzz_conversion/two_examples"
{ printf '\002'; cat examples/north.raw; printf '\377'; cat examples/south.raw; printf '\377'; cat examples/east.raw; } \
  >"$build/corpus/fuzz_conversion/three_examples"
# OPF: a cost-curve file, 0xFF, a case.
k=0
for costs in examples/cost_curves.csv tests/fixtures/opf/*.csv; do
  [ -f "$costs" ] || continue
  for f in examples/*.raw tests/fixtures/opf/*.raw; do
    k=$((k + 1))
    { cat "$costs"; printf '\377'; cat "$f"; } >"$build/corpus/fuzz_opf/$(printf '%03d' "$k")"
  done
done

# Results to restore: a choice byte, then a CSV (the bus-number tables of the examples'
# goldens, and results written for it).
k=0
for f in tests/golden/*/Out_global_mapper.csv; do
  k=$((k + 1))
  { printf '\001'; cat "$f"; } >"$build/corpus/fuzz_restore/table_$k"
done
printf '\200Bus,V,Angle\r\n10000,1.01,-3\r\n"10013", 1.0 ,0\r\n"a,\nb",x,\n' >"$build/corpus/fuzz_restore/results"
printf '\005 1 ,+2,"3"\n-4,,"5""6"\n' >"$build/corpus/fuzz_restore/numbers"
# Hostile tables and name maps (table, 0xFF, name map, 0xFF, results): a byte-order mark,
# an original of two buses, bus 0, a quote never closed, texts escaped for spreadsheets.
printf '\001\357\273\277Input Fragment, Original Bus Number, New Assigned Bus Number\r\n1,101,10000\r1,101,10001\n2,0,10002\n\377Family,Input Fragment,Key,Original Name,New Name\nbus,1,"101","'"'"'=A1","BUS10000"\narea,2,"1","'"'"''"'"'X","AREA1"\n\377Bus,V,N,Name,Area\n10000.0,1,x,BUS10000,AREA1\n"10001,2\n' \
  >"$build/corpus/fuzz_restore/hostile_table_and_map"
printf '\141Input Fragment,Original Bus Number,Original Bus Name,New Assigned Bus Number\n1,5,"'"'"'+B",10000\n1,6,"C",10000\n\377\377' \
  >"$build/corpus/fuzz_restore/bus_name_map"

# The companion files: a byte choosing the kind (even: dynamics data; odd: sequence data,
# to be written in version 33, 34 or 35 by (byte >> 1) % 3), then the file. The examples',
# ../shared/corpus-versions/dyr/'s when it is there, and fuzz/seeds/companions_* (records
# over several lines, comments, a quoted '/', an unbalanced quote, a record the text ends
# in; versions 34 and 35 with headings and a system-wide block).
companion_files=(examples/*.dyr examples/north.seq fuzz/seeds/companions_*)
if [ -d ../shared/corpus-versions/dyr ]; then
  for f in ../shared/corpus-versions/dyr/*.dyr ../shared/corpus-versions/dyr/*.seq; do
    [ -f "$f" ] && companion_files+=("$f")
  done
fi
n=0
for f in "${companion_files[@]}"; do
  n=$((n + 1))
  name=$build/corpus/fuzz_companions/$(printf '%03d' "$n")_$(basename "$f")
  case "$f" in
    *.seq) for v in 1 3 5; do { printf "\\$(printf '%03o' "$v")"; cat "$f"; } >"${name}_$v"; done ;;
    *) { printf '\000'; cat "$f"; } >"$name" ;;
  esac
done

# ---- the deterministic runs ----
status=0
for t in "${targets[@]}"; do
  r=${runs:-${default_runs[$t]}}
  mkdir -p "$build/artifacts/$t"
  start=$(date +%s)
  if ! "$bin/$t" -seed=1 -runs="$r" -max_len="${max_len[$t]}" "${common[@]}" \
      -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 \
      "$build/corpus/$t" >"$build/$t.log" 2>&1; then
    echo "FAILED: $t (log: $build/$t.log, input in $build/artifacts/$t/)" >&2
    tail -n 60 "$build/$t.log" >&2
    status=1
  else
    echo "== $t: -seed=1 -runs=$r passed in $(($(date +%s) - start)) s," \
      "$(grep -E "stat::peak_rss_mb" "$build/$t.log" | tr -s ' ' | cut -d' ' -f2) MB peak"
  fi
done

# ---- regression inputs: every input that ever failed ----
for t in "${targets[@]}"; do
  dir=fuzz/regressions/$t
  [ -d "$dir" ] || continue
  files=()
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f ! -name '*.md' -print0 | sort -z)
  [ ${#files[@]} -gt 0 ] || continue
  echo "== $t: ${#files[@]} regression inputs"
  if ! "$bin/$t" "${common[@]}" "${files[@]}" >"$build/$t.regressions.log" 2>&1; then
    echo "FAILED: $t on a regression input (log: $build/$t.regressions.log)" >&2
    tail -n 60 "$build/$t.regressions.log" >&2
    status=1
  fi
done

# ---- stress inputs: bounded time and memory on large inputs ----
stress=fuzz/stress
mkdir -p "$stress"
# Made afresh each time, the same bytes every time.
{ head -c 10000000 /dev/zero | tr '\0' ','; echo; } >"$stress/ten_million_commas"
# A hundred thousand two-winding transformers between two buses.
awk 'BEGIN {
  printf "0, 100.00, 33, 0, 0, 60.00\nSTRESS\nONE HUNDRED THOUSAND TRANSFORMERS\n"
  printf "1,\047ONE\047,138.0,1,1,1,1,1.0,0.0\n2,\047TWO\047,69.0,1,1,1,1,1.0,0.0\n"
  printf "0 / END OF BUS DATA\n0\n0\n0\n0 / END OF BRANCH DATA\n"
  for (k = 0; k < 100000; k++)
    printf "1,2,0,\0471\047,1,1,1,0.0,0.0,2,\047T\047,1,1,1.0\n0.0,0.1,100.0\n1.0,138.0,0.0,100.0,100.0,100.0,1,-2\n1.0,69.0\n"
  printf "0 / END OF TRANSFORMER DATA\nQ\n"
}' >"$stress/hundred_thousand_transformers"
# A million blank lines inside the bus section.
awk 'BEGIN {
  printf "0, 100.00, 33, 0, 0, 60.00\nSTRESS\nBLANK LINES\n"
  for (k = 0; k < 1000000; k++) printf "\n"
  printf "1,\047ONE\047,138.0\n0\nQ\n"
}' >"$stress/million_blank_lines"
stress_files=("$stress"/ten_million_commas "$stress"/hundred_thousand_transformers "$stress"/million_blank_lines)
for t in "${targets[@]}"; do
  for f in "${stress_files[@]}"; do
    start=$(date +%s%N)
    if ! "$bin/$t" -timeout=30 -rss_limit_mb=4096 -detect_leaks=0 "$f" >"$build/$t.stress.log" 2>&1; then
      echo "FAILED: $t on $(basename "$f") (log: $build/$t.stress.log)" >&2
      tail -n 40 "$build/$t.stress.log" >&2
      status=1
    fi
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    printf '== %s on %s: %d.%03d s\n' "$t" "$(basename "$f")" $((ms / 1000)) $((ms % 1000))
  done
done

[ $status -eq 0 ] && echo "fuzz: all targets passed"
exit $status
