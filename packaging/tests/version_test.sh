#!/bin/bash
# Every command answers --version with its name and the project's version on standard output,
# nothing on standard error, status 0; a version that cannot be written is not a success.
#   version_test.sh VERSION PROGRAM...
set -uo pipefail

version=$1
shift
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
make_work

for program in "$@"; do
  name=$(basename "$program")
  "$program" --version >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [[ $status == 0 ]] || fail "$name --version: status $status: $(cat "$work/err")"
  [[ $(cat "$work/out") == "$name $version" ]] ||
    fail "$name --version prints '$(cat "$work/out")', not '$name $version'"
  [[ ! -s $work/err ]] || fail "$name --version writes on standard error: $(cat "$work/err")"
  if [[ -w /dev/full ]]; then
    "$program" --version >/dev/full 2>/dev/null </dev/null &&
      fail "$name --version into a full device gives status 0"
  fi
done
finish "ok: --version in $#"
