#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the sources of app/, comm/ and sim/ listed in a build
# folder's compile_commands.json, and exits 1 when it finds anything. Exits 77 (skipped) without clang-tidy.
#   scripts/tidy.sh [build folder]       default build/dev; TIDY_JOBS sets the parallel runs (default 2),
#   RUN_CLANG_TIDY=none runs clang-tidy file by file instead of through run-clang-tidy.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/dev}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
db="$build/compile_commands.json"
jobs=${TIDY_JOBS:-2}
clang_tidy=${CLANG_TIDY:-clang-tidy}
run_clang_tidy=${RUN_CLANG_TIDY:-run-clang-tidy}

if ! command -v "$clang_tidy" >/dev/null 2>&1; then
  echo "tidy: $clang_tidy not found, skipped (scripts/setup-deps.sh installs it)"
  exit 77
fi
if [ ! -f "$db" ]; then
  echo "tidy: no $db; configure that folder first (cmake --preset dev, or cmake -S . -B FOLDER -G Ninja)" >&2
  exit 2
fi

# clang-tidy gets the database without the build's precompiled headers (GCC's
# it cannot read, clang's must match its own version): each file then parses
# its own includes.
tidyDb="$build/tidy-db"
mkdir -p "$tidyDb"
python3 - "$db" "$tidyDb/compile_commands.json" <<'EOF'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for entry in entries:
    entry["command"] = re.sub(r" -Winvalid-pch| -include \S*cmake_pch\.hxx| -Xclang -include(-pch)? -Xclang \S*cmake_pch\.hxx(\.pch)?", "",
                              entry["command"])
json.dump(entries, open(sys.argv[2], "w"), indent=1)
EOF

mapfile -t files < <(python3 - "$db" "$root" <<'EOF'
import json, os, sys
db, root = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.split(os.sep)[0] in ("app", "comm", "sim") and path not in seen:
        seen.add(path)
        print(path)
EOF
)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: $db lists no source of app/, comm/ or sim/" >&2
  exit 2
fi

log="$build/tidy.log"
# The database holds the compiler's own flags; clang warns about those of GCC it does not know.
extra=-Wno-unknown-warning-option
echo "tidy: ${#files[@]} files from $db, $jobs at a time (full output in $log)"
if command -v "$run_clang_tidy" >/dev/null 2>&1; then
  regex="^$root/(app|comm|sim)/"
  # It always asks for colour; the log and the parsing below want plain text.
  "$run_clang_tidy" -clang-tidy-binary "$(command -v "$clang_tidy")" -p "$tidyDb" -j "$jobs" -quiet \
    -extra-arg="$extra" "$regex" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
else
  : >"$log"
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$jobs" "$clang_tidy" -p "$tidyDb" --quiet --extra-arg="$extra" >>"$log" 2>&1 || true
fi

# A finding is "file:line:col: warning|error: text [check]"; a header's shows up once per file including it.
mapfile -t findings < <(grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[A-Za-z0-9.,-]+\]$' "$log" |
  sed "s|^$root/||" | sort -u -t: -k1,1 -k2,2n -k3,3n -k4)
if [ ${#findings[@]} -ne 0 ]; then
  printf '%s\n' "${findings[@]}"
  echo "tidy: by check:"
  printf '%s\n' "${findings[@]}" | sed -E 's/.*\[([^]]+)\]$/\1/' | sort | uniq -c | sort -rn
  exit 1
fi
if grep -qE '(^| )error:' "$log"; then
  grep -E '(^| )error:' "$log" | sort -u
  echo "tidy: clang-tidy failed on some files, see $log" >&2
  exit 1
fi
echo "tidy: no findings"
