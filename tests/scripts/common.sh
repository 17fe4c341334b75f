# Shared by the scripted tests (sourced, not run): the game's data files and small helpers.

# Debian's python, which has python3-pil (a python earlier on PATH may not).
python=/usr/bin/python3

# data_dir SOURCE_DIR: where the game's data is (CORVANTH_DATA may point elsewhere).
data_dir() {
    echo "${CORVANTH_DATA:-$1/Data}"
}

# data_complete DIR SOURCE_DIR: whether every file of the game's catalogue of Data/ (read from
# the game's source, as the end-to-end tests read it) is in DIR.
data_complete() {
    local files file
    files=$(PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import sys
sys.path.insert(0, sys.argv[1] + "/tests/scripts")
from e2elib.catalogue import data_files
print("\n".join(name for name, _ in data_files(sys.argv[1])))' "$2") || return 2
    for file in $files; do
        [ -s "$1/$file" ] || return 1
    done
}

# log_lines FILE: the log without line ends (CR LF or LF).
log_lines() {
    tr -d '\r' <"$1"
}
