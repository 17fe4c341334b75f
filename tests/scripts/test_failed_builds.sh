#!/bin/bash
# The scripts that hand on a build's result stop when the build fails or prints no result, with a
# message naming the step, and serve, run or package nothing: scripts/play --web,
# scripts/bench-web and scripts/release, run from a copy of scripts/ whose cross build or cross
# stack is a stand-in that prints a directory that is there (a stale build's) and then fails.
#   test_failed_builds.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -R "$2/scripts" "$scratch/scripts"
mkdir "$scratch/stale"
echo stale >"$scratch/stale/index.html"
# FAILING names the step that fails ("build" or "build-stack"), or the one that succeeds and
# prints nothing ("build-silent", "build-stack-silent").
for step in build build-stack; do
    cat >"$scratch/scripts/cross/$step" <<EOF
#!/bin/sh
case "\$FAILING" in
$step) echo "$scratch/stale"; echo "$step: the compiler failed" >&2; exit 1 ;;
$step-silent) exit 0 ;;
esac
echo "$scratch/stale"
EOF
done
printf '#!/bin/sh\nexit 0\n' >"$scratch/scripts/install-deps"

# failing step | command | the message's step
cases=(
    "build|play --web 0|sh scripts/cross/build web"
    "build-silent|play --web 0|sh scripts/cross/build web"
    "build|bench-web|sh scripts/cross/build web"
    "build|release windows|sh scripts/cross/build windows"
    "build|release handheld|sh scripts/cross/build arm"
    "build|release web|sh scripts/cross/build web"
    "build-stack|release windows|bash scripts/cross/build-stack windows"
    "build-stack|release handheld|bash scripts/cross/build-stack arm"
    "build-stack|release web|bash scripts/cross/build-stack web"
    "build-stack-silent|release web|bash scripts/cross/build-stack web"
)
failed=0
for case in "${cases[@]}"; do
    IFS='|' read -r failing command step <<<"$case"
    read -ra words <<<"$command"
    script=${words[0]}
    # A script that goes on would serve the stale page until the time-out, or package it.
    FAILING=$failing timeout 60 sh "$scratch/scripts/$script" "${words[@]:1}" \
        >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    problem=""
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
        problem="exit status $status"
    elif ! grep -qF "scripts/$script: '$step' " "$scratch/err"; then
        problem="no message naming '$step'"
    elif [ -e "$scratch/dist" ]; then
        problem="dist/ was written"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $command with $failing failing: $problem; its output:"
        cat "$scratch/out" "$scratch/err"
        failed=$((failed + 1))
    else
        echo "ok: $command with $failing failing: $(tail -n 1 "$scratch/err")"
    fi
    rm -rf "$scratch/dist"
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
