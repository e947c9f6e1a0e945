#!/usr/bin/env bash
# Builds the Debian package from the built tree into OUT (cpack, as the package target
# does, without building first) and unpacks it into OUT/root for the checks that read
# the files as shipped.
#   tests/packaging/build-deb.sh BUILD OUT
set -euo pipefail
BUILD=$1 OUT=$2
rm -rf "$OUT"
mkdir -p "$OUT"
start=$SECONDS
"${CPACK:-cpack}" --config "$BUILD/CPackConfig.cmake" -B "$OUT" > "$OUT/cpack.log" 2>&1 || { cat "$OUT/cpack.log"; exit 1; }
debs=("$OUT"/qor_*_amd64.deb)
[ -f "${debs[0]}" ] || { cat "$OUT/cpack.log"; echo "build-deb: cpack wrote no qor_*_amd64.deb" >&2; exit 1; }
ln -sf "$(basename "${debs[0]}")" "$OUT/qor.deb"
dpkg-deb -x "$OUT/qor.deb" "$OUT/root"
echo "build-deb: $(basename "${debs[0]}"), $(stat -c %s "${debs[0]}") bytes, in $((SECONDS - start)) s"
