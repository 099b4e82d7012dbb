#!/usr/bin/env bash
# Checks every tracked C++ file against the repository's .clang-format and lists the files that
# differ. Fails when one does; `clang-format -i FILE...` mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
# The files in batches of 16, JOBS batches at a time; each batch names its files that differ.
mapfile -t differing < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 16 -P "${JOBS:-$(nproc)}" sh -c \
      'for file; do clang-format --dry-run --Werror "$file" 2>/dev/null || echo "$file"; done' - |
    sort)

if [ ${#differing[@]} -gt 0 ]; then
  echo "check-format: ${#differing[@]} of ${#files[@]} C++ files differ from .clang-format" \
    "($(clang-format --version)):"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
echo "check-format: all ${#files[@]} C++ files match .clang-format"
