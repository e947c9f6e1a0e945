#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset "fuzz") and runs each one for a bounded
# time, starting from a copy of its stored corpus so the checkout stays untouched.
# Fails on any crash, sanitizer report, leak, time-out or memory blow-up and prints
# the input that reproduces it.
#
#   fuzz/run-bounded.sh [TARGET...]        default: every target under fuzz/corpus
#   FUZZ_SECONDS=60   run time per target
#   FUZZ_WORK=DIR     scratch folder (default build-fuzz/bounded-run), emptied first
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET="${FUZZ_SECONDS:-60}"
JOBS="${JOBS:-$(nproc)}"
WORK="${FUZZ_WORK:-build-fuzz/bounded-run}"

# clang with its fuzzer and sanitizer runtimes, plus what the project itself needs.
tools/install-missing.sh tools/packages.txt clang libclang-rt-14-dev

if (($#)); then
  targets=("$@")
else
  targets=()
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

[ -f build-fuzz/build.ninja ] || cmake --preset fuzz
cmake --build build-fuzz -j "$JOBS" --target "${targets[@]/#/fuzz_}"

rm -rf "$WORK"
mkdir -p "$WORK"
WORK="$(cd "$WORK" && pwd)"

# Undefined behaviour is reported, not fatal, unless the runtime is told to stop.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Each target runs on one core: run as many side by side as there are jobs, then
# report them in order.
run_target() {
  local t="$1" corpus="fuzz/corpus/$1" rc=0
  mkdir -p "$WORK/$t/corpus" "$WORK/$t/artifacts"
  cp -R "$corpus/." "$WORK/$t/corpus/"
  build-fuzz/bin/fuzz_"$t" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$WORK/$t/artifacts/" \
    "$WORK/$t/corpus" > "$WORK/$t/log.txt" 2>&1 || rc=$?
  echo "$rc" > "$WORK/$t/rc"
}

failed=()
running=0
for t in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$t" ]; then
    echo "no stored corpus for $t (fuzz/corpus/$t)" >&2
    failed+=("$t")
    continue
  fi
  echo "=== fuzz_$t: ${SECONDS_PER_TARGET} s from $(ls "fuzz/corpus/$t" | wc -l) stored inputs"
  run_target "$t" &
  running=$((running + 1))
  if ((running >= JOBS)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

for t in "${targets[@]}"; do
  [ -f "$WORK/$t/rc" ] || continue
  rc="$(cat "$WORK/$t/rc")"
  echo "=== fuzz_$t"
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$WORK/$t/log.txt" || true
  shopt -s nullglob
  found=("$WORK/$t/artifacts/"*)
  shopt -u nullglob
  if ((rc != 0)) || ((${#found[@]})); then
    echo "!!! fuzz_$t FAILED (exit $rc); last lines of $WORK/$t/log.txt:"
    tail -n 60 "$WORK/$t/log.txt"
    for f in "${found[@]}"; do
      echo "!!! reproducer: $f"
      echo "    replay: build-fuzz/bin/fuzz_$t $f"
    done
    failed+=("$t")
  else
    echo "--- fuzz_$t ok (new inputs stay in $WORK/$t/corpus)"
  fi
done

if ((${#failed[@]})); then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "All fuzz targets ran ${SECONDS_PER_TARGET} s each without a finding."
