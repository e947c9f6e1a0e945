#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   ./test.sh [PRESET] [ctest options]   PRESET: default (build/) or sanitize (build-sanitize/,
#                                        ASan + UBSan + LeakSanitizer)
set -euo pipefail
cd "$(dirname "$0")"

# The same list ./run.sh installs from.
tools/install-missing.sh tools/packages.txt

PRESET=default
case "${1:-}" in
  default|sanitize) PRESET="$1"; shift ;;
esac
BUILD_DIR=build
[ "$PRESET" = default ] || BUILD_DIR="build-$PRESET"

JOBS="${JOBS:-$(nproc)}"
[ -f "$BUILD_DIR/build.ninja" ] || cmake --preset "$PRESET"
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# A frame sent without the session token stops the program that sent it, with the call site.
export QOR_TOKEN_RULE=abort
# The test preset carries the sanitizer options (halt on the first report, stack traces).
if (($#)); then
  ctest --preset "$PRESET" --output-on-failure -j "$JOBS" "$@"
else
  ctest --preset "$PRESET" --output-on-failure -j "$JOBS" -LE slow
  # The slow rows spend their time waiting out a silent unit's retries, not computing:
  # run them side by side.
  ctest --preset "$PRESET" --output-on-failure -j 8 -L slow
fi
