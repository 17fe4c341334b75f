#!/bin/sh
# The saving figures on ARM: the handheld flavour's benchmark built for ARM Linux (armel, as the
# handheld package) against the stack of scripts/cross/build-stack arm, and run under
# qemu-arm -cpu arm926, the stand-in for the handheld: a save written, and a save continued at
# several positions of the generator, up to the most a save may hold.
# Nothing here fails on speed; the figures are for reading.
#   sh bench/saves-arm.sh [RUNS]      (default 11 runs per figure)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}

sh scripts/install-deps arm
prefix=$(bash scripts/cross/build-stack arm)
CCACHE_BASEDIR="$PWD" cmake -S . -B build/bench-arm \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-arm.cmake" -DCORVANTH_STACK_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANTH_BENCHMARKS=ON -DCORVANTH_SANITIZE=OFF \
    -DBUILD_TESTING=OFF >/dev/null
CCACHE_BASEDIR="$PWD" cmake --build build/bench-arm -j2 --target corvanth-bench-handheld >/dev/null

echo "Corvanth saving figures under qemu-arm, $(date -u '+%Y-%m-%d %H:%M UTC'), commit" \
    "$(git rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "emulator: $(qemu-arm --version | head -n 1), -cpu arm926"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Release build (-O3 -DNDEBUG), static, armel; medians over $runs runs unless said otherwise."
qemu-arm -cpu arm926 build/bench-arm/bench/corvanth-bench-handheld --only saves --runs "$runs"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
