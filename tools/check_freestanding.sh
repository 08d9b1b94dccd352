#!/usr/bin/env bash
# Compiles the portable core as it would be compiled for a browser or a 386 in real mode: no hosted
# library, no exceptions, no RTTI, no floating point unit. Then checks that the only functions the
# core asks of the outside are memcpy and memset.
#
# usage: check_freestanding.sh SOURCE_DIR CORE_SOURCE_LIST GENERATED_ARTWORK_CPP
# CORE_SOURCE_LIST is the file CMake writes with the core's sources, one per line.
set -euo pipefail
src=$1
mapfile -t core < <(grep -v '^$' "$2")
artwork=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ((${#core[@]} == 0)); then
  echo "no core sources listed in $2"
  exit 1
fi
# __stack_pointer is not a function but the stack of a wasm module, which its linker provides.
allowed='^(memcpy|memset|__stack_pointer)$'
# Every target is checked: a missing compiler or symbol reader fails the check rather than leaving
# a target out (both are in tools/packages.txt).
nm=
for candidate in llvm-nm llvm-nm-14 /usr/lib/llvm-14/bin/llvm-nm; do
  if command -v "$candidate" >/dev/null; then nm=$candidate; break; fi
done
for tool in g++ clang++ "$nm"; do
  if [[ -z $tool ]] || ! command -v "$tool" >/dev/null; then
    echo "missing ${tool:-llvm-nm}: the freestanding targets cannot all be checked"
    exit 1
  fi
done
status=0

check() {
  local name=$1
  shift
  local objects=()
  for file in "${core[@]}" "$artwork"; do
    local object
    object="$work/$name-$(basename "$file" .cpp).o"
    "$@" -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -nostdinc++ -O2 -Wall -Wextra -Werror \
      -I "$src" -c "${file/#[^\/]*/$src/$file}" -o "$object" 2>&1 || { status=1; return; }
    objects+=("$object")
  done
  local undefined
  undefined=$(comm -23 <("$nm" -u "${objects[@]}" | awk 'NF >= 2 { print $NF }' | sort -u) \
                       <("$nm" --defined-only "${objects[@]}" | awk 'NF >= 3 { print $NF }' | sort -u))
  local extra
  extra=$(grep -v -E "$allowed" <<<"$undefined" || true)
  if [[ -n "$extra" ]]; then
    echo "$name: the core needs more than memcpy and memset:"
    echo "$extra"
    status=1
  else
    echo "$name: freestanding, needs only: ${undefined//$'\n'/ }"
  fi
}

check gcc-x86_64 g++
# A 386 may have no FPU: with the x87 and SSE turned off, any floating point left at run time
# would show up as a call into a soft-float library.
check clang-i386 clang++ --target=i386-unknown-none -march=i386 -mno-80387 -mno-sse -mno-mmx
check clang-wasm32 clang++ --target=wasm32-unknown-unknown
exit $status
