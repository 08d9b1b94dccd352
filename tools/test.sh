#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything with warnings as errors, runs
# clang-tidy and shellcheck over it and runs every test; runs the key decoder under the fuzzer for
# a fixed time; then builds the core, its tests and the hosts again under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
# Builds take every core; the tests at most eight at once, since the window, terminal and browser
# tests each start a display server, a multiplexer or a browser of their own.
jobs=${JOBS:-$(nproc)}
test_jobs=$((jobs < 8 ? jobs : 8))

# The tracked sources in the root .clang-format style.
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)

cmake -S "$root" -B "$root/build" -G Ninja -DENDSCREEN_WERROR=ON
cmake --build "$root/build" -j "$jobs"
# Static analysis of what was just built, and of every shell script (about two minutes at six jobs,
# nearly all of it clang-tidy).
JOBS=$jobs bash "$root/tools/tidy.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$test_jobs"

# The Debian packages, installed with apt, run from PATH and removed: only on CI's throwaway
# machine.
if [[ ${CI:-} == true ]]; then
  rm -rf "$root/build/deb"
  (cd "$root/build" && cpack -G DEB -B "$root/build/deb")
  bash "$root/packaging/tests/apt_install_test.sh" "$root"/build/deb/endscreen_*.deb \
    "$root"/build/deb/endscreen-tools_*.deb
fi

# The default generator (Make) from nothing: the core, the headless runner and the DOS program,
# whose objects are built from the generated artwork in another folder's rules.
rm -rf "$root/build-make"
cmake -S "$root" -B "$root/build-make" -G "Unix Makefiles" -DENDSCREEN_WERROR=ON \
  -DENDSCREEN_TESTS=OFF -DENDSCREEN_BENCH=OFF -DENDSCREEN_HOSTS=dos
cmake --build "$root/build-make" -j "$jobs"

# The decoder takes whatever bytes a terminal sends: 30 seconds of generated input, alongside the
# sanitizer build.
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
bash "$root/hosts/common/tools/fuzz.sh" 30 >"$fuzz_log" 2>&1 &
fuzz=$!

# The DOS program and the page are cross-compiled by clang through their own rules, for targets
# that have no sanitizer run-time; they stay out of this build.
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DENDSCREEN_WERROR=ON -DENDSCREEN_SANITIZE=ON \
  -DENDSCREEN_BENCH=OFF "-DENDSCREEN_HOSTS=sdl;terminal;capture"
cmake --build "$root/build-sanitize" -j "$jobs"
LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0" \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$test_jobs"

if ! wait "$fuzz"; then
  cat "$fuzz_log"
  echo "the key decoder's fuzzer found a fault"
  exit 1
fi
tail -n 2 "$fuzz_log"
