#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time from its kept corpus and seeds, with a new random
# seed each run (KELM_FUZZ_SEED=N replays one). New inputs go to a scratch corpus in the work
# folder; the input folders are only read. What the target's own code writes to stderr (decoder
# messages) is discarded; libFuzzer's and the sanitizers' reports are kept. A crash, leak,
# timeout, out-of-memory or sanitizer report fails the run: the reproducer's path and its bytes
# (base64) are printed, with the command that reruns it. Either way the last lines say the seed,
# how many inputs ran and the command that replays the whole run.
#   run-fuzzer.sh <fuzzer> <work folder> <seconds> [libFuzzer options...] -- <input folders...>
set -uo pipefail

fuzzer=$1 work=$2 seconds=$3
shift 3
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
shift
inputs=()
for folder in "$@"; do
    # A kept corpus not yet grown for a target is simply absent.
    [ -d "$folder" ] && inputs+=("$folder")
done

seed=${KELM_FUZZ_SEED:-}
if [ -z "$seed" ]; then
    # libFuzzer takes 0 as "pick one" and would not say which: a nonzero 31-bit value.
    seed=$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483646 + 1 ))
fi

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" || exit 1

# UBSan stops at its first report, as ASan does; libFuzzer then keeps the input.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

# -close_fd_mask=2: the target's stderr is discarded, while libFuzzer and the sanitizers write
# their reports to a copy of it.
command=("$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -seed="$seed" -print_final_stats=1
         -close_fd_mask=2 -artifact_prefix="$work/artifacts/" "${options[@]}" "$work/corpus" "${inputs[@]}")
# ctest names its test and build folder (KELM_FUZZ_TEST, KELM_FUZZ_BUILD): the replay is the same
# ctest run with this seed, from a fresh scratch corpus. Run by hand, it is the command itself.
if [ -n "${KELM_FUZZ_TEST:-}" ] && [ -n "${KELM_FUZZ_BUILD:-}" ]; then
    replay="  KELM_FUZZ_SEED=$seed ctest --test-dir $(printf '%q' "$KELM_FUZZ_BUILD") -R '^$KELM_FUZZ_TEST\$' --output-on-failure"
else
    replay="  UBSAN_OPTIONS=$UBSAN_OPTIONS ASAN_OPTIONS=$ASAN_OPTIONS$(printf ' %q' "${command[@]}")"
fi
echo "$(basename "$fuzzer"): seed $seed, $seconds s"
"${command[@]}" > "$work/log" 2>&1
status=$?
# A passing run shows its final figures; a failing one its whole log, the report at the end.
if [ $status -ne 0 ]; then
    cat "$work/log"
else
    tail -n 12 "$work/log"
fi

found=0
for artifact in "$work"/artifacts/*; do
    [ -f "$artifact" ] || continue
    found=1
    size=$(stat -c %s "$artifact")
    echo
    echo "Reproducer: $artifact ($size bytes); rerun with:"
    echo "  UBSAN_OPTIONS=$UBSAN_OPTIONS ASAN_OPTIONS=$ASAN_OPTIONS$(printf ' %q' "$fuzzer" "${options[@]}" "$artifact")"
    if [ "$size" -le 4096 ]; then
        echo "Input (base64):"
        base64 "$artifact"
    else
        echo "Its first 4096 bytes (base64):"
        head -c 4096 "$artifact" | base64
    fi
done

executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
# The last line is also left in the work folder, for test.sh's summary.
if [ $status -ne 0 ] || [ $found -ne 0 ]; then
    printf '%s\n%s\n' "$(basename "$fuzzer"): failed after ${executed:-?} inputs (seed $seed, exit status $status); replay this run with:" "$replay" | tee "$work/summary"
    exit 1
fi
printf '%s\n%s\n' "$(basename "$fuzzer"): ${executed:-?} inputs in $seconds s (seed $seed), no fault; replay this run with:" "$replay" | tee "$work/summary"
