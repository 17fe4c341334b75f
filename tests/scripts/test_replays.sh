#!/bin/bash
# Replays from fixed seeds give exactly the committed text (tests/replays/): the battlefield of a
# seed and whole computer-against-computer games. A difference means that the order of random
# draws, a rule or the computer player changed; if that was meant, tools/regen-replays rewrites
# the catalogue.
#   test_replays.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) || { echo "FAIL: no build directory $1"; exit 1; }
source=$(cd "$2" && pwd) || { echo "FAIL: no source directory $2"; exit 1; }
. "$source/tests/scripts/common.sh"

replay=$build/tools/replay/corvanth-replay
# A tool built for another processor runs through CORVANTH_EMULATOR (e.g. "qemu-arm -cpu arm926").
read -r -a emulator <<<"${CORVANTH_EMULATOR:-}"
data=$(data_dir "$source")
if [ ! -x "$replay" ]; then
    echo "FAIL: $replay is missing (the build makes it when BUILD_TESTING is on)"
    exit 1
fi
data_complete "$data" "$source"
case $? in
0) ;;
1)
    echo "SKIPPED: Data/ is not complete yet"
    exit 77
    ;;
*)
    echo "FAIL: the game's catalogue of Data/ could not be read"
    exit 1
    ;;
esac

# The tool must not need the caller's directory: it runs from an empty one, and leaves nothing
# behind there or in its temporary directory.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/cwd" "$scratch/tmp"
cd "$scratch/cwd" || exit 1

passed=0
failed=0
# Recording every game changes nothing: the catalogue again with the games recorded.
for record in "" --record; do
while read -r kind seed; do
    case "$kind" in '' | '#'*) continue ;; esac
    expected=$source/tests/replays/$kind-$seed.txt
    if [ ! -f "$expected" ]; then
        echo "FAIL: $kind $seed has no expected output ($expected); run tools/regen-replays"
        failed=$((failed + 1))
        continue
    fi
    if ! TMPDIR=$scratch/tmp "${emulator[@]}" "$replay" $record --data "$data" "$kind" "$seed" \
        >"$scratch/actual" 2>"$scratch/errors"; then
        echo "FAIL: $kind $seed $record: the replay tool failed"
        cat "$scratch/errors"
        failed=$((failed + 1))
    elif ! diff -u "$expected" "$scratch/actual" >"$scratch/diff"; then
        echo "FAIL: $kind $seed $record differs from the catalogue (tools/regen-replays if meant):"
        head -60 "$scratch/diff"
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done <"$source/tests/replays/catalogue"
done

# The same seed twice gives the same game, also from another directory and with Data/ given by
# a relative path.
cd "$scratch/tmp" || exit 1
ln -s "$data" data-link
if ! TMPDIR=$scratch/tmp "${emulator[@]}" "$replay" --data data-link game 3 |
    cmp -s - "$source/tests/replays/game-3.txt"; then
    echo "FAIL: game 3 run again from another directory differs"
    failed=$((failed + 1))
else
    passed=$((passed + 1))
fi
rm data-link

leftovers=$(find "$scratch/cwd" "$scratch/tmp" -mindepth 1 | head -5)
if [ -n "$leftovers" ]; then
    echo "FAIL: the replay tool left files behind: $leftovers"
    failed=$((failed + 1))
fi

echo "replays: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
