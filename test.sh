#!/usr/bin/env bash
# Installs what the tests need, builds Release and runs the whole test suite (engine, audio-file
# reader, processor, editor, scene and host tests), then the engine, audio-file reader and state
# reader tests again under AddressSanitizer and UBSan, time-bounded fuzz runs of the state XML
# reader, the plug-in's state restore and the audio-file reader (clang's libFuzzer, from the kept
# corpus with a new seed each run; tests/fuzz/README.md), and the impulse-response race test under
# ThreadSanitizer.
set -uo pipefail
cd "$(dirname "$0")"

./build.sh --deps-only || exit 1

jobs=$(nproc)
# Configures a build folder; a folder configured before keeps the generator it was made with.
configure() {
    local dir=$1
    shift
    local generator=()
    if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S . -B "$dir" "${generator[@]}" "$@"
}

# Runs ctest on a build folder under a virtual display when there is no display.
run_ctest() {
    local dir=$1 log=$2
    shift 2
    local wrap=()
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        wrap=(xvfb-run -a)
    fi
    "${wrap[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}

# "N passed N failed" of a ctest log, 0 0 when it ran no test.
counts() {
    local line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
    if [ -z "$line" ]; then
        echo "0 0"
        return
    fi
    local failed total
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    total=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    echo "$((total - failed)) $failed"
}

status=0
logs=$(mktemp -d)

echo "== Release build and tests"
configure build -DCMAKE_BUILD_TYPE=Release || exit 1
cmake --build build --parallel "$jobs" || exit 1
run_ctest build "$logs/release.log" || status=1

# The sanitizer builds keep line tables only (-g1): every report's stack still names its lines,
# and they build much quicker than with full debug information.
echo "== Engine, audio-file reader and state reader tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
      -DKELM_ENGINE_ONLY=ON -DKELM_SANITIZE=ON -DKELM_BUILD_BENCH=OFF || exit 1
cmake --build build-sanitize --parallel "$jobs" || exit 1
run_ctest build-sanitize "$logs/sanitize.log" || status=1

echo "== Fuzz runs of the state XML reader, the state restore and the audio-file reader (libFuzzer, AddressSanitizer, UBSan)"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKELM_ENGINE_ONLY=ON -DKELM_BUILD_BENCH=OFF -DKELM_FUZZ=ON || exit 1
cmake --build build-fuzz --target kelm_fuzz_state kelm_fuzz_restore kelm_fuzz_restore_seeds kelm_fuzz_audiofile \
      kelm_fuzz_audiofile_seeds --parallel "$jobs" || exit 1
rm -f build-fuzz/tests/fuzz/work/*/summary
run_ctest build-fuzz "$logs/fuzz.log" -L fuzz || status=1
cat build-fuzz/tests/fuzz/work/*/summary 2>/dev/null

echo "== Impulse-response race test under ThreadSanitizer"
# (At -O1: the race test runs for a second, while the framework takes most of the build.)
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
      -DKELM_TSAN=ON -DKELM_BUILD_BENCH=OFF || exit 1
cmake --build build-tsan --target kelm_race_tests --parallel "$jobs" || exit 1
run_ctest build-tsan "$logs/tsan.log" -L race || status=1

read -r rel_passed rel_failed < <(counts "$logs/release.log")
read -r san_passed san_failed < <(counts "$logs/sanitize.log")
read -r fuzz_passed fuzz_failed < <(counts "$logs/fuzz.log")
read -r tsan_passed tsan_failed < <(counts "$logs/tsan.log")
echo
echo "Release:   $(grep -E 'tests passed, ' "$logs/release.log" | tail -1)"
echo "Sanitized: $(grep -E 'tests passed, |No tests were found' "$logs/sanitize.log" | tail -1)"
echo "Fuzz:      $(grep -E 'tests passed, |No tests were found' "$logs/fuzz.log" | tail -1)"
echo "TSan:      $(grep -E 'tests passed, |No tests were found' "$logs/tsan.log" | tail -1)"
echo "tests: $((rel_passed + san_passed + fuzz_passed + tsan_passed)) passed, $((rel_failed + san_failed + fuzz_failed + tsan_failed)) failed"
rm -rf "$logs"
exit $status
