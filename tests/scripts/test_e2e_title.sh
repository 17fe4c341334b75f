#!/bin/bash
# Both real programs in a real X window: the loading screen, the title page and its six options,
# the credits and back, and leaving with option 5 (status 0, the log complete; the handheld
# program's hand-over to its menu program, which is missing here).
#   test_e2e_title.sh BUILD_DIR SOURCE_DIR [--sdl=sdl12-compat]
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" title "$1" "$2" desktop handheld "${@:3}"
