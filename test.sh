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
# The suite waits on the simulated wire and on time-outs far more than it computes (about
# a twelfth of a core per test), so it runs three tests per core; TEST_JOBS overrides.
TEST_JOBS="${TEST_JOBS:-$(( $(nproc) * 3 ))}"
[ -f "$BUILD_DIR/build.ninja" ] || cmake --preset "$PRESET"
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# A frame sent without the session token stops the program that sent it, with the call site.
export QOR_TOKEN_RULE=abort
# The test preset carries the sanitizer options (halt on the first report, stack traces).
if (($#)); then
  ctest --preset "$PRESET" --output-on-failure -j "$TEST_JOBS" "$@"
else
  # The slow rows spend their time waiting out a silent unit's retries, not computing:
  # they run side by side with the rest of the suite, and both must pass.
  ctest --preset "$PRESET" --output-on-failure -j 8 -L slow > "$BUILD_DIR/slow-rows.log" 2>&1 &
  slow=$!
  rc=0
  ctest --preset "$PRESET" --output-on-failure -j "$TEST_JOBS" -LE slow || rc=$?
  slow_rc=0
  wait "$slow" || slow_rc=$?
  echo
  echo "== the rows labelled slow (run beside the others)"
  cat "$BUILD_DIR/slow-rows.log"
  ((rc == 0 && slow_rc == 0)) || exit 1
fi
