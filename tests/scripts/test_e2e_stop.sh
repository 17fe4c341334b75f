#!/bin/bash
# Both real programs in a real X window, stopped by SIGTERM during a human's turn: the normal
# shut-down, status 0, nothing left running, and no hand-over to the handheld's menu program.
#   test_e2e_stop.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" stop "$1" "$2" desktop handheld
