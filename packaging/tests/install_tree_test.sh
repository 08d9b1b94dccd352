#!/bin/bash
# What `cmake --install` and `cpack -G DEB` make from a build folder:
#   install_tree_test.sh BUILD_DIR VERSION APP_ID
# The installed tree (commands, manual pages rendering without warnings, the desktop entry and
# metainfo validating, icons of the sizes their folders claim), then the package (contents,
# Depends, lintian). Exits 77 (skipped) when a checking tool is missing, 1 on CI.
set -uo pipefail

build=$(cd "$1" && pwd) version=$2 app_id=$3
tools=(mandoc man desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps fakeroot lintian file
       cpack gzip)
# shellcheck source-path=SCRIPTDIR source=../../tools/testlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/testlib.sh"
require_tools "${tools[@]}"

make_work

# ---- The installed tree ----
root=$work/root/usr
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }

for program in endscreen endscreen-headless endscreen-capture; do
  [[ -x $root/bin/$program ]] || fail "bin/$program is not installed"
done
"$root/bin/endscreen-headless" --key 1:1C0D --text-out "$work/text.txt" ||
  fail "the installed endscreen-headless fails"
grep -q "Check the QUILBOR TEAM internet sites:" "$work/text.txt" ||
  fail "the installed endscreen-headless shows no credits"

pages=(man6/endscreen.6 man1/endscreen-headless.1 man1/endscreen-capture.1)
for page in "${pages[@]}"; do
  file=$root/share/man/$page.gz
  if [[ ! -f $file ]]; then
    fail "$page.gz is not installed"
    continue
  fi
  lint=$(zcat "$file" | mandoc -T lint -W warning 2>&1)
  [[ -z $lint ]] || fail "mandoc on $page: $lint"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings on $page: $warnings"
  zcat "$file" | grep -q "^\.TH .* \"endscreen $version\"" || fail "$page does not carry $version"
done
# Every option the commands take is in their page.
for program in endscreen-headless endscreen-capture; do
  page=$(zcat "$root/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  for option in $("$root/bin/$program" --help 2>&1 | grep -oE '^  --[a-z-]+'); do
    grep -qF -- "$option" <<<"$page" || fail "$program.1 does not describe $option"
  done
done
# The main page names the data where it was installed, and the environment the hosts read.
page6=$(zcat "$root/share/man/man6/endscreen.6.gz")
grep -qF "/usr/share/endscreen/ENDSCRN.EXE" <<<"$page6" || fail "endscreen.6 names no ENDSCRN.EXE"
for variable in DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER TERM COLORTERM; do
  grep -q "^\.B.* $variable\b" <<<"$page6" || fail "endscreen.6 does not describe $variable"
done

desktop=$root/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $app_id.desktop"
grep -qx 'Exec=endscreen' "$desktop" || fail "the menu entry does not run endscreen"
grep -qx 'Terminal=false' "$desktop" || fail "the menu entry asks for a terminal"
metainfo=$root/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo does not carry $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop<" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"

icons=0
for icon in "$root"/share/icons/hicolor/*/apps/endscreen.png; do
  [[ -f $icon ]] || break
  icons=$((icons + 1))
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }," ||
    fail "$size icon is $(file -b "$icon")"
done
((icons >= 4)) || fail "$icons icon sizes installed, not 4 or more"

[[ -f $root/share/endscreen/ENDSCRN.EXE ]] || fail "share/endscreen/ENDSCRN.EXE is not installed"
head -c 2 "$root/share/endscreen/ENDSCRN.EXE" | grep -q MZ || fail "ENDSCRN.EXE is no DOS executable"
for file in index.html endscreen.wasm; do
  [[ -f $root/share/endscreen/site/$file ]] || fail "share/endscreen/site/$file is not installed"
done

# ---- The package ----
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
deb=$work/package/endscreen_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
  fail "cpack made no $(basename "$deb"): $(ls "$work/package")"
else
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' | sort >"$work/contents"
  (cd "$work/root" && find . -type f | sed 's#^\./#/#' | sort) >"$work/installed"
  diff -u "$work/installed" <(grep -v '/$' "$work/contents") >"$work/contents.diff" ||
    fail "the package holds other files than cmake --install: $(cat "$work/contents.diff")"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libsdl2-2.0-0 libpng16-16 libgif7 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
  done
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
  [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "the package has no Maintainer"
  [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "the package's section"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/endscreen/copyright |
    grep -q '^License: Expat' || fail "the package's copyright file"
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian has errors or warnings"
fi

finish "ok: install tree and package"
