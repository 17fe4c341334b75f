#!/bin/bash
# Both real programs in a real X window: option 3, a game the computer plays on both sides in real
# time to its victory panel, (A), the title page again, and leaving with option 5.
#   test_e2e_computer_game.sh BUILD_DIR SOURCE_DIR [--sdl=sdl12-compat]
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" computer "$1" "$2" desktop handheld "${@:3}"
