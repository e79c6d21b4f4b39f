#!/usr/bin/env bash
# Checks that every tracked C/C++ source is laid out as .clang-format says. Exits 77 (skipped)
# when clang-format or the git checkout is missing (1 under VANTREL_NO_SKIP).
# Fix a file with: clang-format -i FILE
set -euo pipefail

cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}

# A skip is a failure where every test must run (scripts/test.sh sets VANTREL_NO_SKIP).
skip() {
  if [ -n "${VANTREL_NO_SKIP:-}" ] && [ "${VANTREL_NO_SKIP}" != 0 ]; then
    echo "check-format: $1, and VANTREL_NO_SKIP forbids a skip" >&2
    exit 1
  fi
  echo "check-format: $1, check skipped"
  exit 77
}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  skip "$clang_format not found (scripts/setup-deps.sh installs it)"
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  skip "not a git checkout"
fi

mapfile -t files < <(git ls-files -- 'app/*.cpp' 'app/*.h' 'app/*.c' 'comm/*.cpp' 'comm/*.h' 'comm/*.c' \
  'sim/*.cpp' 'sim/*.h' 'sim/*.c' 'tests/*.cpp' 'tests/*.h' 'tests/*.c' 'bench/*.cpp' 'bench/*.h' 'bench/*.c' \
  'fuzz/*.cpp' 'fuzz/*.h' 'fuzz/*.c' 'demo/*.cpp' 'demo/*.h' 'demo/*.c')

# A file deleted in the work tree but not yet in the index is not ours to judge.
present=()
for f in "${files[@]}"; do
  [ -f "$f" ] && present+=("$f")
done
# Many files to a run, two runs at a time: starting clang-format once a file
# took most of the time. Only when a run finds something is each of its files
# looked at alone, to name them.
bad=()
if ! printf '%s\0' "${present[@]}" |
  xargs -0 -n 64 -P 2 "$clang_format" --style=file --dry-run -Werror >/dev/null 2>&1; then
  for f in "${present[@]}"; do
    if ! "$clang_format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
      bad+=("$f")
    fi
  done
fi

if [ ${#bad[@]} -ne 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} of ${#files[@]} files need formatting ($("$clang_format" --version | head -n1))"
  echo "check-format: see a file's changes with: $clang_format --dry-run FILE; fix with: $clang_format -i FILE"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
