#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded number of inputs from its seeds, in a fresh corpus.
# A crash, leak, timeout, out-of-memory or sanitizer report fails the run: the reproducer's path
# and its bytes (base64) are printed.
#   run-fuzzer.sh <fuzzer> <work folder> <runs> [libFuzzer options...] -- <seed folders...>
set -uo pipefail

fuzzer=$1 work=$2 runs=$3
shift 3
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
shift
seeds=("$@")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts" || exit 1

# UBSan stops at its first report, as ASan does; libFuzzer then keeps the input.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

"$fuzzer" -runs="$runs" -timeout=5 -rss_limit_mb=2048 -seed=1 -print_final_stats=1 \
          -artifact_prefix="$work/artifacts/" "${options[@]}" "$work/corpus" "${seeds[@]}"
status=$?

found=0
for artifact in "$work"/artifacts/*; do
    [ -f "$artifact" ] || continue
    found=1
    size=$(stat -c %s "$artifact")
    echo
    echo "Reproducer: $artifact ($size bytes); rerun with: $fuzzer $artifact"
    if [ "$size" -le 4096 ]; then
        echo "Input (base64):"
        base64 "$artifact"
    else
        echo "Its first 4096 bytes (base64):"
        head -c 4096 "$artifact" | base64
    fi
done

if [ $status -ne 0 ] || [ $found -ne 0 ]; then
    echo "$(basename "$fuzzer"): failed (exit status $status)"
    exit 1
fi
echo "$(basename "$fuzzer"): $runs inputs, no fault"
