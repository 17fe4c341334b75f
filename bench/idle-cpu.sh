#!/bin/sh
# Processor time a program uses while it waits for a person, in real time, each program under
# its own Xvfb (640 x 480, 24-bit; SDL's x11 video driver and its dummy audio driver: this
# machine has no sound card, but the mixer still mixes on its thread):
#   - each game program on the title screen, at the first turn banner ("Press (A)") and on the
#     board with the Dark to move, driven there by xdotool key presses;
#   - Crimson Fields (Debian's package "crimson", another SDL 1.2 strategy game) at its first
#     screen, as the reference, when it is installed.
#   bench/idle-cpu.sh SECONDS PROGRAM...
# For each state, the medians of one-second samples (with the range of the program's total):
#   - the program's processor time per wall second, all threads, then its main thread alone and
#     the others (the mixer's audio thread), from /proc/PID/task/*/schedstat (nanoseconds);
#   - how often the main thread woke up from a sleep (voluntary context switches per second);
#   - the X server's processor time per wall second (it receives every presented frame);
#   - the gaps between two polls of the input (the longest, the 99th percentile and the
#     median): strace watches the main thread's select() calls (the pselect6 system call on
#     this libc) for a few seconds after the samples: SDL 1.2's X11 event pump makes exactly one
#     when the event queue is empty, so one poll of the program is one select. strace slows
#     every system call a little, so these gaps are, if anything, longer than without it.
set -eu

seconds=$1
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
gap_seconds=3
# Debian installs games in /usr/games, which a root shell's PATH may lack.
crimson=$(command -v crimson || echo /usr/games/crimson)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvanth-idle-XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A fresh X server; -displayfd lets it choose a free display number and tell it.
start_display() {
    : >"$work/display"
    # -noreset: the server must not reset when a short-lived client (xdotool, xwd) disconnects.
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

stop_program() {
    if [ -n "$game_pid" ]; then
        kill "$game_pid" 2>/dev/null || true
        for _ in $(seq 100); do
            kill -0 "$game_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
        game_pid=""
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# Nanoseconds on a processor: all threads of a process, or its main thread alone.
all_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
main_ns() { awk '{ print $1 }' "/proc/$1/task/$1/schedstat"; }
main_wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/task/$1/status"; }
now() { date +%s.%N; }

# One one-second sample: program total, main thread, others, main thread's wake-ups, X server.
sample() {
    g0=$(all_ns "$game_pid"); m0=$(main_ns "$game_pid"); w0=$(main_wakes "$game_pid")
    x0=$(all_ns "$xvfb_pid"); t0=$(now)
    sleep 1
    g1=$(all_ns "$game_pid"); m1=$(main_ns "$game_pid"); w1=$(main_wakes "$game_pid")
    x1=$(all_ns "$xvfb_pid"); t1=$(now)
    awk -v g="$((g1 - g0))" -v m="$((m1 - m0))" -v w="$((w1 - w0))" -v x="$((x1 - x0))" \
        -v t0="$t0" -v t1="$t1" 'BEGIN {
            t = (t1 - t0) * 1e9
            printf "%.5f %.5f %.5f %.1f %.5f\n", g / t, m / t, (g - m) / t, w * 1e9 / t, x / t
        }'
}

# Gaps between the main thread's selects over gap_seconds: "longest 99th-percentile median
# count", in ms.
poll_gaps() {
    if ! command -v strace >/dev/null; then
        echo "- - - 0"
        return
    fi
    strace -qq -ttt -e trace=select,pselect6 -o "$work/polls" -p "$game_pid" 2>/dev/null &
    strace_pid=$!
    sleep "$gap_seconds"
    kill -INT "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    awk '$2 ~ /^p?select6?\(/ { t[++n] = $1 }
        END {
            if (n < 2) { print "- - - " n; exit }
            for (i = 2; i <= n; i++) g[i - 1] = (t[i] - t[i - 1]) * 1000
            m = n - 1
            for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (g[j] < g[i]) { s = g[i]; g[i] = g[j]; g[j] = s }
            p99 = int(m * 0.99); if (p99 < 1) p99 = 1
            printf "%.1f %.1f %.1f %d\n", g[m], g[p99], (m % 2 ? g[(m + 1) / 2] : (g[m / 2] + g[m / 2 + 1]) / 2), n
        }' "$work/polls"
}

# Samples a state for the given number of seconds, then its poll gaps; prints one line.
measure() {
    state=$1
    remark=$2
    : >"$work/samples"
    for _ in $(seq "$seconds"); do
        sample >>"$work/samples"
    done
    gaps=$(poll_gaps)
    awk -v s="$state" -v remark="$remark" -v gaps="$gaps" '
        { for (c = 1; c <= 5; c++) v[c, NR] = $c }
        function median(c,    i, j, t, a) {
            for (i = 1; i <= NR; i++) a[i] = v[c, i]
            for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            lo = a[1]; hi = a[NR]
            return NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
        }
        END {
            game = median(1); glo = lo; ghi = hi
            split(gaps, p, " ")
            printf "  %-40s %.4f (%.4f - %.4f)  %.4f  %.4f  %6.1f  %.4f  %5s / %5s / %5s  %s\n",
                   s, game, glo, ghi, median(2), median(3), median(4), median(5), p[1], p[2], p[3],
                   remark
        }' "$work/samples"
}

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

measure_game() {
    name=$(basename "$1")
    rm -rf "$work/run"
    mkdir "$work/run"
    ln -s "$source_dir/Data" "$work/run/Data"
    start_display
    (cd "$work/run" && exec env SDL_AUDIODRIVER=dummy "$1" >/dev/null 2>&1) &
    game_pid=$!
    for _ in $(seq 200); do
        grep -q "startup_game done" "$work/run/logfile.txt" 2>/dev/null && break
        sleep 0.1
    done
    window=$(xdotool search --sync --pid "$game_pid" | head -n 1)
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 1
    log="$work/run/logfile.txt"

    if grep -q "New game started." "$log"; then remark="(not on the title screen!)"; else remark=""; fi
    measure "$name, title screen" "$remark"

    press z
    if grep -q "New game started." "$log" && panel_shown; then remark=""; else remark="(banner not seen!)"; fi
    measure "$name, first turn banner" "$remark"

    press z
    if panel_shown; then remark="(still a panel!)"; else remark=""; fi
    measure "$name, board, Dark to move" "$remark"

    # Leave: Escape ends the game, a second Escape leaves the title menu.
    press Escape
    press Escape
    for _ in $(seq 50); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game_pid" 2>/dev/null; then
        echo "  ($name did not leave on Escape; stopped)"
    fi
    stop_program
}

measure_reference() {
    mkdir -p "$work/home"
    start_display
    (cd "$work/home" && exec env HOME="$work/home" SDL_AUDIODRIVER=dummy "$crimson" \
        >/dev/null 2>&1) &
    game_pid=$!
    xdotool search --sync --pid "$game_pid" >/dev/null
    # Its first screen is up once the window is; give it the same settling time as the game.
    sleep 3
    measure "Crimson Fields, first screen" ""
    stop_program
}

echo "  program, state                           CPU-s per s, all threads (range)  main  others  main wake-ups/s  X server  polls: longest / 99th pct / median gap (ms)"
for program in "$@"; do
    measure_game "$(readlink -f "$program")"
done
if [ -x "$crimson" ]; then
    measure_reference
else
    echo "  (Crimson Fields is not installed: no reference)"
fi
