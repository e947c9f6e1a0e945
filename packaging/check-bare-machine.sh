#!/usr/bin/env bash
# Proves the quick start on a bare machine: a fresh copy of a minimal Debian 12 root that
# holds only git and a clone of this repository (its committed HEAD). There `./run.sh`
# must install what it needs, build, and start the remote panel against the simulator on
# an X server (Xvfb on this host, reached through its socket); the panel's Identify in the
# simulator's transcript and a screenshot answer for it. Then `./test.sh` must pass.
# Run as root, on demand (it takes a full build and the whole test suite):
#
#   packaging/check-bare-machine.sh [PRISTINE_CHROOT [OUT_DIR]]
#
# PRISTINE_CHROOT as for check-clean-install.sh (default /work/debroot, made with
# debootstrap when missing, never changed). OUT_DIR (default /tmp/qor-bare-machine) gets
# the screenshot, the transcript, both logs and the list of packages pulled in.
#   NICE=19            niceness of everything run in the root (a shared machine)
#   START_TIMEOUT=14400 seconds ./run.sh may take to install, build and reach the unit
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PRISTINE=${1:-/work/debroot}
OUT=${2:-/tmp/qor-bare-machine}
NICE=${NICE:-19}
START_TIMEOUT=${START_TIMEOUT:-14400}
. "$ROOT/packaging/debian-root.sh"

die() { echo "check-bare-machine: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root (debootstrap, chroot, mounts)"
command -v Xvfb > /dev/null || die "needs Xvfb on this host (apt-get install xvfb)"
REV=$(git -C "$ROOT" rev-parse HEAD)
[ -z "$(git -C "$ROOT" status --porcelain)" ] ||
  echo "check-bare-machine: uncommitted changes are not part of the check (HEAD $REV only)"
mkdir -p "$OUT"
rm -f "$OUT"/{run.log,test.log,transcript.txt,screenshot.png,screenshot.xwd,packages.txt,Xvfb_screen0}

clock() { date +%s; }
took() { local s=$(($(clock) - $1)); printf '%d min %02d s' $((s / 60)) $((s % 60)); }
installed() { in_root dpkg-query -W -f='${binary:Package}\n' | sort; }
root_kib() { du -skx "$R" | cut -f1; }

echo "== a fresh minimal Debian 12 with git and a clone of $REV"
debian_root_fresh "$PRISTINE"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git > /dev/null
git clone -q --no-hardlinks "$ROOT" "$R/root/qor"
git -C "$R/root/qor" checkout -q --detach "$REV"
installed > "$R/tmp/before.txt"
size_before=$(root_kib)

RUN="" XVFB=""
stop() {
  [ -n "$RUN" ] && { kill -TERM -- "-$RUN" 2> /dev/null || true; wait "$RUN" 2> /dev/null || true; }
  [ -n "$XVFB" ] && kill "$XVFB" 2> /dev/null || true
  _debian_root_cleanup
}
trap stop EXIT

# Xvfb here, its socket in the root: ./run.sh itself must not need anything installed first.
for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1400x1050x24 -nolisten tcp -fbdir "$OUT" > "$OUT/xvfb.log" 2>&1 &
XVFB=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$n" ] || die "Xvfb :$n did not start ($(cat "$OUT/xvfb.log"))"
debian_root_bind /tmp/.X11-unix tmp/.X11-unix

echo "== ./run.sh (install, configure, build, start the panel on :$n), log $OUT/run.log"
start=$(clock)
# A session of its own, so that the panel, the simulator and the build end together.
setsid nice -n "$NICE" chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DISPLAY=":$n" QOR_PORT_DIR=/tmp/qor-ports \
  QOR_SIM_OPTIONS="--transcript /tmp/transcript.txt" \
  /bin/bash -c 'cd /root/qor && exec ./run.sh' > "$OUT/run.log" 2>&1 < /dev/null &
RUN=$!
identified() { grep -q ' in  *Identify' "$R/tmp/transcript.txt" 2> /dev/null; }
while ! identified; do
  kill -0 "$RUN" 2> /dev/null || { tail -30 "$OUT/run.log"; die "./run.sh ended before the panel reached the unit"; }
  (($(clock) - start < START_TIMEOUT)) || die "no Identify within $START_TIMEOUT s"
  sleep 2
done
run_time=$(took "$start")
sleep 5 # the panel's first paint after the port search
kill -0 "$RUN" 2> /dev/null || { tail -30 "$OUT/run.log"; die "the panel ended right after start"; }
cp "$R/tmp/transcript.txt" "$OUT/transcript.txt"
cp "$OUT/Xvfb_screen0" "$OUT/screenshot.xwd"
python3 "$ROOT/packaging/xwd-to-png.py" "$OUT/screenshot.xwd" "$OUT/screenshot.png" 2> /dev/null ||
  echo "(no python3 here: the screenshot stays $OUT/screenshot.xwd)"
kill -TERM -- "-$RUN" 2> /dev/null || true
wait "$RUN" 2> /dev/null || true
RUN=""
installed | comm -13 "$R/tmp/before.txt" - > "$OUT/packages.txt"
echo "packages pulled in by ./run.sh: $(wc -l < "$OUT/packages.txt") ($OUT/packages.txt)," \
  "the system $(((($(root_kib) - size_before) + 512) / 1024)) MB larger (packages, build/)"
echo "./run.sh to the panel's Identify: $run_time"
grep -m1 '^Installing' "$OUT/run.log" || true
grep -m3 ' Identify' "$OUT/transcript.txt" | sed 's/^/  transcript: /'
echo "  screenshot: $OUT/screenshot.png"

echo "== ./test.sh, log $OUT/test.log"
start=$(clock)
rc=0
nice -n "$NICE" chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 /bin/bash -c 'cd /root/qor && ./test.sh' > "$OUT/test.log" 2>&1 < /dev/null || rc=$?
echo "./test.sh: $(took "$start"), exit status $rc"
grep -E 'tests passed|tests failed|Failed|\*\*\*' "$OUT/test.log" | tail -20 || true
if ((rc)); then die "./test.sh failed"; fi
echo "== bare machine check passed"
