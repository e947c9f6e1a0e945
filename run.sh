#!/usr/bin/env bash
# ./run.sh      starts Qorremote against a simulated unit with the default skin
# ./run.sh tlq  starts Tlq against a simulated unit
# On a bare Debian 12 it first installs the packages it needs (the list ./test.sh uses),
# configures build/ and builds only the program started, the simulator and the skin.
#   QOR_PORT=N           the simulated unit's port (default 3)
#   QOR_SIM_OPTIONS=...  more qorsim options, e.g. "--pace --transcript /tmp/transcript.txt"
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$PWD"

case "${1:-remote}" in
  tlq) PROGRAM=Tlq ;;
  *)   PROGRAM=Qorremote ;;
esac

tools/install-missing.sh tools/packages.txt
# Both no-ops when everything is up to date.
[ -f build/build.ninja ] || cmake --preset default
cmake --build build -j "${JOBS:-$(nproc)}" --target qorsim "$PROGRAM" default_skin

OWN_PORT_DIR=""
[ -n "${QOR_PORT_DIR:-}" ] || OWN_PORT_DIR=$(mktemp -d /tmp/qor-ports.XXXXXX)
export QOR_PORT_DIR="${QOR_PORT_DIR:-$OWN_PORT_DIR}"
PORT="${QOR_PORT:-3}"
# shellcheck disable=SC2086  # the options are meant to split into words
"$ROOT/build/bin/qorsim" --port "$PORT" ${QOR_SIM_OPTIONS:-} &
SIM=$!
# The simulator removes its link when it ends; the folder made here goes too.
trap '{ kill $SIM && wait $SIM; } 2>/dev/null || true; [ -z "$OWN_PORT_DIR" ] || rmdir "$OWN_PORT_DIR" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$QOR_PORT_DIR/COM$PORT" ] && break; sleep 0.1; done

# Both programs read their manual (and the panel its skin) from the working directory.
cd "$ROOT/build/skin"
"$ROOT/build/bin/$PROGRAM" -com "$PORT"
