#!/bin/bash
# The release made from a build folder: the source tarball holds the sources and nothing that
# building, packaging or version control leave beside them; unpacked in two folders of different
# names and depths, each configures with `cmake -S . -B build`, builds, runs, and makes Debian
# packages identical byte for byte to the other's; the first then builds and passes the unit tests
# of the core and of what the hosts share.
#   release_test.sh SOURCE_DIR BUILD_DIR VERSION
# The two builds hold what the packages hold (no tests, no benchmarks), in the default build type,
# side by side: a minute or two of every core. So it runs on CI (CI=true) or with
# ENDSCREEN_RELEASE_TEST=1, and is skipped (77) otherwise.
set -uo pipefail

source_dir=$(cd "$1" && pwd) build=$(cd "$2" && pwd) version=$3
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
if [[ ${CI:-} != true && ${ENDSCREEN_RELEASE_TEST:-} != 1 ]]; then
  echo "SKIP: two builds of the packages; set ENDSCREEN_RELEASE_TEST=1 to run them here"
  exit 77
fi
require_tools cmake cpack tar dpkg-deb cmp

make_work
jobs=${JOBS:-$(nproc)}
jobs=$((jobs > 8 ? 8 : jobs))
# Each build takes half the cores: the two run at once, and each ends on a long single step.
jobs=$(((jobs + 1) / 2))

# ---- The tarball ----
name=endscreen-$version
(cd "$work" && cpack --config "$build/CPackSourceConfig.cmake" -B "$work/source") \
  >"$work/cpack-source.log" 2>&1 ||
  { cat "$work/cpack-source.log"; echo "FAIL: cpack --config CPackSourceConfig.cmake"; exit 1; }
tarball=$work/source/$name.tar.gz
[[ -f $tarball ]] || { ls "$work/source"; echo "FAIL: no $name.tar.gz"; exit 1; }
echo "$name.tar.gz: $(stat -c %s "$tarball") bytes"
tar -tzf "$tarball" | grep -v '/$' | sort >"$work/listing"
grep -v "^$name/" "$work/listing" && fail "files outside the folder $name/"
sed "s#^$name/##" "$work/listing" >"$work/files"
grep -E '(^|/)(build[^/]*|_CPack_Packages|CMakeFiles|\.git)(/|$)|(^|/)CMakeCache\.txt$' \
  "$work/files" | head -5 | grep . && fail "the tarball holds build output or version control"
# In a git checkout: every tracked file is in the tarball, and nothing git ignores.
if command -v git >/dev/null && git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files | while IFS= read -r file; do [[ -e $file ]] && echo "$file"; done) |
    sort >"$work/tracked"
  missing=$(comm -23 "$work/tracked" "$work/files")
  [[ -z $missing ]] || fail "the tarball lacks tracked files: $(head -5 <<<"$missing")"
  ignored=$(cd "$source_dir" && git check-ignore --no-index --stdin <"$work/files")
  [[ -z $ignored ]] || fail "the tarball holds files git ignores: $(head -5 <<<"$ignored")"
fi
((failures == 0)) || finish

# ---- Two builds from it ----
export SOURCE_DATE_EPOCH=1768478400
checkouts=("$work/a" "$work/second/checkout/folder")
# shellcheck disable=SC2317  # run by the bash started below
build_one() {  # CHECKOUT
  mkdir -p "$1" && tar -xzf "$tarball" -C "$1" && cd "$1/$name" &&
    cmake -S . -B build -DENDSCREEN_TESTS=OFF -DENDSCREEN_BENCH=OFF &&
    cmake --build build -j "$jobs" && (cd build && cpack -G DEB -B "$1/deb")
}
# Each in a session of its own, so that a run ended early (a timeout) takes its compilers along.
export -f build_one
export tarball name jobs
pids=()
for checkout in "${checkouts[@]}"; do
  mkdir -p "$checkout"
  # shellcheck disable=SC2016  # expanded by that bash
  setsid bash -c 'build_one "$1"' build_one "$checkout" >"$checkout.log" 2>&1 &
  pids+=($!)
  on_exit "kill -- -$! 2>/dev/null"
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[i]}"; then
    tail -40 "${checkouts[i]}.log"
    fail "configuring, building or packaging in ${checkouts[i]}"
  fi
done
((failures == 0)) || finish

# What was built runs, and the quick tests (no display, no terminal, no browser) pass there.
first=${checkouts[0]}/$name/build
"$first/endscreen-headless" --key 1:1C0D --text-out "$work/text.txt" >"$work/run.log" 2>&1 ||
  fail "endscreen-headless built from the tarball fails: $(cat "$work/run.log")"
grep -q "Check the QUILBOR TEAM internet sites:" "$work/text.txt" 2>/dev/null ||
  fail "endscreen-headless built from the tarball shows no credits"
unit_tests=(tests/endscreen_tests hosts/common/host_common_tests)
if (cd "${checkouts[0]}/$name" && cmake -S . -B build -DENDSCREEN_TESTS=ON &&
    cmake --build build -j "$jobs" --target "${unit_tests[@]##*/}") >"$work/tests-build.log" 2>&1
then
  for tests in "${unit_tests[@]}"; do
    "$first/$tests" --gtest_brief=1 >"$work/unit.log" 2>&1 ||
      fail "${tests##*/} from the tarball: $(tail -30 "$work/unit.log")"
  done
else
  tail -40 "$work/tests-build.log"
  fail "building the unit tests from the tarball"
fi

# ---- The same packages from both ----
debs_a=$(cd "${checkouts[0]}/deb" && ls -- *.deb 2>/dev/null)
debs_b=$(cd "${checkouts[1]}/deb" && ls -- *.deb 2>/dev/null)
[[ $debs_a == "$debs_b" ]] || fail "the builds made different packages: $debs_a / $debs_b"
arch=$(dpkg --print-architecture)
for package in endscreen endscreen-tools; do
  grep -qx "${package}_${version}_$arch.deb" <<<"$debs_a" || fail "no $package package: $debs_a"
done
for deb in $debs_a; do
  a=${checkouts[0]}/deb/$deb b=${checkouts[1]}/deb/$deb
  [[ -f $b ]] || continue
  cmp -s "$a" "$b" && continue
  # Where they differ: the first installed file that does, else a control file, else the
  # archives' own data.
  for side in a b; do
    mkdir -p "$work/diff/$side"
    dpkg-deb -x "${!side}" "$work/diff/$side/files"
    dpkg-deb -e "${!side}" "$work/diff/$side/control"
  done
  first_difference=$(cd "$work/diff" && { diff -rq a/files b/files; diff -rq a/control b/control; } |
                     head -1)
  fail "$deb differs between the two folders: ${first_difference:-the same files, other archive data}"
  if command -v diffoscope >/dev/null; then
    diffoscope --text - "$a" "$b" 2>&1 | head -60
  fi
  rm -rf "$work/diff"
done

finish "ok: the source tarball builds, and the packages are the same from two folders"
