#!/usr/bin/env bash
# ./run.sh      starts Qorremote against a simulated unit with the default skin
# ./run.sh tlq  starts Tlq against a simulated unit
set -euo pipefail
cd "$(dirname "$0")"
ROOT="$PWD"

# A no-op when everything is up to date.
[ -f build/build.ninja ] || cmake --preset default
cmake --build build -j "$(nproc)" --target qorsim Qorremote Tlq default_skin

export QOR_PORT_DIR="${QOR_PORT_DIR:-$(mktemp -d /tmp/qor-ports.XXXXXX)}"
PORT="${QOR_PORT:-3}"
"$ROOT/build/bin/qorsim" --port "$PORT" &
SIM=$!
trap 'kill $SIM 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$QOR_PORT_DIR/COM$PORT" ] && break; sleep 0.1; done

# Both programs read their manual (and the panel its skin) from the working directory.
cd "$ROOT/build/skin"
case "${1:-remote}" in
  tlq) "$ROOT/build/bin/Tlq" -com "$PORT" ;;
  *)   "$ROOT/build/bin/Qorremote" -com "$PORT" ;;
esac
