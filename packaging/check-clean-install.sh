#!/usr/bin/env bash
# Installs the .deb on a clean Debian 12 and starts both programs from their menu
# entries against the installed simulator. Run as root, after
# `cmake --build BUILD --target package test_packaging`:
#
#   packaging/check-clean-install.sh [BUILD [PRISTINE_CHROOT]]
#
# PRISTINE_CHROOT (default /work/debroot) is made once with debootstrap and never
# changed: every run works in a fresh copy of it, so apt must pull in every
# dependency the package declares.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
PRISTINE=${2:-/work/debroot}
. "$ROOT/packaging/debian-root.sh"

die() { echo "check-clean-install: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap, chroot, mounts)"
DEB=$(ls -t "$BUILD"/qor_*_amd64.deb 2>/dev/null | head -1 || true)
[ -n "$DEB" ] || die "no $BUILD/qor_*_amd64.deb: cmake --build $BUILD --target package"
TEST="$BUILD/tests/test_packaging"
[ -x "$TEST" ] || die "no $TEST: cmake --build $BUILD --target test_packaging"

debian_root_fresh "$PRISTINE"
cp "$DEB" "$R/tmp/"
cp "$TEST" "$R/tmp/test_packaging"

echo "== package"
echo "deb_size $(stat -c %s "$DEB") bytes ($(basename "$DEB"))"
dpkg-deb -f "$DEB" Depends Recommends Installed-Size

echo "== install on a clean Debian 12"
in_root apt-get update -qq
start=$(date +%s.%N)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$DEB")" > "$R/tmp/apt.log"
end=$(date +%s.%N)
grep -E "newly installed" "$R/tmp/apt.log" || true
echo "install_time $(echo "$end - $start" | bc 2>/dev/null || awk "BEGIN{print $end - $start}") s"
echo "installed_size $(in_root dpkg-query -W -f='${Installed-Size}' qor) KiB (package alone)"
echo "system_grew_by $(( $(du -skx "$R" | cut -f1) - $(du -skx "$PRISTINE" | cut -f1) )) KiB (package, dependencies, apt lists)"
in_root dpkg -L qor | grep -E "bin/|\.desktop|\.zed|qor\.xml|\.svg|qor\.ini|doc/qor/|metainfo/|\.service|man1/|completions/"

echo "== layout, menu entries, and Qorremote from its entry (offscreen) against the installed qorsim"
in_root env QOR_INSTALLED_PREFIX=/usr /tmp/test_packaging --gtest_brief=1 --gtest_filter='-*StartsAs*/Tlq'

echo "== manual pages and completion, with man-db and bash-completion (a desktop has both; the package needs neither)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  man-db bash-completion > /dev/null
doc_status=0
for program in Qorremote Tlq qorctl qorsim; do
  page=/usr/share/man/man1/$program.1.gz
  if ! in_root test -f "$page"; then
    echo "FAILED: man $program: the package has no $page"; doc_status=1; continue
  fi
  if in_root env MANWIDTH=80 MAN_KEEP_STDERR=1 man -P cat "$program" > "$R/tmp/man.txt" 2> "$R/tmp/man.err" &&
    [ ! -s "$R/tmp/man.err" ] && grep -q "^NAME" "$R/tmp/man.txt" && grep -q "$program" "$R/tmp/man.txt"; then
    echo "man $program: $(grep -A1 '^NAME' "$R/tmp/man.txt" | tail -1 | sed 's/^ *//')"
  else
    echo "FAILED: man $program:"; cat "$R/tmp/man.err" "$R/tmp/man.txt" | head -20; doc_status=1
  fi
done
# What a login shell does at a Tab after "qorctl rec": bash-completion's loader (started
# by /etc/profile.d in an interactive login shell) finds the command's completion by its
# name, and the candidates for "rec" are what readline would put in.
cat > "$R/tmp/complete.sh" <<'INNER'
_completion_loader qorctl 2> /dev/null || true
compspec=$(complete -p qorctl 2> /dev/null) || { echo "no completion for qorctl"; exit 1; }
COMP_WORDS=(qorctl rec); COMP_CWORD=1; COMP_LINE="qorctl rec"; COMP_POINT=${#COMP_LINE}
COMPREPLY=()
if [[ $compspec =~ -F\ ([^ ]+) ]]; then
  "${BASH_REMATCH[1]}" qorctl rec qorctl
else
  eval "opts=(${compspec#complete })"; unset 'opts[${#opts[@]}-1]'
  mapfile -t COMPREPLY < <(compgen "${opts[@]}" -- rec)
fi
printf '%s\n' "${COMPREPLY[@]}"
INNER
completions=$(in_root bash -l -i /tmp/complete.sh 2> "$R/tmp/complete.err" | sed 's/ *$//') || true
if [ "$completions" = recall ]; then
  echo "bash (login): qorctl rec<Tab> completes to qorctl recall"
else
  echo "FAILED: in a login bash, qorctl rec<Tab> must complete to \"recall\", it gave: \"${completions//$'\n'/ }\"" \
    "(completion file /usr/share/bash-completion/completions/qorctl$(in_root test -f \
    /usr/share/bash-completion/completions/qorctl || echo ', missing from the package'))"
  grep -v "no job control\|terminal process group" "$R/tmp/complete.err" | head -5 || true
  doc_status=1
fi
((doc_status == 0)) || die "manual pages or completion missing or broken (see FAILED above)"

echo "== test tools added now, after the checks above: Qt's VNC platform, Xvfb, xdotool"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  qt6-qpa-plugins xvfb xauth xdotool > /dev/null

echo "== Tlq from its entry (Qt's VNC platform: the test sees the password window and types)"
in_root env QOR_INSTALLED_PREFIX=/usr /tmp/test_packaging --gtest_brief=1 --gtest_filter='*StartsAs*/Tlq'

recommends=$(dpkg-deb -f "$DEB" Recommends | tr -d ' ' | tr ',' ' ')
echo "== the recommended packages ($recommends): their dpkg triggers register \"*.zed\" as HTML"
# shellcheck disable=SC2086 # one package a word
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $recommends > /dev/null
echo "globs2: $(in_root grep ':\*\.zed$' /usr/share/mime/globs2)"

echo "== the automation guide's nc example against qorctl serve and the installed qorsim"
cat > "$R/tmp/nc-check.sh" <<'INNER'
#!/bin/sh
# As docs/studio-automation.md has it: the token from a file, AUTH and RECALL 12 through nc.
set -eu
export QOR_PORT_DIR=$(mktemp -d)
mkdir -p ~/.config/qor
(umask 077; od -An -N16 -tx1 /dev/urandom | tr -d ' \n' > ~/.config/qor/serve.token)
qorsim --port 1 > /tmp/sim.out &
sim=$!
while ! grep -q -- '->' /tmp/sim.out 2> /dev/null; do kill -0 $sim; sleep 0.1; done
qorctl -com 1 serve --listen 127.0.0.1:4545 --token-file ~/.config/qor/serve.token 2> /tmp/serve.err &
serve=$!
n=0
while ! grep -q listening /tmp/serve.err; do
  n=$((n + 1)); [ $n -lt 300 ] || { echo "FAILED: qorctl serve did not listen"; cat /tmp/serve.err; exit 1; }
  kill -0 $serve; sleep 0.1
done
printf 'AUTH %s\nRECALL 12\n' "$(cat ~/.config/qor/serve.token)" | timeout 30 nc 127.0.0.1 4545 | head -n 2 > /tmp/nc.out || true
kill $serve $sim; wait $serve $sim 2> /dev/null || true
sed 's/^/  nc: /' /tmp/nc.out
grep -q '^OK 12 ' /tmp/nc.out || { echo "FAILED: no \"OK 12 ...\" from the example"; cat /tmp/serve.err; exit 1; }
INNER
chmod +x "$R/tmp/nc-check.sh"
in_root /tmp/nc-check.sh

echo "== both from their entries on an X server (the xcb platform a desktop uses)"
cat > "$R/tmp/x-check.sh" <<'INNER'
#!/bin/sh
# Runs inside xvfb-run: each program as its menu entry says, against qorsim on COM1.
set -eu
field() { sed -n "s/^$2=//p" "/usr/share/applications/$1" | head -1; }
export QOR_PORT_DIR=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d)
status=0
for entry in qorremote.desktop tlq.desktop; do
  exec_line=$(field $entry Exec); dir=$(field $entry Path)
  rm -f /tmp/transcript.txt
  qorsim --port 1 --transcript /tmp/transcript.txt > /tmp/sim.out &
  sim=$!
  while ! grep -q -- '->' /tmp/sim.out; do kill -0 $sim; sleep 0.1; done
  (cd "$dir" && exec $exec_line) 2> /tmp/app.err &
  app=$!
  if [ $entry = tlq.desktop ]; then
    xdotool search --sync --name '^REZorerove Configuration$' > /dev/null
    xdotool type --delay 20 QORdigital; xdotool key Return
  fi
  n=0
  while ! grep -q ' in  *Identify' /tmp/transcript.txt; do
    n=$((n + 1)); [ $n -lt 600 ] && kill -0 $app 2>/dev/null || break; sleep 0.1
  done
  if grep -q ' in  *Identify' /tmp/transcript.txt; then
    echo "$entry: $(basename $exec_line) started in $dir and found the unit on COM1"
    xdotool search --onlyvisible --pid $app --name . getwindowname %@ 2>/dev/null | sed 's/^/  window: /' || true
  else
    echo "$entry: FAILED"; cat /tmp/app.err; status=1
  fi
  kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  kill $sim; wait $sim || true
done
exit $status
INNER
chmod +x "$R/tmp/x-check.sh"
in_root xvfb-run -a -s "-screen 0 1024x768x24" /tmp/x-check.sh
echo "== clean install check passed"
