#!/bin/bash
# The layers point one way. The game's folders, from the bottom up:
#
#   platform    SDL and the C library: drawing, text, input and time, the mixer, the log
#   resources   the catalogue of Data/ and what it loads, sound effects and the volume
#   battle      the battlefield: model, rules, selection, castles, generation, view, music
#   ai screens  the computer player; the title page, credits, banners and panels (side by side)
#   flow        the turn loop and the title menu: what calls the computer player and the screens
#   app         main, the options, start-up and shut-down, the life of the program
#   headless    the game without a window or a clock, for tests, tools and benchmarks
#
# A file includes only headers of its own folder and of folders below it: never one above, and
# never one beside it on the same level. SDL's headers are included by platform/ alone, but for
# the few headers whose interface is made of SDL's types and main, which SDL renames on Windows.
# The check is first tried on a small tree with known faults, so that it is seen to find them.
#   test_layers.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source=$(cd "$2" && pwd)

levels='platform=0 resources=1 battle=2 ai=3 screens=3 flow=4 app=5 headless=6'
sdl_allowed='resources/catalogue.h resources/sound.h battle/model.h battle/music.h app/main.cpp headless/script.h'

# violations ROOT: every include under ROOT that breaks the layering, as file:line:text.
violations() {
    (
        cd "$1" || exit 1
        for folder_level in $levels; do
            folder=${folder_level%=*}
            [ -d "$folder" ] || continue
            grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$folder"
        done | awk -v levels="$levels" -v allowed="$sdl_allowed" '
            BEGIN {
                n = split(levels, pairs, " ")
                for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); level[kv[1]] = kv[2] }
                n = split(allowed, names, " ")
                for (i = 1; i <= n; i++) { sdl_ok[names[i]] = 1 }
            }
            {
                split($0, parts, ":")
                file = parts[1]
                text = substr($0, length(parts[1]) + length(parts[2]) + 3)
                split(file, path, "/")
                from = path[1]
                if (match(text, /[<"](\.\.\/)*[A-Za-z0-9_]+\//)) {
                    to = substr(text, RSTART + 1, RLENGTH - 2)
                    sub(/^(\.\.\/)*/, "", to)
                    if ((to in level) && to != from && level[to] >= level[from]) { print; next }
                }
                if (text ~ /<SDL/ && from != "platform" && !(file in sdl_ok)) { print }
            }'
    ) | sort
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fixture=$scratch/tree
mkdir -p "$fixture"/{platform,resources,battle,ai,screens,flow,app}
cat >"$fixture/platform/draw.cpp" <<'EOT'
#include "platform/draw.h"
#include <SDL.h>
// #include "app/startup.h" in a comment is no include
EOT
cat >"$fixture/platform/log.h" <<'EOT'
#pragma once
#include "resources/catalogue.h"
EOT
cat >"$fixture/platform/input.cpp" <<'EOT'
#  include <battle/model.h>
#include "../screens/panel.h"
EOT
cat >"$fixture/resources/sound.h" <<'EOT'
#include <SDL_mixer.h>
#include "platform/audio.h"
EOT
cat >"$fixture/battle/rules.cpp" <<'EOT'
#include "battle/model.h"
#include "resources/sound.h"
#include "flow/turn.h"
#include <SDL_mixer.h>
EOT
cat >"$fixture/ai/computer.cpp" <<'EOT'
#include "battle/rules.h"
#include "screens/banner.h"
EOT
cat >"$fixture/screens/stats.cpp" <<'EOT'
#include "ai/computer.h"
#include "battle/view.h"
EOT
cat >"$fixture/flow/turn.cpp" <<'EOT'
#include "ai/computer.h"
#include "screens/banner.h"
#include "app/program.h"
EOT
cat >"$fixture/app/main.cpp" <<'EOT'
#include <SDL.h>
#include "app/program.h"
#include "flow/menu.h"
EOT
cat >"$fixture/app/program.cpp" <<'EOT'
#include <SDL_mixer.h>
EOT
expected='ai/computer.cpp:2:#include "screens/banner.h"
app/program.cpp:1:#include <SDL_mixer.h>
battle/rules.cpp:3:#include "flow/turn.h"
battle/rules.cpp:4:#include <SDL_mixer.h>
flow/turn.cpp:3:#include "app/program.h"
platform/input.cpp:1:#  include <battle/model.h>
platform/input.cpp:2:#include "../screens/panel.h"
platform/log.h:2:#include "resources/catalogue.h"
screens/stats.cpp:1:#include "ai/computer.h"'
found=$(violations "$fixture")
if [ "$found" != "$expected" ]; then
    echo "FAIL: the check does not find exactly the faults of the fixture tree:"
    diff <(echo "$expected") <(echo "$found")
    failed=1
fi

found=$(violations "$source")
if [ -n "$found" ]; then
    echo "FAIL: includes against the layering:"
    echo "$found"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "layers: every include points downwards"
exit "$failed"
