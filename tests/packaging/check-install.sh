#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR under /usr and checks that exactly the
# program and its desktop files land where desktops look for them.
# Usage: check-install.sh BUILD_DIR SCRATCH_DIR APP_ID
set -euo pipefail
build=$1 stage=$2 id=$3

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  bin/quillmere
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/doc/quillmere/copyright
  share/doc/quillmere/changelog.gz
  share/doc/quillmere/changelog.Debian.gz
  share/man/man1/quillmere.1.gz
  share/lintian/overrides/quillmere
)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f -printf '%P\n' | sort) \
  || fail "installed files differ from the expected list (< expected, > installed)"

[ -x "$usr/bin/quillmere" ] || fail "bin/quillmere is not executable"
grep -qx 'Exec=quillmere' "$usr/share/applications/$id.desktop" || fail "desktop entry: Exec"
grep -qx "Icon=$id" "$usr/share/applications/$id.desktop" || fail "desktop entry: Icon"
grep -q "<id>$id</id>" "$usr/share/metainfo/$id.metainfo.xml" || fail "metainfo: id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" \
  || fail "metainfo: launchable"

# Each theme directory must hold a PNG of its own size, with width and height from IHDR.
for size in 16 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height"
done

# This checks the installed tree as a software centre sees it: metainfo, desktop entry and icon together.
appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli validate-tree"
echo "install tree OK"
