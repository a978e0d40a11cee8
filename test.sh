#!/usr/bin/env bash
# Sets up the machine, checks the C++ layout, builds everything (benchmarks included) and runs the whole test suite.
# MIVO_SANITIZE=1 ./test.sh builds (benchmarks aside) and tests with AddressSanitizer and UBSan in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh

# Layout first: it takes seconds and names the files to run clang-format on.
./tools/check-format.sh

build_dir=build
sanitize=OFF
benchmarks=ON
test_environment=()
rerun_environment=()
build_options=(-DMIVO_PAGE_CHECKS=ON "-DMIVO_PLAYER_PREBUILT_SCRIPT=")
if [[ "${MIVO_SANITIZE:-0}" != 0 ]]; then
  build_dir=build-sanitize
  sanitize=ON
  # Nobody times code under the sanitizers; the plain build compiles the benchmarks and runs their smoke cases.
  benchmarks=OFF
  # Qt's offscreen platform leaks its screen at exit in every test program, and CTest lists a program's
  # tests by running it, so the listing and the tests need the suppressions. They name the libraries that
  # allocate, which the fast unwinder's first frame already shows; the GL suites Mesa leaks in unwind fully, its driver
  # gone by then (cmake/FullUnwindTests.cmake).
  # g++ 12's runtime sizes a plug-in's thread-local block from a header older C libraries put before it; under
  # Debian's it reads garbage whenever the block lands 16 bytes into a page, and the leak check at exit crashes.
  # The blocks are ordinary heap reachable from each thread's own TLS, so the leak check still sees through them.
  # Symbolising every stack the leak check meets at exit costs each test process half a second, and the
  # suppressions match by library name without it: failed tests run again with symbols, for reports a reader can use.
  test_environment=(env "LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt"
    "ASAN_OPTIONS=intercept_tls_get_addr=0:symbolize=0")
  rerun_environment=(env "LSAN_OPTIONS=suppressions=$PWD/tools/lsan-suppressions.txt"
    "ASAN_OPTIONS=intercept_tls_get_addr=0:symbolize=1")
  # The web player's checks run JavaScript only, in Node and Chromium, on fixtures the plain run writes.
  source tools/page-check-options.sh
  build_options=("${page_check_options[@]}")
fi

# Warnings fail the build here, so none slips into the tree unnoticed.
# Line tables are all that backtraces and sanitizer reports need; full debug information doubles the build's
# output and adds a fifth to its time.
cmake -S . -B "$build_dir" -G Ninja -DMIVO_SANITIZE="$sanitize" -DBUILD_TESTING=ON -DMIVO_BENCHMARKS="$benchmarks" \
  -DMIVO_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" "${build_options[@]}" >/dev/null
cmake --build "$build_dir"

# GL and GUI tests need a display; the others pick the offscreen platform themselves.
log="$build_dir/ctest.log"
set +e
"${test_environment[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# CTest's summary line closes the output, after the list of failures and timings.
summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
failed="$build_dir/Testing/Temporary/LastTestsFailed.log"
if ((status != 0)) && ((${#rerun_environment[@]})) && [[ -s $failed ]]; then
  # The rerun rewrites the list of failures; the first run's stays the one CI reports.
  cp "$failed" "$failed.first"
  echo "Running the failed tests again with symbolised reports"
  "${rerun_environment[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --rerun-failed 2>&1 | tee -a "$log" || true
  mv "$failed.first" "$failed"
fi
set -e
echo "$summary"
exit "$status"
