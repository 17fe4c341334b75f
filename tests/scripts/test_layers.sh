#!/bin/bash
# The layers point one way: nothing under platform/ includes a header of app/, battle/, ai/ or
# screens/, and no game module below app/ includes app/program.h, the life of the program.
# The check is first tried on a small tree with known faults, so that it is seen to find them.
#   test_layers.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source=$(cd "$2" && pwd)

include_of='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*'

# violations ROOT: every include that breaks the layering under ROOT, as file:line:text.
violations() {
    (
        cd "$1" || exit 1
        grep -rnE --include='*.h' --include='*.cpp' "${include_of}(app|battle|ai|screens)/" \
            platform
        grep -rnE --include='*.h' --include='*.cpp' "${include_of}app/program\.h" \
            battle ai screens
    ) | sort
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fixture=$scratch/tree
mkdir -p "$fixture"/{platform,app,battle,ai,screens}
cat >"$fixture/platform/draw.cpp" <<'EOF'
#include "platform/draw.h"
#include <SDL.h>
// #include "app/startup.h" in a comment is no include
EOF
cat >"$fixture/platform/log.h" <<'EOF'
#pragma once
#include "app/startup.h"
EOF
cat >"$fixture/platform/input.cpp" <<'EOF'
#  include <battle/model.h>
#include "../screens/panel.h"
EOF
cat >"$fixture/battle/turn.cpp" <<'EOF'
#include "app/sound.h"
#include "ai/computer.h"
EOF
cat >"$fixture/screens/title.cpp" <<'EOF'
#include "app/program.h"
EOF
cat >"$fixture/app/main.cpp" <<'EOF'
#include "app/program.h"
EOF
expected='platform/input.cpp:1:#  include <battle/model.h>
platform/input.cpp:2:#include "../screens/panel.h"
platform/log.h:2:#include "app/startup.h"
screens/title.cpp:1:#include "app/program.h"'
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

[ "$failed" -eq 0 ] && echo "layers: no include points upwards"
exit "$failed"
