"""A pad through sdl12-compat: a virtual joystick of SDL 2, loaded into the real program
(tests/pad/virtual_pad.cpp) and driven through a named pipe, walks the title page, starts a game
of two humans, moves the cursor with its stick and its hat, confirms, and ends a turn. The pad
reads as the plain profile (the program is told to leave sdl12-compat's game controller mode
off): in that mode sdl12-compat 1.2.60 over SDL 2.26 hands on no pad event at all, since it
starts SDL 2's joysticks but not its game controllers, whose layer makes the controller events.
The recording of that game is then watched with no pad to the played game's last screen."""

import errno
import glob
import os
import time

from ..common import SCREEN_TIMEOUT, STARTUP_TIMEOUT, Failure
from ..pages import check_title_page
from ..run import ASAN_OPTIONS
from ..scenario import choose_option, leave_through_option_5, start_to_title
from .humans import Humans, end_turn
from .watch import start_to_title_after_watching, the_last_screen

# The plain profile's numbers: buttons 0, 1 and 2 confirm, go back and end the turn; axes 0 and 1
# or hat 0 move the cursor.
CONFIRM, BACK, END_TURN = 0, 1, 2
STICK_X = 0
HAT_UP, HAT_DOWN = 1, 4

# What each key the scenarios press is on the pad: left and right on the stick, up and down on
# the hat. Escape stays on the keyboard: the plain profile has no L and R.
PAD_KEYS = {
    'z': [('button', CONFIRM, 1)],
    'x': [('button', BACK, 1)],
    'Tab': [('button', END_TURN, 1)],
    'Up': [('hat', 0, HAT_UP)],
    'Down': [('hat', 0, HAT_DOWN)],
    'Left': [('axis', STICK_X, -32768)],
    'Right': [('axis', STICK_X, 32767)],
}


class Pad:
    """The writing end of the virtual pad's pipe."""

    def __init__(self, scenario, name):
        self.build = scenario.build
        self.path = os.path.join(scenario.work, name + '.pad')
        os.mkfifo(self.path)
        self.fd = None

    def env(self):
        library = os.path.join(self.build, 'tests', 'libcorvanth_virtual_pad.so')
        return {'LD_PRELOAD': library, 'CORVANTH_TEST_PAD': self.path,
                'SDL12COMPAT_USE_GAME_CONTROLLERS': '0',
                # SDL 2 drops a pad's presses while no window of the program has the keyboard's
                # focus, which a window under a bare X server may lack for a moment.
                'SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS': '1',
                # The pad's library is loaded before AddressSanitizer's run-time.
                'ASAN_OPTIONS': ASAN_OPTIONS + ':verify_asan_link_order=0'}

    def connect(self, run):
        """Opens the pipe once the program has opened its end (at its start)."""
        deadline = time.time() + STARTUP_TIMEOUT
        while self.fd is None:
            try:
                self.fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno != errno.ENXIO or run.process.poll() is not None or \
                        time.time() > deadline:
                    raise Failure('the virtual pad never opened its pipe: %s' % e)
                time.sleep(0.1)

    def send(self, controls, held, process):
        """Writes the controls' lines; False when the program has ended (a press that leaves
        the game has no one to let go to)."""
        try:
            for kind, number, value in controls:
                os.write(self.fd, ('%s %d %d\n' % (kind, number, value if held else 0)).encode())
        except BrokenPipeError:
            if process.poll() is None:
                raise
            return False
        return True

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class PadRun:
    """A run whose key presses are made on the pad: held until their effect shows, as the keys
    are (run.press), then let go until the program has polled."""

    def __init__(self, run, pad):
        self._run = run
        self._pad = pad

    def __getattr__(self, name):
        return getattr(self._run, name)

    def press(self, key, shows=None, what=None, timeout=SCREEN_TIMEOUT):
        controls = PAD_KEYS.get(key)
        if controls is None:
            return self._run.press(key, shows=shows, what=what, timeout=timeout)
        self._pad.send(controls, True, self._run.process)
        shot = None
        try:
            if shows is None:
                self._run.wait_game_ran()
            else:
                deadline = time.time() + timeout
                while self._run.process.poll() is None:
                    shot = self._run.display.shot()
                    problem = shows(shot)
                    if problem is None:
                        break
                    if time.time() > deadline:
                        path = self._run.scenario.keep(shot, 'no effect of pad ' + key)
                        raise Failure('the pad\'s %s held for %d s had no effect: no %s: %s '
                                      '(screenshot %s)' % (key, timeout, what, problem, path))
                    time.sleep(0.1)
        finally:
            # SDL 2 reads a virtual pad's state when the program polls: a release and the next
            # press before that poll would both be lost.
            if self._pad.send(reversed(controls), False, self._run.process):
                self._run.wait_game_ran()
        return shot


def check_stick_held(game):
    """The stick held to the right moves the cursor one square, however long it is held."""
    start = game.cursor
    square = (start[0] + 1, start[1])
    game.run.press('Right', shows=lambda s: check_held_after_move(game, s, square),
                   what='the cursor still at %s with the stick held' % (square,))
    game.cursor = square


def check_held_after_move(game, shot, square):
    problem = game.cursor_check(shot, square)
    if problem:
        return problem
    # Moved: the game polls on a while with the stick still held, and the cursor stays.
    for _ in range(3):
        game.run.wait_game_ran()
    return game.cursor_check(game.run.display.shot(), square)


def scenario_pad(scenario, flavour):
    if scenario.sdl != 'sdl12-compat':
        raise Failure('the virtual pad is SDL 2\'s: run with --sdl=sdl12-compat')
    pictures = scenario.pictures
    pad = Pad(scenario, flavour)
    run = start_to_title(scenario, flavour + '-pad', flavour, env=pad.env())
    pad.connect(run)
    padded = PadRun(run, pad)
    try:
        # (B) walks the title page's options, (A) starts option 0, two humans.
        choose_option(padded, 5, confirm=False)
        padded.press('x', shows=lambda s: check_title_page(s, pictures, 0),
                     what='title page option 0')
        choose_option(padded, 0)
        run.wait_log('New game started.', 30)
        game = Humans(padded)
        game.dismiss_banner()
        game.shot_board()
        check_stick_held(game)
        # The stick and the hat walk, button 2 ends the turn, (A) the banners.
        game.move_cursor((12, 5))
        end_turn(game)
        game.dismiss_banner()
        game.move_cursor((8, 7))
        last = game.settle()
        padded.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
                     what='title page after Escape')
        leave_through_option_5(padded)
    finally:
        pad.close()
    recordings = glob.glob(os.path.join(run.files, 'recordings', '*_left.rec'))
    if len(recordings) != 1:
        raise Failure('the game left no one recording: %s' %
                      os.listdir(os.path.join(run.files, 'recordings')))
    if flavour != 'desktop':
        return 'played with the pad, recorded %s' % os.path.basename(recordings[0])
    # The recording keeps the game's buttons: the program with no pad plays it to the end.
    watcher = start_to_title_after_watching(scenario, flavour, recordings[0])
    watcher.wait_log('Recorded game watched.', 60)
    watcher.wait_screen(the_last_screen(last), 'the played game\'s last screen', timeout=120)
    watcher.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
                  what='title page after watching')
    leave_through_option_5(watcher)
    log = watcher.log()
    if 'does not match' in log or 'cut short' in log:
        raise Failure('watching said: %s' % log)
    return 'played with the pad, recorded %s, watched with no pad to its last screen' % \
        os.path.basename(recordings[0])
