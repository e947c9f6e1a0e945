#!/usr/bin/env bash
# systemd's own check of the service as the package ships it. The unit is copied with
# its program's path pointed at the package's qorctl, which is not installed here, and
# its man: documentation is looked up in the package's manual pages.
#   tests/packaging/check-unit.sh PACKAGE_ROOT   (exit status 77: no systemd here)
set -euo pipefail
ROOT=$(cd "$1" && pwd)
command -v systemd-analyze > /dev/null || { echo "no systemd-analyze here: the unit is not checked"; exit 77; }
unit="$ROOT/lib/systemd/system/qor-serve@.service"
[ -f "$unit" ] || { echo "FAILED: the package has no lib/systemd/system/qor-serve@.service" >&2; exit 1; }
grep -q '^ExecStart=/usr/bin/qorctl ' "$unit" || { echo "FAILED: ExecStart does not run /usr/bin/qorctl" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed "s|/usr/bin/qorctl|$ROOT/usr/bin/qorctl|g" "$unit" > "$tmp/qor-serve@.service"
man=yes
command -v man > /dev/null || { man=no; echo "no man here: the unit's man: links are not checked"; }
if [ $man = yes ] && [ ! -f "$ROOT/usr/share/man/man1/qorctl.1.gz" ]; then
  echo "the unit's Documentation= names man:qorctl(1), but the package has no usr/share/man/man1/qorctl.1.gz" >&2
fi
rc=0
MANPATH="$ROOT/usr/share/man" systemd-analyze verify --man=$man "$tmp/qor-serve@.service" || rc=$?
if ((rc)); then
  echo "FAILED: systemd-analyze verify qor-serve@.service (exit status $rc): the lines above say why" >&2
  exit 1
fi
echo "systemd-analyze verify: qor-serve@.service is clean"
