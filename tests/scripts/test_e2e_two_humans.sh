#!/bin/bash
# Both real programs in a real X window, a game between two humans played with the keys: turn
# banners, the stats panel, units selected, stepping and attacking, turns ended with Tab, and
# Escape back to the title page.
#   test_e2e_two_humans.sh BUILD_DIR SOURCE_DIR [--sdl=sdl12-compat]
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" humans "$1" "$2" desktop handheld "${@:3}"
