#!/bin/bash
# The installed launcher hands the program its command line with every recording made absolute
# (the program runs from the player's state directory) and nothing else rewritten, whatever files
# lie in the folder it is started from. The program here prints what it was handed.
#   test_launcher.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source=$(cd "$2" && pwd) || { echo "FAIL: no source directory $2"; exit 1; }
work=$(mktemp -d) || { echo "FAIL: no temporary directory"; exit 1; }
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/libexec" "$work/data" "$work/state" "$work/here/sub"
sed -e 's|@PROGRAM_FROM_LAUNCHER@|../libexec/program|' -e 's|@DATA_FROM_LAUNCHER@|../data|' \
    "$source/scripts/install/corvanth.in" >"$work/bin/corvanth" || exit 1
printf '#!/bin/sh\nfor a do printf "%%s|" "$a"; done\n' >"$work/libexec/program"
chmod +x "$work/bin/corvanth" "$work/libexec/program"
# Files named as the options and their values are, beside real recordings.
here="$work/here"
for name in 2 3 game.rec -dash.rec --fullscreen "sub/dir game.rec"; do
    : >"$here/$name"
done

# Each case: the arguments, and what the program is handed, the words ended by "|"; @ stands for
# the folder the launcher is started from.
cases=(
    '--scale|2|' '--scale|2|'
    '--scale=2|' '--scale=2|'
    '--scale|2|3|' '--scale|2|@/3|'
    '--watch|-dash.rec|' '--watch|@/-dash.rec|'
    '--watch|game.rec|' '--watch|@/game.rec|'
    'game.rec|' '@/game.rec|'
    'missing.rec|' '@/missing.rec|'
    './game.rec|' '@/./game.rec|'
    '/elsewhere/a.rec|' '/elsewhere/a.rec|'
    '--watch|/elsewhere/a.rec|' '--watch|/elsewhere/a.rec|'
    '--fullscreen|--scale|3|sub/dir game.rec|' '--fullscreen|--scale|3|@/sub/dir game.rec|'
    '--fullscreen|' '--fullscreen|'
    '--scale|' '--scale|'
    '--watch|' '--watch|'
    '--help|' '--help|'
    '--version|--scale|2|' '--version|--scale|2|'
    '|' '|'
)

failures=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    IFS='|' read -r -a arguments <<<"${cases[i]%|}"
    [ "${cases[i]}" = '|' ] && arguments=('')
    expected=${cases[i + 1]//@/$here}
    handed=$(cd "$here" && XDG_STATE_HOME="$work/state" "$work/bin/corvanth" "${arguments[@]}")
    if [ "$handed" != "$expected" ]; then
        echo "FAIL: corvanth ${cases[i]} handed the program '$handed', not '$expected'"
        failures=$((failures + 1))
    fi
done
cases_run=$((${#cases[@]} / 2))
echo "$((cases_run - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
