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
#
# The modules read as levels too, inside a folder as across folders. A module is a header with its
# source (name.h and name.cpp); it depends on another when either file includes the other's
# header. No module depends on itself through others: a circle is printed for each knot of
# modules that do.
#
# Each check is first tried on a small tree with known faults, so that it is seen to find them.
#   test_layers.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
# Sorted by bytes, so that the circle printed for a knot is the same everywhere.
export LC_ALL=C
source=$(cd "$2" && pwd) || { echo "FAIL: no source directory $2"; exit 1; }

levels='platform=0 resources=1 battle=2 ai=3 screens=3 flow=4 app=5 headless=6'
sdl_allowed='resources/catalogue.h resources/sound.h battle/model.h battle/music.h app/main.cpp headless/script.h'

# includes ROOT: every include of the game's folders under ROOT, as file:line:text.
includes() {
    (
        cd "$1" || exit 1
        for folder_level in $levels; do
            folder=${folder_level%=*}
            [ -d "$folder" ] || continue
            grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$folder"
        done
    )
}

# violations ROOT: every include under ROOT that breaks the layering, as file:line:text.
violations() {
    includes "$1" | awk -v levels="$levels" -v allowed="$sdl_allowed" '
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
            }' | sort
}

# circles ROOT: every circle of modules under ROOT, one through each knot of modules that depend
# on one another, as "a -> b -> a". Each starts at the knot's first module by name and is the
# shortest way back to it, so that the report is the same on every run.
circles() {
    includes "$1" | awk -v levels="$levels" '
        BEGIN {
            n = split(levels, pairs, " ")
            for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); level[kv[1]] = kv[2] }
        }
        {
            split($0, parts, ":")
            text = substr($0, length(parts[1]) + length(parts[2]) + 3)
            if (!match(text, /[<"](\.\.\/)*[A-Za-z0-9_]+\/[A-Za-z0-9_]+\.h[>"]/)) { next }
            to = substr(text, RSTART + 1, RLENGTH - 4)
            sub(/^(\.\.\/)*/, "", to)
            split(to, path, "/")
            from = parts[1]
            sub(/\.(h|cpp)$/, "", from)
            # A module includes its own header: no circle.
            if ((path[1] in level) && to != from) { print from, to }
        }' | sort -u | awk '
        # Tarjan: the knots are the strongly connected parts of the graph of modules.
        function connect(v,    i, w) {
            order[v] = low[v] = ++counter
            stack[++top] = v
            on_stack[v] = 1
            for (i = 1; i <= out[v]; i++) {
                w = edge[v, i]
                if (!(w in order)) {
                    connect(w)
                    if (low[w] < low[v]) { low[v] = low[w] }
                } else if (on_stack[w] && order[w] < low[v]) {
                    low[v] = order[w]
                }
            }
            if (low[v] == order[v]) {
                ++knots
                do {
                    w = stack[top--]
                    on_stack[w] = 0
                    knot[w] = knots
                    ++knot_size[knots]
                    if (!(knots in first) || w < first[knots]) { first[knots] = w }
                } while (w != v)
            }
        }
        # The shortest way from s back to s within its knot, breadth first.
        function circle(s,    queue, came, head, tail, v, i, w, line) {
            queue[tail = 1] = s
            for (head = 1; head <= tail; head++) {
                v = queue[head]
                for (i = 1; i <= out[v]; i++) {
                    w = edge[v, i]
                    if (knot[w] != knot[s]) { continue }
                    if (w == s) {
                        line = v " -> " s
                        for (; v != s; v = came[v]) { line = came[v] " -> " line }
                        return line
                    }
                    if (!(w in came)) { came[w] = v; queue[++tail] = w }
                }
            }
        }
        {
            edge[$1, ++out[$1]] = $2
            modules[$1] = modules[$2] = 1
        }
        END {
            for (v in modules) { if (!(v in order)) { connect(v) } }
            for (k = 1; k <= knots; k++) { if (knot_size[k] > 1) { print circle(first[k]) } }
        }' | sort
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
# Circles of modules: two in one folder, three in one folder, and the one that battle/rules.cpp's
# include against the layering closes through flow/ and ai/. Edges into a circle (ai/computer.cpp
# and flow/turn.cpp include screens/banner.h) join none, and a module that includes its own header
# (screens/banner, where its circle starts) is no circle of one.
cat >"$fixture/battle/select.h" <<'EOT'
#include "battle/view.h"
EOT
cat >"$fixture/battle/view.cpp" <<'EOT'
#include "battle/view.h"
#include "../battle/select.h"
EOT
cat >"$fixture/screens/title.h" <<'EOT'
#include "screens/credits.h"
EOT
cat >"$fixture/screens/credits.cpp" <<'EOT'
#include "screens/credits.h"
#include <screens/banner.h>
EOT
cat >"$fixture/screens/banner.h" <<'EOT'
#include "screens/title.h"
EOT
cat >"$fixture/screens/banner.cpp" <<'EOT'
#include "screens/banner.h"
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

expected='ai/computer -> battle/rules -> flow/turn -> ai/computer
battle/select -> battle/view -> battle/select
screens/banner -> screens/title -> screens/credits -> screens/banner'
found=$(circles "$fixture")
if [ "$found" != "$expected" ]; then
    echo "FAIL: the check does not find exactly the circles of the fixture tree:"
    diff <(echo "$expected") <(echo "$found")
    failed=1
fi

found=$(violations "$source")
if [ -n "$found" ]; then
    echo "FAIL: includes against the layering:"
    echo "$found"
    failed=1
fi

found=$(circles "$source")
if [ -n "$found" ]; then
    echo "FAIL: circles of modules:"
    echo "$found"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "layers: every include points downwards, and no module depends on itself"
exit "$failed"
