#!/usr/bin/env bash
# Builds the whole tree with clang++-14 in build-clang/, warnings as errors: Clang warns where g++ does not (an
# unused private field, a range loop that copies) and the fuzz targets need it, so code only g++ takes fails here.
# Arguments go to the build, e.g. -j3.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh

build_dir=build-clang
# The same options and debug level as test.sh's tree; only the compiler differs.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DBUILD_TESTING=ON -DMIVO_BENCHMARKS=ON \
  -DMIVO_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" >/dev/null
cmake --build "$build_dir" "$@"
