#!/usr/bin/env bash
# install_test.sh <build folder> <version> <samples probe> <application id>
set -euo pipefail
build=$1 version=$2 probe=$3 app_id=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log" || { cat "$tmp/install.log"; fail "install"; }

for f in bin/VideoZC9WOI \
         share/VideoZC9WOI/Video_IniFiles/ZC9_Standard.ini \
         share/applications/$app_id.desktop \
         share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/32x32/apps/$app_id.png \
         share/icons/hicolor/48x48/apps/$app_id.png \
         share/icons/hicolor/128x128/apps/$app_id.png \
         share/icons/hicolor/256x256/apps/$app_id.png \
         share/icons/hicolor/scalable/apps/$app_id.svg \
         share/man/man1/VideoZC9WOI.1.gz \
         share/doc/videozc9woi/README.md share/doc/videozc9woi/LICENSE share/doc/videozc9woi/copyright; do
  [ -f "$root/usr/$f" ] || fail "not installed: $f"
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$tmp/as.log" ||
  { cat "$tmp/as.log"; fail "metainfo"; }

# No display, no Qt platform, and a working folder that nobody can write to,
# not even root.
program=$root/usr/bin/VideoZC9WOI
run() { (cd /proc && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"); }
out=$(run "$program" --version) || fail "--version exit $?"
[ "$(head -n1 <<<"$out")" = "VideoZC9WOI $version" ] || fail "--version said: $out"
grep -qx "FileVersion: *$version" <<<"$out" || fail "no file version in: $out"
grep -qx "ProductName: *VideoZC9WOI ｱﾌﾟﾘｹｰｼｮﾝ" <<<"$out" || fail "no product name in: $out"
out=$(run "$program" --help) || fail "--help exit $?"
[[ "$out" == "Usage: VideoZC9WOI "* ]] || fail "--help said: $out"

# The record can be read from the file without running it.
readelf -n "$program" | grep -q "FDO_PACKAGING_METADATA" || fail "no version note"
readelf -n "$program" | grep -qF "\"FileVersion\":\"$version\"" || fail "version note without the version"

# The shipped samples are found from the program's own folder, after the tree
# has moved too, and never from the build tree.
cp "$probe" "$root/usr/bin/zc9_samples_probe"
found=$(run "$root/usr/bin/zc9_samples_probe")
[ "$found" = "$(realpath "$root/usr/share/VideoZC9WOI/Video_IniFiles")" ] || fail "samples found at '$found'"
mv "$root" "$tmp/moved"
mkdir "$tmp/elsewhere" && ln -s "$tmp/moved/usr/bin/zc9_samples_probe" "$tmp/elsewhere/probe"
found=$(run "$tmp/elsewhere/probe")
[ "$found" = "$(realpath "$tmp/moved/usr/share/VideoZC9WOI/Video_IniFiles")" ] || fail "moved: samples found at '$found'"
rm -r "$tmp/moved/usr/share/VideoZC9WOI"
found=$(run "$tmp/moved/usr/bin/zc9_samples_probe")
[ -z "$found" ] || fail "without installed samples, found '$found'"

# The window starts there too: still up at the terms dialog after a while,
# rather than ended by a failure.
status=0
(cd /proc && QT_QPA_PLATFORM=offscreen timeout 3 "$tmp/moved/usr/bin/VideoZC9WOI" >"$tmp/gui.log" 2>&1) || status=$?
[ "$status" -eq 124 ] || { cat "$tmp/gui.log"; fail "program ended with $status instead of waiting at its first dialog"; }
# Uninstalling as make uninstall does leaves no file and none of the
# program's own folders.
second=$tmp/second
DESTDIR=$second cmake --install "$build" --prefix /usr/local >/dev/null
sed "s|^|$second|" "$build/install_manifest.txt" >"$tmp/manifest"
cmake -DMANIFEST="$tmp/manifest" -P "$(dirname "$0")/../../cmake/Uninstall.cmake" >/dev/null
left=$(find "$second" -type f -o -type l -o -type d \( -name VideoZC9WOI -o -name videozc9woi \))
[ -z "$left" ] || fail "left after uninstalling: $left"
echo "installed, run, found its samples and uninstalled"
