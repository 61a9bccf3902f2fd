#!/usr/bin/env bash
# Checks that every C++ file of the tree is in the style .clang-format
# describes and lists those that are not; `--fix` formats them instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  grep -oE '^[^:]+\.(cpp|h|hpp|cc)' <<<"$report" | sort -u | sed 's/^/not formatted: /'
  echo "format check: run scripts/format-check.sh --fix" >&2
  exit 1
fi
echo "format check: ${#files[@]} files in style"
