#!/bin/bash
# Both real programs in a real X window, their sound captured through SDL's disk driver: Page Down
# until the title music falls silent, Page Up bringing it back.
#   test_e2e_volume.sh BUILD_DIR SOURCE_DIR [--sdl=sdl12-compat]
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" volume "$1" "$2" desktop handheld "${@:3}"
