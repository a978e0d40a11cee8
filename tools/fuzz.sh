#!/usr/bin/env bash
# Builds the fuzz tree with clang-14 in build-fuzz/ (cmake/MivoFuzz.cmake) and runs every reader's target from its
# seeds, which the build writes with the project's own writers.
#   tools/fuzz.sh              CI's budget: a fixed seed and run count, so a run is repeatable, within a time
#                              bound per target
#   tools/fuzz.sh --minutes M  M minutes per target with a fresh seed; the corpus grows in build-fuzz/corpus/ from
#                              one long run to the next
#   --jobs J                   at most J targets at a time (default: one per core)
# Fails on any finding. The input that failed is left in build-fuzz/findings/<target>/: keep it under the reader's
# tests/data/fuzz/, where the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=0
jobs=$(nproc)
budget_seconds=180
while (($#)); do
  case "$1" in
    --minutes)
      minutes=${2:?--minutes needs a number}
      shift 2
      ;;
    --jobs)
      jobs=${2:?--jobs needs a number}
      shift 2
      ;;
    *)
      echo "usage: $0 [--minutes M] [--jobs J]" >&2
      exit 2
      ;;
  esac
done

./tools/setup.sh

build_dir=build-fuzz
# The tree once held only the picture plug-in's targets, configured from their own folder.
if [[ -f $build_dir/CMakeCache.txt ]] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir"
fi
# -O1, as libFuzzer advises: most of the cold build is Core, and the targets run as fast as at -O2. Warnings fail
# it, so CI also keeps Shared and Core free of what only Clang warns about (tools/clang-build.sh checks the rest).
# No precompiled headers: Clang's name the clone's own paths, so in a fresh clone every object that used one missed
# the compiler cache (seven minutes of a warm two-core run).
source tools/page-check-options.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DMIVO_FUZZ=ON -DMIVO_WERROR=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" "${page_check_options[@]}" >/dev/null
cmake --build "$build_dir" -j"$jobs"

# Runs that take about a minute each on an 8-core machine with every target running; more cores do not shorten them.
# The picture readers' target runs fewer: its TIFF and EXIF paths slow several-fold on CI's machines.
targets=(SceneFileFuzzer CopiedNodesFuzzer MaterialFuzzer SpectralTableFuzzer ArchiveEntryFuzzer RasterFuzzer PsdFuzzer
  PdfFuzzer McpRequestFuzzer)
declare -A run_count=([SceneFileFuzzer]=2500 [CopiedNodesFuzzer]=3000 [MaterialFuzzer]=10000
  [SpectralTableFuzzer]=150000 [ArchiveEntryFuzzer]=100000 [RasterFuzzer]=30000 [PsdFuzzer]=60000 [PdfFuzzer]=2000
  [McpRequestFuzzer]=1000000)
declare -A seed_folder=([SceneFileFuzzer]=scene [CopiedNodesFuzzer]=nodes [MaterialFuzzer]=material
  [SpectralTableFuzzer]=spectral [ArchiveEntryFuzzer]=archive [RasterFuzzer]=raster [PsdFuzzer]=psd [PdfFuzzer]=pdf
  [McpRequestFuzzer]=mcp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A report with its stack, and UB stops the run as the fuzzer's own findings do. The readers free large buffers on
# every input; a smaller quarantine than AddressSanitizer's 256 MB runs them several times faster. The Core targets
# draw nothing: the offscreen platform needs no display.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks are looked for input by input; at exit they would be Qt's platform and font caches. As in test.sh, the leak
# check must not read thread-local blocks through g++ 12's interception, which crashes the tracer when a plug-in's
# block lands 16 bytes into a page.
export ASAN_OPTIONS=quarantine_size_mb=16:leak_check_at_exit=0:intercept_tls_get_addr=0
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt

start() {
  local target=$1
  local seeds="$build_dir/seeds/${seed_folder[$target]}"
  local findings="$build_dir/findings/$target"
  local corpus
  mkdir -p "$findings"
  # A minute catches a reader that never ends, with room for the largest picture the feeds take (4096 square, a
  # run-length BMP of which fits in a few bytes) in this instrumented build, whose leak check runs it twice.
  local options=(-rss_limit_mb=2048 -timeout=60 -artifact_prefix="$findings/" -print_final_stats=1)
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
    # The mutations still differ between runs where coverage does, and a run that reaches the largest pictures its
    # readers take slows several-fold: the time bound keeps CI's budget.
    options+=(-seed=1 -runs="${run_count[$target]}" -max_total_time=$budget_seconds)
  fi
  echo "fuzz: $target from $(find "$corpus" -type f | wc -l) inputs (log: $build_dir/$target.log)"
  "$build_dir/bin/$target" "${options[@]}" "$corpus" >"$build_dir/$target.log" 2>&1 &
  pid[$target]=$!
}

report() {
  local target=$1
  local log="$build_dir/$target.log"
  if wait "${pid[$target]}"; then
    echo "fuzz: $target"
    grep -E '^(Done [0-9]+ runs|stat::)' "$log" | sed 's/^/  /' || true
    grep -E '^#[0-9]+ +DONE' "$log" | sed 's/^/  /' || true
    # The run count is the budget; a slow machine's time bound must not quietly make it smaller.
    local done_runs
    done_runs=$(grep -oE '^Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || echo 0)
    if ((minutes == 0 && done_runs < run_count[$target])); then
      echo "fuzz: $target stopped at its time bound after $done_runs of ${run_count[$target]} runs"
    fi
    passed=$((passed + 1))
  else
    tail -n 80 "$log"
    echo "fuzz: $target found a fault; its input is in $build_dir/findings/$target/" >&2
    failed=$((failed + 1))
  fi
}

# Each fuzzer is single-threaded; the targets run side by side, at most jobs at a time, reported in order.
declare -A pid=()
passed=0
failed=0
next=0
for ((index = 0; index < ${#targets[@]}; index++)); do
  while ((next < ${#targets[@]} && next - index < jobs)); do
    start "${targets[$next]}"
    next=$((next + 1))
  done
  report "${targets[$index]}"
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
