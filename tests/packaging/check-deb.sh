#!/usr/bin/env bash
# Builds the Debian package with CPack into a scratch directory and inspects it:
# name, control fields, dependencies on the Qt runtime, where its files go, and lintian's
# verdict at the pedantic level (infos included), which must be silent.
# Usage: check-deb.sh BUILD_DIR SCRATCH_DIR VERSION APP_ID lintian|no
set -euo pipefail
build=$1 work=$2 version=$3 id=$4 lintian=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
# The package is the version's first Debian revision.
deb=$work/quillmere_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); got: $(cd "$work" && ls ./*.deb 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillmere ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "Quillmere developers <dev@quillmere.example>" ] || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = education ] || fail "Section: $(field Section)"
[ -n "$(field Description)" ] || fail "no Description"

depends=$(field Depends)
# Only the package names are kept: "libqt6core6 (>= 6.4.0), libc6 (>= 2.34)" becomes one name a line.
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 libpq5; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

grep -qw xdg-utils <<<"$(field Recommends)" || fail "Recommends lacks xdg-utils: $(field Recommends)"

contents=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
want=(
  "-rwxr-xr-x root/root ./usr/bin/quillmere"
  "-rw-r--r-- root/root ./usr/share/applications/$id.desktop"
  "-rw-r--r-- root/root ./usr/share/metainfo/$id.metainfo.xml"
  "-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/$id.svg"
  "-rw-r--r-- root/root ./usr/share/doc/quillmere/copyright"
  "-rw-r--r-- root/root ./usr/share/doc/quillmere/changelog.Debian.gz"
  "-rw-r--r-- root/root ./usr/share/man/man1/quillmere.1.gz"
)
for size in 16 32 48 256; do
  want+=("-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for line in "${want[@]}"; do
  grep -qxF -- "$line" <<<"$contents" || fail "package lacks: $line"
done
! grep -q '/usr/local/' <<<"$contents" || fail "files under /usr/local"
if [ "$lintian" = lintian ]; then
  # Run as root, lintian says so on stderr, which is no finding.
  lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>/dev/null \
    || { cat "$work/lintian.log"; fail "lintian"; }
  [ ! -s "$work/lintian.log" ] || { cat "$work/lintian.log"; fail "lintian has findings"; }
fi
echo "package OK: $(basename "$deb"), Depends: $depends"

