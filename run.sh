#!/usr/bin/env bash
# Sets up the machine, builds Mivo and starts it with the arguments given, in the caller's folder, so relative file
# names are the caller's (a batch mode runs headless).
set -euo pipefail
checkout="$(cd "$(dirname "$0")" && pwd)"

# Standard output is the program's: the batch modes report there.
{
  "$checkout/tools/setup.sh"
  cmake -S "$checkout" -B "$checkout/build" -G Ninja >/dev/null
  # Only what the program needs to start: the program with its embedded resources, the picture plug-in, and the
  # preview scene and library files it reads beside it; the tests and benchmarks are left for test.sh.
  cmake --build "$checkout/build" --target Mivo Pixlode PreviewScenes LibraryContent LibraryMaterials \
    LibraryEnvironments LibraryMetals
} >&2

exec "$checkout/build/bin/Mivo" "$@"
