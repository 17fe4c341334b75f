#!/bin/bash
# The end-to-end tests read the files of Data/ and their messages from the game's catalogue: the
# reader on the source tree and on small trees with the tables in either place, or missing.
#   test_e2e_catalogue.sh BUILD_DIR SOURCE_DIR
exec /usr/bin/python3 "$2/tests/scripts/catalogue_test.py" "$2"
