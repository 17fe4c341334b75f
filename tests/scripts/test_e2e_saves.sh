#!/bin/bash
# Both real programs in a real X window: a human action saved, SIGTERM, a restart, the saved
# game offered over the title page, (A), and the board as it was played.
#   test_e2e_saves.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" saves "$1" "$2" desktop handheld
