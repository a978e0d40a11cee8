#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format; generated tables are left as written.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.h' '*.cpp' | grep -v -E '(^|/)SobolMatrices\.cpp$|(^|/)SobolReferenceSamples\.h$' | xargs clang-format -i
