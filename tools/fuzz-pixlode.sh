#!/usr/bin/env bash
# Builds the picture plug-in's fuzz targets with clang-14 in build-fuzz/ and runs each one from its seeds.
#   tools/fuzz-pixlode.sh              CI's budget: a fixed seed and run count, so a run is repeatable
#   tools/fuzz-pixlode.sh --minutes M  M minutes per target with a fresh seed; the corpus grows in
#                                      build-fuzz/corpus/ from one long run to the next
# Fails on any finding. The input that failed is left in build-fuzz/findings/<target>/: keep it under
# plugins/pixlode/tests/data/fuzz/, where the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=0
while (($#)); do
  case "$1" in
    --minutes)
      minutes=${2:?--minutes needs a number}
      shift 2
      ;;
    *)
      echo "usage: $0 [--minutes M]" >&2
      exit 2
      ;;
  esac
done

./tools/setup.sh

build_dir=build-fuzz
cmake -S plugins/pixlode/fuzz -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build_dir"

# Runs that take about a minute each on an 8-core machine; more cores do not shorten them.
targets=(RasterFuzzer PsdFuzzer)
declare -A run_count=([RasterFuzzer]=100000 [PsdFuzzer]=100000)
declare -A seed_folder=([RasterFuzzer]=raster [PsdFuzzer]=psd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A report with its stack, and UB stops the run as the fuzzer's own findings do. The decoders free large buffers
# on every input; a smaller quarantine than AddressSanitizer's 256 MB runs them several times faster.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=quarantine_size_mb=16
# The targets run side by side; each fuzzer is single-threaded.
declare -A pid=()
for target in "${targets[@]}"; do
  seeds="$build_dir/seeds/${seed_folder[$target]}"
  findings="$build_dir/findings/$target"
  mkdir -p "$findings"
  options=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1)
  if ((minutes > 0)); then
    corpus="$build_dir/corpus/$target"
    mkdir -p "$corpus"
    cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    options+=(-max_total_time=$((minutes * 60)))
  else
    # The fuzzer adds to its corpus; a copy keeps the seeds as built.
    corpus="$work/$target"
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/ 2>/dev/null || true
    options+=(-seed=1 -runs="${run_count[$target]}")
  fi
  echo "fuzz-pixlode: $target from $(find "$corpus" -type f | wc -l) inputs (log: $build_dir/$target.log)"
  "$build_dir/$target" "${options[@]}" "$corpus" >"$build_dir/$target.log" 2>&1 &
  pid[$target]=$!
done

passed=0
failed=0
for target in "${targets[@]}"; do
  log="$build_dir/$target.log"
  if wait "${pid[$target]}"; then
    echo "fuzz-pixlode: $target"
    grep -E '^(Done [0-9]+ runs|stat::)' "$log" | sed 's/^/  /' || true
    passed=$((passed + 1))
  else
    tail -n 80 "$log"
    echo "fuzz-pixlode: $target found a fault; its input is in $build_dir/findings/$target/" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
