#!/bin/bash
# Runs the key decoder under libFuzzer for a given time (not part of the tests).
#
#   hosts/common/tools/fuzz.sh [SECONDS] [CORPUS_DIR]      (default 60 seconds, a temporary corpus)
#
# Builds the target with clang (Debian: clang) straight from the sources, so that any build
# directory, gcc or clang, can be used for the rest.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=$(mktemp -d)
corpus=${2:-$out/corpus}
mkdir -p "$corpus"
trap 'rm -rf "$out"' EXIT
# Seeds: a few sequences of each family, so that the fuzzer starts inside the interesting states.
printf '\033[1;5A' > "$corpus/seed-csi"
printf '\033OP' > "$corpus/seed-ss3"
printf '\033[[A' > "$corpus/seed-linux"
printf '\033[97;5u' > "$corpus/seed-kitty"
printf '\033[27;5;13~' > "$corpus/seed-modify"
printf '\033\377a\303\251\034' > "$corpus/seed-mixed"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/hosts/common/fuzz/KeyDecoderFuzzer.cpp" "$root/hosts/common/KeyDecoder.cpp" \
  "$root/hosts/common/Cp437.cpp" -o "$out/key-fuzzer"
"$out/key-fuzzer" -max_total_time="$seconds" -max_len=64 "$corpus"
