#!/bin/bash
# Start-up faults through the real programs, both flavours: each of the 21 data files missing or
# corrupt, no usable audio device (the fatal path: message, shut-down lines, status 1, nothing
# but logfile.txt written), and a directory where the log cannot be written (the game runs).
#   test_startup_faults.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/e2e.py" faults "$1" "$2" desktop handheld
