#!/usr/bin/env bash
# Grows a fuzz target's kept corpus (tests/fuzz/corpus/<target>) with a longer run on several
# workers from that corpus and the seeds, then minimises it with libFuzzer's merge: only inputs
# that reach code the seeds and the other kept inputs do not are kept (inputs past 4 KiB only
# for code, not for hit counts). Faults found on the way are left in the scratch folder, whose
# path is printed. A developer step; CI only reads the corpus. Needs the fuzz build (test.sh).
#   grow-corpus.sh <fuzz build folder> state|restore|audiofile <seconds> [workers]
set -euo pipefail

build=$(realpath "$1") target=$2 seconds=$3 workers=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$build/tests/fuzz/kelm_fuzz_$target
corpus=$here/corpus/$target
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelm-grow-$target-XXXXXX")

case $target in
    state) options=(-max_len=65536 -dict="$here/state.dict"); seeds=$here/seeds/state ;;
    restore)
        options=(-max_len=262144 -dict="$here/state.dict")
        seeds=$scratch/seeds
        "$build/tests/fuzz/kelm_fuzz_restore_seeds" "$seeds"
        cp "$here/seeds/state"/* "$seeds/" ;;
    audiofile)
        options=(-max_len=24576 -dict="$here/audiofile.dict")
        seeds=$scratch/seeds
        "$build/tests/fuzz/kelm_fuzz_audiofile_seeds" "$seeds" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
esac

mkdir -p "$corpus" "$scratch/grown" "$scratch/merged" "$scratch/artifacts"
cp "$corpus"/. "$scratch/grown/" -r
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "Growing $target for $seconds s on $workers workers in $scratch"
(cd "$scratch" && "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -artifact_prefix="$scratch/artifacts/" "${options[@]}" "$scratch/grown" "$seeds") || true

# The seeds go first, so that inputs adding nothing to them are dropped, and are taken out after.
for seed in "$seeds"/*; do
    cp "$seed" "$scratch/merged/seed-$(basename "$seed")"
done
# Inputs past 4 KiB are kept only for code the smaller ones do not reach: kept for hit counts
# alone, they made most of the corpus's bytes.
mkdir -p "$scratch/small" "$scratch/large"
find "$scratch/grown" -type f -size -4097c -exec cp -t "$scratch/small" {} +
find "$scratch/grown" -type f -size +4096c -exec cp -t "$scratch/large" {} +
"$fuzzer" -merge=1 -timeout=5 -rss_limit_mb=2048 "${options[@]}" "$scratch/merged" "$scratch/small" 2>"$scratch/merge.log" \
    && "$fuzzer" -merge=1 -use_counters=0 -timeout=5 -rss_limit_mb=2048 "${options[@]}" "$scratch/merged" "$scratch/large" \
        2>>"$scratch/merge.log" \
    || { tail -20 "$scratch/merge.log"; exit 1; }
rm -f "$scratch/merged"/seed-*

rm -rf "$corpus"
mkdir -p "$corpus"
cp "$scratch/merged"/. "$corpus/" -r
echo "Kept corpus $corpus: $(find "$corpus" -type f | wc -l) inputs, $(du -sh "$corpus" | cut -f1)"
if [ -n "$(ls -A "$scratch/artifacts")" ]; then
    echo "Faults found while growing: $scratch/artifacts" >&2
    exit 1
fi
