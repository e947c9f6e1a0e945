#!/usr/bin/env bash
# Lintian on the package, as Debian's archive would run it: any error or warning fails;
# info tags are shown and pass. An override needs its reason in a comment above it
# (packaging/debian/lintian-overrides).
#
#   packaging/check-deb.sh DEB    exit status 0: clean, 1: not clean, 2: not checked
set -euo pipefail
DEB=${1:?usage: check-deb.sh DEB}
die() { echo "check-deb: $*" >&2; exit 2; }
[ -f "$DEB" ] || die "no package $DEB (cmake --build build --target package)"
command -v lintian > /dev/null || die "lintian is not installed (apt-get install lintian)"

# Lintian warns about root unless told; the suite runs as root in CI.
args=(--fail-on error,warning --display-info)
[ "$(id -u)" -ne 0 ] || args+=(--allow-root)
start=$SECONDS
rc=0
lintian "${args[@]}" "$DEB" 2>&1 || rc=$?
echo "lintian: $((SECONDS - start)) s"
case $rc in
  0) echo "check-deb: $(basename "$DEB") is lintian-clean (no error, no warning)" ;;
  2) echo "check-deb: $(basename "$DEB") is not lintian-clean: the E: and W: lines above say why" \
       "(lintian-explain-tags TAG explains one)" >&2
     exit 1 ;;
  *) die "lintian could not check $(basename "$DEB") (exit status $rc)" ;;
esac
