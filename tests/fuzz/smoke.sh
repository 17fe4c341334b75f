#!/bin/sh
# A fuzz target's smoke test: every input of its corpus, then a fixed number of runs mutated from
# them with its dictionary, under the campaign's limits. What the runs find goes to a fresh
# folder that is removed after; a crash fails the test with libFuzzer's report.
#   smoke.sh TARGET FUZZ_DIR NAME RUNS
set -eu
target=$1
fuzz_dir=$2
name=$3
runs=$4
. "$fuzz_dir/limits.sh"
found=$(mktemp -d "${TMPDIR:-/tmp}/corvanth-fuzz-smoke-XXXXXX")
trap 'rm -rf "$found"' EXIT
# shellcheck disable=SC2086
"$target" -runs="$runs" -seed=1 -dict="$fuzz_dir/$name.dict" -artifact_prefix="$found/" \
    $(fuzz_limits "$name") "$found" "$fuzz_dir/corpus/$name"
