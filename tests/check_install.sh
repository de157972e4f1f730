#!/usr/bin/env bash
# Installs the built program into a temporary prefix and checks what lands
# there: the program, the desktop entry, the icons in the hicolor theme and
# the AppStream file, the last two also with the desktop's own validators.
#
# Usage: check_install.sh <build folder>
# Exits 77 (skipped) when desktop-file-validate, appstreamcli or identify is
# missing; under CI that is a failure (see skip.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/skip.sh"

build=${1:?usage: check_install.sh <build folder>}
require_tools desktop-file-validate appstreamcli identify

id=de.velkorsoftware.VelkorEdit
# A blank in the prefix, as in a folder named by a person: the entry must
# quote the program's path.
prefix=$(mktemp -d "${TMPDIR:-/tmp}/velkor install.XXXXXX")
# The install step writes its list of files into the build folder; keep the
# list of the user's own installation.
manifest="$build/install_manifest.txt"
saved=""
if [ -f "$manifest" ]; then
  saved="$prefix.manifest"
  cp "$manifest" "$saved"
fi
restore() {
  rm -rf "$prefix"
  if [ -n "$saved" ]; then mv -f "$saved" "$manifest"; else rm -f "$manifest"; fi
}
trap restore EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
echo "installed into: $prefix"

bin="$prefix/bin/velkor-edit"
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -x "$bin" ] || fail "the program is not at $bin"
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
[ -f "$metainfo" ] || fail "no AppStream file at $metainfo"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

# One key of the desktop entry, e.g. `entry Exec`.
entry() { sed -n "s/^$1=//p" "$desktop"; }
# The installed program by its full path, so that the entry works without
# the prefix's bin folder on the PATH; the file opened is passed as %f.
[ "$(entry Exec)" = "\"$bin\" %f" ] || fail "Exec is '$(entry Exec)', not '\"$bin\" %f'"
[ "$(entry TryExec)" = "$bin" ] || fail "TryExec is '$(entry TryExec)', not '$bin'"
[ "$(entry Icon)" = "$id" ] || fail "Icon is \"$(entry Icon)\", not \"$id\""
[ "$(entry GenericName)" = "Textverarbeitung" ] || fail "GenericName is \"$(entry GenericName)\""
for category in Office WordProcessor; do
  [[ ";$(entry Categories)" == *";$category;"* ]] || fail "Categories lack $category"
done
for type in application/rtf text/rtf text/plain; do
  [[ ";$(entry MimeType)" == *";$type;"* ]] || fail "MimeType lacks $type"
done

# The icon the entry names, in every size the theme offers, really of that size.
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# The AppStream file points at this desktop entry and this program.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
grep -q "<binary>velkor-edit</binary>" "$metainfo" || fail "metainfo does not name the program"
echo "PASS"
