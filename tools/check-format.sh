#!/usr/bin/env bash
# Checks that every C++ file git tracks is laid out as .clang-format says and lists the ones that are not.
# Usage: tools/check-format.sh (from any folder). CLANG_FORMAT names another binary; the layout is tuned
# for clang-format 14, and other versions break some lines differently.
set -euo pipefail

root=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
cd "$root"

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "check-format: '$clang_format' not found; install clang-format 14 (Debian: apt-get install clang-format)" >&2
    exit 2
fi
if [[ ! -f .clang-format ]]; then
    # Without it clang-format silently falls back to its own default style.
    echo "check-format: no .clang-format in $root" >&2
    exit 2
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [[ "$version" != 14 ]]; then
    echo "check-format: warning: $("$clang_format" --version) is not version 14; results may differ" >&2
fi

# Files in batches, the batches in parallel: starting clang-format costs more than checking a file. A batch that
# fails is checked again file by file, and each file prints one short line (atomic on a pipe): U for a file that
# needs formatting, E for one clang-format could not handle.
results=$(git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r -n 64 -P "$(nproc)" sh -c '
    "$0" --style=file --dry-run --Werror "$@" >/dev/null 2>&1 && exit 0
    for file; do
        if ! errors=$("$0" --style=file --dry-run --Werror "$file" 2>&1 >/dev/null); then
            case "$errors" in
                *-Wclang-format-violations*) echo "U $file" ;;
                *) echo "E $file" ;;
            esac
        fi
    done' "$clang_format" | sort)
unformatted=$(sed -n 's/^U //p' <<<"$results")
failed=$(sed -n 's/^E //p' <<<"$results")

if [[ -n "$failed" ]]; then
    while IFS= read -r file; do
        echo "check-format: clang-format failed on $file:" >&2
        "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null || true
    done <<<"$failed"
fi
if [[ -n "$unformatted" ]]; then
    echo "check-format: $(wc -l <<<"$unformatted") file(s) are not formatted (clang-format -i <file> fixes one):" >&2
    sed 's/^/  /' <<<"$unformatted" >&2
    exit 1
fi
if [[ -n "$failed" ]]; then
    exit 2
fi
echo "check-format: all C++ files are formatted"
