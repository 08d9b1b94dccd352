#!/bin/bash
# What `cmake --install` and `cpack -G DEB` make from a build folder:
#   install_tree_test.sh BUILD_DIR VERSION APP_ID
# The installed tree (commands, manual pages rendering without warnings, the desktop entry and
# metainfo validating, icons of the sizes their folders claim), then the packages endscreen and
# endscreen-tools (contents, Depends, every program hardened, lintian). Exits 77 (skipped) when a
# checking tool is missing, 1 on CI.
set -uo pipefail

build=$(cd "$1" && pwd) version=$2 app_id=$3
tools=(mandoc man desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps fakeroot lintian file
       cpack gzip hardening-check readelf)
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

pages=(man1/endscreen.1 man1/endscreen-headless.1 man1/endscreen-capture.1)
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
  section=${page%%/*}
  zcat "$file" | grep -q "^\.TH [^ ]* ${section#man} " ||
    fail "$page is not in section ${section#man}"
done
# Every option the commands take is in their page.
for program in endscreen-headless endscreen-capture; do
  page=$(zcat "$root/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  for option in $("$root/bin/$program" --help 2>&1 | grep -oE '^  --[a-z-]+'); do
    grep -qF -- "$option" <<<"$page" || fail "$program.1 does not describe $option"
  done
done
# The main page names the data where it was installed, and the environment the hosts read.
main_page=$(zcat "$root/share/man/man1/endscreen.1.gz")
grep -qF "/usr/share/endscreen/ENDSCRN.EXE" <<<"$main_page" ||
  fail "endscreen.1 names no ENDSCRN.EXE"
for variable in DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER TERM COLORTERM; do
  grep -q "^\.B.* $variable\b" <<<"$main_page" || fail "endscreen.1 does not describe $variable"
done

desktop=$root/share/applications/$app_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $app_id.desktop"
grep -qx 'Exec=endscreen' "$desktop" || fail "the menu entry does not run endscreen"
grep -qx 'Terminal=false' "$desktop" || fail "the menu entry asks for a terminal"
# Filed where the package's section (graphics) and the manual's (1, not the games' 6) put it.
grep -q '^Categories=Graphics;' "$desktop" || fail "the menu entry is not under Graphics"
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

# ---- The packages ----
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1; }
arch=$(dpkg --print-architecture)
debs=()
for package in endscreen endscreen-tools; do
  deb=$work/package/${package}_${version}_$arch.deb
  if [[ -f $deb ]]; then
    debs+=("$deb")
  else
    fail "cpack made no $(basename "$deb"): $(ls "$work/package")"
  fi
done
if ((${#debs[@]} == 2)); then
  # Together the packages hold what cmake --install installs, each file once.
  for deb in "${debs[@]}"; do
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' | grep -v '/$'
    dpkg-deb -x "$deb" "$work/unpacked"
  done | sort >"$work/contents"
  (cd "$work/root" && find . -type f | sed 's#^\./#/#' | sort) >"$work/installed"
  diff -u "$work/installed" "$work/contents" >"$work/contents.diff" ||
    fail "the packages hold other files than cmake --install: $(cat "$work/contents.diff")"
  grep -q '/usr/bin/endscreen-capture$' <<<"$(dpkg-deb -c "${debs[1]}")" ||
    fail "endscreen-capture is not in endscreen-tools"

  # Depends from dpkg-shlibdeps: the desktop's libraries for endscreen, FFmpeg's and the image
  # libraries' for the tools only.
  depends=$(dpkg-deb -f "${debs[0]}" Depends)
  for library in libsdl2-2.0-0 libc6; do
    grep -q "\b$library\b" <<<"$depends" || fail "endscreen's Depends lacks $library: $depends"
  done
  grep -E '\b(libav[a-z]*|libswscale|libgif|libpng)[0-9]' <<<"$depends" &&
    fail "endscreen depends on the capture's libraries: $depends"
  depends=$(dpkg-deb -f "${debs[1]}" Depends)
  for library in libavcodec libavformat libswscale libpng16-16 libgif7 libc6; do
    grep -q "\b$library" <<<"$depends" || fail "endscreen-tools' Depends lacks $library: $depends"
  done
  for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$package's version is not $version"
    [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "$package has no Maintainer"
    [[ $(dpkg-deb -f "$deb" Section) == graphics ]] || fail "$package's section"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$package/copyright" |
      grep -q '^License: Expat' || fail "$package's copyright file"
  done
  grep -q 'WebM or MP4' <<<"$(dpkg-deb -f "${debs[1]}" Description)" ||
    fail "endscreen-tools' description does not name the videos"

  # Every program hardened, as packaged (stripped, without the tool chains' .comment). The
  # control flow marking shows only where the C library's start files carry it too; a static
  # program has no symbols left to tell its stack protector and fortified calls by, and
  # hardening-check takes a static position independent one for a library.
  start_files_cet=
  readelf -n "$(c++ -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK' &&
    start_files_cet=1
  while IFS= read -r -d '' program; do
    file -b "$program" | grep -q '^ELF' || continue
    options=()
    [[ -n $start_files_cet ]] || options+=(--nocfprotection)
    name=${program#"$work/unpacked"}
    if ! readelf -lW "$program" | grep -q '^ *INTERP\b'; then
      options+=(--nostackprotector --nofortify)
      readelf -dW "$program" | grep -q 'FLAGS_1.*\bPIE\b' || fail "$name is not PIE"
    fi
    hardening-check --quiet "${options[@]}" "$program" >"$work/hardening.log" 2>&1 ||
      fail "hardening-check $name: $(cat "$work/hardening.log")"
    readelf -SW "$program" | grep -q '\.comment\b' && fail "$name keeps its .comment section"
  done < <(find "$work/unpacked" -type f -print0)

  lintian --display-info --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1
  grep -E '^[EW]: |hardening' "$work/lintian.log" &&
    fail "lintian has errors, warnings or hardening tags"
fi

finish "ok: install tree and packages"
