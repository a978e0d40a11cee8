#!/usr/bin/env bash
# Sets up the machine, builds Mivo and starts it with the arguments given, in the caller's folder, so relative file
# names are the caller's (a batch mode runs headless).
set -euo pipefail
checkout="$(cd "$(dirname "$0")" && pwd)"

# Standard output is the program's: the batch modes report there.
{
  "$checkout/tools/setup.sh"
  cmake -S "$checkout" -B "$checkout/build" -G Ninja >/dev/null
  cmake --build "$checkout/build"
} >&2

exec "$checkout/build/bin/Mivo" "$@"
