#!/bin/sh
# Processor time the real program uses per second of wall time while it waits for a human: on
# the title screen, at the first turn banner ("Press (A)") and on the board. The program runs in
# real time under its own Xvfb (SDL's x11 video driver, the dummy audio driver: this machine has
# no sound card, but the mixer still mixes on its thread), driven by xdotool key presses.
#   bench/idle-cpu.sh PROGRAM [SECONDS]
# Prints one line per state: the program's CPU seconds per wall second (all its threads, from
# /proc/PID/stat utime + stime) and the X server's, which receives every presented frame, each
# the median of one-second samples with their range. Ticks are 1/CLK_TCK s, so one sample is
# good to about 0.01. On a busy machine a busy loop gets less than a whole processor; the main
# thread's runnable share (on a processor or waiting for one) shows what it asks for regardless.
set -eu

program=$(readlink -f "$1")
seconds=${2:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
ticks=$(getconf CLK_TCK)

display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvanth-idle-XXXXXX")
ln -s "$source_dir/Data" "$work/Data"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# -noreset: the server must not reset when a short-lived client (xdotool, xwd) disconnects.
Xvfb ":$display" -screen 0 640x480x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

cd "$work"
SDL_AUDIODRIVER=dummy "$program" >/dev/null 2>&1 &
game_pid=$!

for _ in $(seq 200); do
    grep -q "startup_game done" logfile.txt 2>/dev/null && break
    sleep 0.1
done
sleep 1
window=$(xdotool search --sync --pid "$game_pid" | head -n 1)
xdotool windowfocus "$window" 2>/dev/null || true

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now() { date +%s.%N; }

# The white of the panel, as a 16-bit screen shows it, inside the banner's panel at (85, 85).
panel_shown() {
    xwd -root -silent | convert xwd:- -crop 1x1+85+85 txt:- | tail -n 1 | grep -q "(248,252,248)"
}

# A press the game sees: the key held over several polls, then released.
press() {
    xdotool keydown "$1"
    sleep 0.3
    xdotool keyup "$1"
    sleep 1
}

# Nanoseconds the program's main thread spent on a processor and waiting for one (runnable but
# not running), from /proc/PID/schedstat.
runnable_ns() { awk '{ printf "%.0f\n", $1 + $2 }' "/proc/$1/schedstat"; }

# One sample over one second: CPU seconds per wall second of the game (all threads) and of the
# X server, and the share of the second in which the game's main thread wanted a processor.
sample() {
    game_before=$(cpu_ticks "$game_pid")
    x_before=$(cpu_ticks "$xvfb_pid")
    runnable_before=$(runnable_ns "$game_pid")
    start=$(now)
    sleep 1
    game_after=$(cpu_ticks "$game_pid")
    x_after=$(cpu_ticks "$xvfb_pid")
    runnable_after=$(runnable_ns "$game_pid")
    end=$(now)
    awk -v g=$((game_after - game_before)) -v x=$((x_after - x_before)) -v t="$ticks" \
        -v r=$((runnable_after - runnable_before)) -v w0="$start" -v w1="$end" \
        'BEGIN { w = w1 - w0; printf "%.4f %.4f %.4f\n", g / t / w, x / t / w, r / 1e9 / w }'
}

# Median and range of the samples taken over the given number of seconds.
measure() {
    state=$1
    shown=$2
    samples=""
    for _ in $(seq "$seconds"); do
        samples="$samples$(sample)
"
    done
    printf "%s" "$samples" | awk -v s="$state" -v shown="$shown" '
        { g[NR] = $1; x[NR] = $2; r[NR] = $3 }
        function median(a, n,    i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            lo = a[1]; hi = a[n]
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END {
            gm = median(g, NR); glo = lo; ghi = hi
            xm = median(x, NR); xlo = lo; xhi = hi
            rm = median(r, NR); rlo = lo; rhi = hi
            printf "  %-20s game %4.2f CPU-s/s (%4.2f - %4.2f)  main thread runnable %4.2f (%4.2f - %4.2f)  X server %4.2f (%4.2f - %4.2f)  %d x 1 s %s\n",
                   s, gm, glo, ghi, rm, rlo, rhi, xm, xlo, xhi, NR, shown
        }'
}

if grep -q "New game started." logfile.txt; then title_state="(not on the title screen!)"; else title_state=""; fi
measure "title screen" "$title_state"

press z
if grep -q "New game started." logfile.txt && panel_shown; then banner_state=""; else banner_state="(banner not seen!)"; fi
measure "first turn banner" "$banner_state"

press z
if panel_shown; then board_state="(still a panel!)"; else board_state=""; fi
measure "board, Dark to move" "$board_state"

# Leave: Escape ends the game, a second Escape leaves the title menu.
press Escape
press Escape
for _ in $(seq 50); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then
    echo "  (the program did not leave on Escape; stopped)"
else
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
fi
