#!/usr/bin/env bash
# Line and branch coverage of the audio-file and state readers and of the state restore reached by
# the kept corpus and the seeds: each target replays them once (-runs=0) in a build made for source
# coverage, and llvm-cov reports on processor/audiofile, processor/statexml and
# processor/StateBlob.cpp. A developer step, not run by CI.
#   cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
#         -DCMAKE_CXX_COMPILER=clang++ -DKELM_ENGINE_ONLY=ON -DKELM_BUILD_BENCH=OFF \
#         -DKELM_FUZZ=ON -DKELM_FUZZ_COVERAGE=ON
#   cmake --build build-cov --target kelm_fuzz_state kelm_fuzz_restore kelm_fuzz_restore_seeds kelm_fuzz_audiofile \
#         kelm_fuzz_audiofile_seeds
#   tests/fuzz/coverage.sh build-cov [report folder]
# The report folder (default: build-cov/coverage) gets the profiles and an HTML report that marks
# the lines and branches not reached.
set -euo pipefail

build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(realpath -m "${2:-$build/coverage}")
fuzz=$build/tests/fuzz
profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
cov=$(command -v llvm-cov || command -v llvm-cov-14)

rm -rf "$out"
mkdir -p "$out/audiofile-seeds" "$out/restore-seeds"
"$fuzz/kelm_fuzz_audiofile_seeds" "$out/audiofile-seeds"
# (Built for coverage too: its profile is put aside.)
LLVM_PROFILE_FILE="$out/restore-seeds.profraw" "$fuzz/kelm_fuzz_restore_seeds" "$out/restore-seeds"

replay() {
    local target=$1
    shift
    local inputs=()
    for folder in "$@"; do
        [ -d "$folder" ] && inputs+=("$folder")
    done
    LLVM_PROFILE_FILE="$out/$target.profraw" "$fuzz/kelm_fuzz_$target" -runs=0 "${inputs[@]}" >"$out/$target.log" 2>&1
    "$profdata" merge -sparse "$out/$target.profraw" -o "$out/$target.profdata"
}

replay state "$here/corpus/state" "$here/seeds/state"
replay restore "$here/corpus/restore" "$out/restore-seeds" "$here/seeds/state"
replay audiofile "$here/corpus/audiofile" "$out/audiofile-seeds"

report() {
    local target=$1 sources=$2
    echo "== $target: $sources"
    local only=(-instr-profile="$out/$target.profdata" -ignore-filename-regex="(^/usr/|(^|/)tests/)" "$root/$sources")
    "$cov" report "$fuzz/kelm_fuzz_$target" "${only[@]}" | sed "s|$root/||"
    "$cov" show "$fuzz/kelm_fuzz_$target" "${only[@]}" -format=html -show-branches=count -output-dir="$out/$target-html"
}

report state processor/statexml
report restore processor/StateBlob.cpp
report audiofile processor/audiofile
echo "HTML reports: $out/state-html/index.html, $out/restore-html/index.html, $out/audiofile-html/index.html"
