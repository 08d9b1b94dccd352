#!/bin/bash
# Each host stands on the core and hosts/common only (the capture tool on the headless host too);
# only the launcher in app/ brings hosts together. A host's tests and tools may use the headless
# host as their reference.
#   hosts_stand_alone.sh SOURCE_DIR
set -uo pipefail
src=$1
status=0
for dir in "$src"/hosts/*/; do
  dir=${dir%/}
  host=$(basename "$dir")
  allowed="common|$host"
  [[ $host == capture ]] && allowed+="|headless"
  while IFS= read -r line; do
    echo "FAIL: hosts/$host reaches another host: $line"
    status=1
  done < <(find "$dir" \( -path "$dir/tests" -o -path "$dir/tools" -o -path "$dir/fuzz" \) -prune -o \
             -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
           xargs -0 grep -HnE '#include "hosts/' | grep -vE "#include \"hosts/($allowed)/")
done
((status == 0)) && echo "ok: every host stands alone"
exit $status
