# Shared by the scripted tests (sourced, not run): the game's data files and small helpers.

# The 21 files of Data/ in the order start-up loads them, with the message that ends start-up when
# one cannot be loaded.
data_files=(arcadepi.ttf tiles.bmp title.png title_text.png options.png balance.png balancebg.png
    cursor.png cmove.png hit.wav arrow.wav fireball.wav spawn.wav castle.wav step.wav chains.wav
    gameover.wav creek.ogg pyramid.mod spacemaz.mod fastelmo.ogg)
data_messages=("Unable to load font!" "Unable to load tiles!" "Unable to load title!"
    "Unable to load title text!" "Unable to load title options!" "Unable to balance image!"
    "Unable to balance background!" "Unable to load cursor!" "Unable to load move cursor!"
    "Unable to load hit.wav" "Unable to load arrow.wav" "Unable to load fireball.wav"
    "Unable to load spawn.wav" "Unable to load castle.wav" "Unable to load step.wav"
    "Unable to load chains.wav" "Unable to load gameover.wav" "Unable to open the title music!"
    "Unable to open the balanced music!" "Unable to open the light music!"
    "Unable to open the dark music!")

# The lines every shut-down logs, in order.
shutdown_lines=("shutdown_game called" "Shutting down SDL_Ttf" "Releasing surfaces"
    "Releasing sound effects and music" "Shutting down SDL"
    "Shutting down logfile and exiting game.")

# Debian's python, which has python3-pil (a python earlier on PATH may not).
python=/usr/bin/python3

# data_dir SOURCE_DIR: where the game's data is (CORVANTH_DATA may point elsewhere).
data_dir() {
    echo "${CORVANTH_DATA:-$1/Data}"
}

# data_complete DIR: whether all 21 files are there.
data_complete() {
    local file
    for file in "${data_files[@]}"; do
        [ -s "$1/$file" ] || return 1
    done
}

# log_lines FILE: the log without line ends (CR LF or LF).
log_lines() {
    tr -d '\r' <"$1"
}
