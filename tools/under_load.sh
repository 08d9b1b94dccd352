#!/usr/bin/env bash
# Runs a ctest selection again and again with CPU hogs on the same cores, to show that the
# end-to-end checks wait for what they check rather than for a time that a busy machine misses.
# Not part of CI: a loaded run takes minutes.
#
#   bash tools/under_load.sh [-n RUNS] [-b BUILD] [-j TESTS] [-h HOGS] [-R REGEX] LABEL
#
# LABEL is a folder's test label (sdl, terminal, web, ...: ctest --print-labels lists them); REGEX
# narrows it to the test names it matches (ctest -R), e.g. -R '^app\.' within sdl.
# RUNS defaults to 20, BUILD to build/, TESTS (tests at once) to 4, HOGS (busy loops) to 2. The
# hogs and the tests share the same cores (taskset), so each test gets part of a core at times.
# Prints one line per run and a closing "N passed, N failed"; exits 1 when any run failed, and
# keeps each failed run's output in a folder it names.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=20 build=$root/build test_jobs=4 hogs=2 names=()
while getopts 'n:b:j:h:R:' option; do
  case $option in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    j) test_jobs=$OPTARG ;;
    h) hogs=$OPTARG ;;
    R) names=(-R "$OPTARG") ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if (($# != 1)); then
  echo "usage: bash tools/under_load.sh [-n RUNS] [-b BUILD] [-j TESTS] [-h HOGS] [-R REGEX] LABEL" >&2
  exit 2
fi
label=$1
[[ -d $build ]] || { echo "under_load.sh: no build folder $build" >&2; exit 2; }
# A label that selects nothing would pass every run without testing anything.
selected=$(ctest --test-dir "$build" -N -L "^$label\$" "${names[@]}")
if ! grep -q '^ *Test *#' <<<"$selected"; then
  echo "under_load.sh: no test in $build is labelled $label${names[*]:+ and named ${names[1]}}" >&2
  exit 2
fi

# The cores the tests may use: the first max(2, TESTS) of those this process has.
mapfile -t cores < <(taskset -c -p $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ if (NF == 2) { for (i = $1; i <= $2; i++) print i } else print $1 }')
wanted=$((test_jobs > 2 ? test_jobs : 2))
((${#cores[@]} < wanted)) || cores=("${cores[@]:0:wanted}")
core_list=$(IFS=,; echo "${cores[*]}")

logs=$(mktemp -d)
hog_pids=()
stop_hogs() {
  ((${#hog_pids[@]} == 0)) || kill "${hog_pids[@]}" 2>/dev/null || true
}
trap stop_hogs EXIT
for _ in $(seq "$hogs"); do
  taskset -c "$core_list" bash -c 'while :; do :; done' &
  hog_pids+=($!)
done

passed=0 failed=0
for run in $(seq "$runs"); do
  log=$logs/run-$run.log
  start=$SECONDS
  if taskset -c "$core_list" ctest --test-dir "$build" -L "^$label\$" "${names[@]}" \
    -j "$test_jobs" --output-on-failure >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $run: passed ($((SECONDS - start)) s)"
    rm -f "$log"
  else
    failed=$((failed + 1))
    echo "run $run: FAILED ($((SECONDS - start)) s): $log"
    grep -E '^\s*[0-9]+ - |tests failed' "$log" || true
  fi
done
echo "under load on cores $core_list with $hogs hogs: $label${names[*]:+ ${names[1]}}"
echo "$passed passed, $failed failed"
((failed == 0)) && rm -rf "$logs"
((failed == 0))
