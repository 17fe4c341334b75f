#!/bin/bash
# valgrind's memcheck watches the real desktop program of a plain build (valgrind cannot run the
# sanitized one) through a game the computer plays on both sides, driven in a real X window:
# option 3, the victory panel, (A), option 5. It must report no invalid read or write.
#
# It takes about five minutes of real time (the game is paced by its pauses) plus the plain build,
# made in BUILD_DIR/memcheck-build (BUILD_DIR itself is used when it is not sanitized).
# CORVANTH_MEMCHECK=0 skips it. Alone:
#   bash tests/scripts/test_memcheck.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) || { echo "FAIL: no build directory $1"; exit 1; }
source=$(cd "$2" && pwd) || { echo "FAIL: no source directory $2"; exit 1; }

if [ "${CORVANTH_MEMCHECK:-1}" = 0 ]; then
    echo "SKIPPED: CORVANTH_MEMCHECK=0"
    exit 77
fi
if ! command -v valgrind >/dev/null; then
    echo "FAIL: valgrind is missing (scripts/install-deps test installs it)"
    exit 1
fi

if grep -q '^CORVANTH_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    plain=$build/memcheck-build
    echo "building a plain corvanth in $plain"
    cmake -S "$source" -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DCORVANTH_SANITIZE=OFF >/dev/null || exit 1
    cmake --build "$plain" -j2 --target corvanth >/dev/null || exit 1
else
    plain=$build
fi
MEMCHECK_PROGRAM_DIR=$plain exec /usr/bin/python3 "$source/tests/scripts/e2e.py" memcheck \
    "$build" "$source" desktop
