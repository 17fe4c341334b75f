#!/bin/bash
# Both real programs in a real X window: a short game of two humans played with the keys, then
# watched again (--watch FILE for the desktop program, Tab on the title page for the handheld
# one) to the played game's last screen, and Escape back to the title page.
#   test_e2e_watch.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" watch "$1" "$2" desktop handheld "${@:3}"
