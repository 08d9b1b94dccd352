#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test; then
# builds the core and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
jobs=${JOBS:-2}

cmake -S "$root" -B "$root/build" -G Ninja -DENDSCREEN_WERROR=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# The Debian package, installed with apt, run from PATH and removed: only on CI's throwaway machine.
if [[ ${CI:-} == true ]]; then
  rm -rf "$root/build/deb"
  (cd "$root/build" && cpack -G DEB -B "$root/build/deb")
  bash "$root/packaging/tests/apt_install_test.sh" "$root"/build/deb/endscreen_*.deb
fi

# The default generator (Make) from nothing: the core, the headless runner and the DOS program,
# whose objects are built from the generated artwork in another folder's rules.
rm -rf "$root/build-make"
cmake -S "$root" -B "$root/build-make" -G "Unix Makefiles" -DENDSCREEN_WERROR=ON \
  -DENDSCREEN_TESTS=OFF -DENDSCREEN_BENCH=OFF -DENDSCREEN_HOSTS=dos
cmake --build "$root/build-make" -j "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DENDSCREEN_WERROR=ON -DENDSCREEN_SANITIZE=ON \
  -DENDSCREEN_BENCH=OFF -DENDSCREEN_HOSTS=
cmake --build "$root/build-sanitize" -j "$jobs"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
