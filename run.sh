#!/usr/bin/env bash
# Sets up the machine, builds Mivo and starts it with the arguments given (a batch mode runs headless).
set -euo pipefail
cd "$(dirname "$0")"

./tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

if [[ ! -x build/bin/Mivo ]]; then
  echo "The libraries are built; the program Mivo itself is not built yet." >&2
  exit 1
fi
exec build/bin/Mivo "$@"
