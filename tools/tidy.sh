#!/usr/bin/env bash
# Static analysis: clang-tidy with the root .clang-tidy over every first-party source of a native
# build (its compile_commands.json), several files at once; shellcheck over every tracked shell
# script; and the build's tests against their folders' labels. Exits non-zero on any finding.
#
#   bash tools/tidy.sh [-j JOBS] [BUILD]
#
# BUILD defaults to build/ and must have been configured (CMake writes compile_commands.json at
# configure time) and built (the generated headers and sources it names must exist). Files the
# build generates are left out: they are tables, not code anyone edits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
while getopts 'j:' option; do
  case $option in
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-$root/build}
if [[ ! -d $build ]]; then
  echo "tidy.sh: no build folder $build" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
if [[ ! -f $build/compile_commands.json ]]; then
  echo "tidy.sh: no compile_commands.json in $build: configure the native build first" >&2
  exit 2
fi

# The sources to check: those of the database below the tree and outside the build folder.
mapfile -t sources < <(python3 - "$root" "$build" <<'EOF'
import json, os, sys
root, build = (os.path.realpath(p) for p in sys.argv[1:3])
with open(os.path.join(build, "compile_commands.json")) as db:
    entries = json.load(db)
files = set()
for entry in entries:
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    inside = os.path.commonpath([root, path]) == root
    generated = os.path.commonpath([build, path]) == build
    if inside and not generated:
        files.add(path)
print("\n".join(sorted(files)))
EOF
)
if ((${#sources[@]} == 0)); then
  echo "tidy.sh: the database in $build names no source of $root" >&2
  exit 2
fi

# clang-tidy, one process per file, each file's findings printed together. A file's findings are
# errors (WarningsAsErrors), so any of them fails its process and the run.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
start=$SECONDS
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$jobs" sh -c 'out=$(clang-tidy -p "$0" --quiet "$1" 2>&1) || {
      printf "%s\n" "$out"; exit 1; }' "$build" >"$log" || failed=1
if ((failed)); then
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" || true
  findings=$(grep -c -E ': (warning|error): ' "$log" || true)
  echo "clang-tidy: $findings findings in ${#sources[@]} files" >&2
else
  echo "clang-tidy: ${#sources[@]} files, no findings ($((SECONDS - start)) s)"
fi

# Every tracked shell script through shellcheck (with the root .shellcheckrc): those named .sh
# and those whose first line starts a shell.
mapfile -t scripts < <(cd "$root" && git ls-files -z | xargs -0 awk 'FNR == 1 {
  if (FILENAME ~ /\.(sh|bash)$/ || $0 ~ /^#!.*(bin\/|env )(ba|da|k)?sh( |$)/) print FILENAME
  nextfile }')
start=$SECONDS
if (cd "$root" && shellcheck "${scripts[@]}"); then
  echo "shellcheck: ${#scripts[@]} scripts, no findings ($((SECONDS - start)) s)"
else
  echo "shellcheck: findings in the ${#scripts[@]} scripts" >&2
  failed=1
fi
# Every test carries its folder's label, and its name starts with one of its labels and a dot,
# so that `ctest -L FOLDER` selects a folder's tests and the name says where a test lives.
if ! ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
wrong = []
for test in tests:
    labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"), [])
    name, shown = test["name"], " ".join(labels) or "none"
    if name.split(".")[0] not in labels:
        wrong.append(f"  {name}: labels {shown}")
if wrong:
    print("tests whose name does not start with one of their labels and a dot:")
    print("\n".join(wrong))
    sys.exit(1)
print(f"test labels: {len(tests)} tests, each named after one of its labels")
'; then
  failed=1
fi
exit "$failed"
