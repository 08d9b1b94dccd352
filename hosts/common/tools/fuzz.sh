#!/bin/bash
# Runs the key decoder under libFuzzer for a given time (not part of the tests).
#
#   hosts/common/tools/fuzz.sh [SECONDS] [CORPUS_DIR]      (default 60 seconds)
#
# The fuzzing starts from the committed corpus (hosts/common/fuzz/corpus, replayed by the tests on
# every run) and a few hand-made seeds, in a temporary folder unless CORPUS_DIR is given. To bring
# new findings into the committed corpus, minimised, after a longer run:
#
#   hosts/common/tools/fuzz.sh 600 /tmp/keys && hosts/common/tools/fuzz.sh --merge /tmp/keys
#
# Builds the target with clang (Debian: clang) straight from the sources, so that any build
# directory, gcc or clang, can be used for the rest.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
committed=$root/hosts/common/fuzz/corpus
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/hosts/common/fuzz/KeyDecoderFuzzer.cpp" "$root/hosts/common/KeyDecoder.cpp" \
  "$root/hosts/common/KeyDecoderSequences.cpp" "$root/hosts/common/KeyDecoderWords.cpp" \
  "$root/hosts/common/Cp437.cpp" -o "$out/key-fuzzer"

if [[ ${1:-} == --merge ]]; then
  # Only the inputs that add coverage, the committed ones first, into a fresh committed corpus.
  [[ -d ${2:-} ]] || { echo "usage: fuzz.sh --merge CORPUS_DIR" >&2; exit 2; }
  mkdir "$out/merged"
  "$out/key-fuzzer" -merge=1 -max_len=64 "$out/merged" "$committed" "$2"
  rm -f "$committed"/*
  cp "$out/merged"/* "$committed"/
  echo "$(find "$committed" -type f | wc -l) inputs in $committed"
  exit 0
fi

seconds=${1:-60}
corpus=${2:-$out/corpus}
mkdir -p "$corpus"
cp -n "$committed"/* "$corpus"/ 2>/dev/null || true
# Seeds: a few sequences of each family, so that the fuzzer starts inside the interesting states.
printf '\033[1;5A' > "$corpus/seed-csi"
printf '\033OP' > "$corpus/seed-ss3"
printf '\033[[A' > "$corpus/seed-linux"
printf '\033[97;5u' > "$corpus/seed-kitty"
printf '\033[27;5;13~' > "$corpus/seed-modify"
printf '\033\377a\303\251\034' > "$corpus/seed-mixed"
"$out/key-fuzzer" -max_total_time="$seconds" -max_len=64 "$corpus"
