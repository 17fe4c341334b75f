#!/bin/bash
# The Debian package of the build: its dependencies and files, and the game started through the
# installed launcher in a real window, to the title page and out with Escape.
#   test_e2e_package.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" package "$1" "$2" desktop
