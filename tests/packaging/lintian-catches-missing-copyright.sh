#!/usr/bin/env bash
# The lintian check must fail a package that lacks its copyright file: a copy of the
# built package without it (and without its md5sums line, so that only the one fault is
# there) goes through packaging/check-deb.sh.
#   tests/packaging/lintian-catches-missing-copyright.sh SOURCE_DIR OUT
set -euo pipefail
SRC=$1 OUT=$2
tree="$OUT/broken" deb="$OUT/qor-without-copyright.deb"
rm -rf "$tree" "$deb"
dpkg-deb -R "$OUT/qor.deb" "$tree"
rm "$tree/usr/share/doc/qor/copyright"
sed -i '\| usr/share/doc/qor/copyright$|d' "$tree/DEBIAN/md5sums"
dpkg-deb --root-owner-group -b "$tree" "$deb" > /dev/null
rc=0
out=$("$SRC/packaging/check-deb.sh" "$deb" 2>&1) || rc=$?
printf '%s\n' "$out"
if ((rc != 1)) || ! grep -q "^E: qor: no-copyright-file" <<< "$out"; then
  echo "FAILED: a package without usr/share/doc/qor/copyright must fail the lintian check" \
    "with no-copyright-file (exit status 1); it gave exit status $rc" >&2
  exit 1
fi
echo "the package without its copyright file failed the lintian check, as it must"
