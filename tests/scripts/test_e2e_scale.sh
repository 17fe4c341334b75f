#!/bin/bash
# The desktop program's window at whole-number scales and full screen, on both SDL 1.2 libraries:
# every picture the scale-1 picture blown up.
#   test_e2e_scale.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" scale "$1" "$2" desktop
