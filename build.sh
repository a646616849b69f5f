#!/usr/bin/env bash
# Builds Kelm Marquett and Kelm Marquett Stereo (Release) on Debian 12 and installs their VST3
# and LV2 bundles into ~/.vst3 and ~/.lv2. Installs missing build packages with apt-get first.
#   ./build.sh              packages, build, install
#   ./build.sh --deps-only  only the packages (used by test.sh)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    juce-modules-source cmake g++ pkg-config ninja-build ccache
    libgtest-dev libbenchmark-dev
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libsndfile1-dev libmpg123-dev libexpat1-dev
    xvfb xauth valgrind
    clang libclang-rt-14-dev
)

install_missing_packages() {
    local missing=()
    for pkg in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

install_missing_packages
if [ "${1:-}" = "--deps-only" ]; then
    exit 0
fi

generator=()
if command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release
fi
# Only the plug-ins and the standalone applications; test.sh builds the tests and benchmarks.
cmake --build build --parallel "$(nproc)" --target KelmMarquett_All KelmMarquettStereo_All

install_bundle() {
    local source=$1 target_dir=$2
    mkdir -p "$target_dir"
    rm -rf "$target_dir/$(basename "$source")"
    cp -r "$source" "$target_dir/"
    echo "Installed $target_dir/$(basename "$source")"
}

for product in "KelmMarquett:Kelm Marquett" "KelmMarquettStereo:Kelm Marquett Stereo"; do
    target=${product%%:*}
    name=${product#*:}
    artefacts="build/${target}_artefacts/Release"
    install_bundle "$artefacts/VST3/$name.vst3" "$HOME/.vst3"
    install_bundle "$artefacts/LV2/$name.lv2" "$HOME/.lv2"
done

echo
echo "Standalone applications:"
echo "  $PWD/build/KelmMarquett_artefacts/Release/Standalone/Kelm Marquett"
echo "  $PWD/build/KelmMarquettStereo_artefacts/Release/Standalone/Kelm Marquett Stereo"
