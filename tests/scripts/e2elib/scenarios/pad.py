"""A pad through sdl12-compat: a virtual joystick of SDL 2, loaded into the real program
(tests/pad/virtual_pad.cpp) and driven through a named pipe, walks the title page, starts a game
of two humans, moves the cursor, confirms, and ends a turn, in each of the two profiles: the
plain one (sdl12-compat's game controller mode off: the stick and the hat move, buttons 0 to 2)
and the controller one (the mode on: the stick and the d-pad move, A confirms, Start and Back end
turns, LB with RB leaves the game). The controller profile needs the program to start SDL 2's
game controllers, which sdl12-compat 1.2.60 never does; the pad's library never starts them.
The recording of that game is then watched with no pad to the played game's last screen."""

import errno
import glob
import os
import time

from ..common import SCREEN_TIMEOUT, STARTUP_TIMEOUT, Failure
from ..pages import check_title_page, panel_shown
from ..run import ASAN_OPTIONS
from ..scenario import choose_option, leave_through_option_5, start_to_title
from .humans import Humans, end_turn
from .watch import start_to_title_after_watching, watched_to_the_end

STICK_X = 0
STICK_LEFT = ('axis', STICK_X, -32768)
STICK_RIGHT = ('axis', STICK_X, 32767)

# The plain profile's numbers: buttons 0, 1 and 2 confirm, go back and end the turn; axes 0 and 1
# or hat 0 move the cursor. What each key the scenarios press is on the pad: left and right on
# the stick, up and down on the hat. Escape stays on the keyboard: the profile has no L and R.
PLAIN_KEYS = {
    'z': [('button', 0, 1)],
    'x': [('button', 1, 1)],
    'Tab': [('button', 2, 1)],
    'Up': [('hat', 0, 1)],
    'Down': [('hat', 0, 4)],
    'Left': [STICK_LEFT],
    'Right': [STICK_RIGHT],
}

# SDL 2's controller buttons as the pad's library numbers them, which sdl12-compat hands on as
# the joystick's buttons in its game controller mode.
C_A, C_B, C_BACK, C_START, C_LB, C_RB = 0, 1, 4, 6, 9, 10
C_UP, C_DOWN, C_LEFT = 11, 12, 13
# The controller profile: up, down and left on the d-pad, right on the stick, Start ending the
# turn (Back ends the next one), and LB with RB for Escape.
CONTROLLER_KEYS = {
    'z': [('button', C_A, 1)],
    'x': [('button', C_B, 1)],
    'Tab': [('button', C_START, 1)],
    'Up': [('button', C_UP, 1)],
    'Down': [('button', C_DOWN, 1)],
    'Left': [('button', C_LEFT, 1)],
    'Right': [STICK_RIGHT],
    'Escape': [('button', C_LB, 1), ('button', C_RB, 1)],
}

# Each profile: sdl12-compat's game controller mode, the keys on the pad.
PROFILES = {
    'plain': ('0', PLAIN_KEYS),
    'controller': ('1', CONTROLLER_KEYS),
}


class Pad:
    """The writing end of the virtual pad's pipe."""

    def __init__(self, scenario, name, controller_mode):
        self.build = scenario.build
        self.controller_mode = controller_mode
        self.path = os.path.join(scenario.work, name + '.pad')
        os.mkfifo(self.path)
        self.fd = None

    def env(self):
        library = os.path.join(self.build, 'tests', 'libcorvanth_virtual_pad.so')
        return {'LD_PRELOAD': library, 'CORVANTH_TEST_PAD': self.path,
                'SDL12COMPAT_USE_GAME_CONTROLLERS': self.controller_mode,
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

    def __init__(self, run, pad, keys):
        self._run = run
        self._pad = pad
        self._keys = keys

    def __getattr__(self, name):
        return getattr(self._run, name)

    def press(self, key, shows=None, what=None, timeout=SCREEN_TIMEOUT):
        controls = self._keys.get(key)
        if controls is None:
            return self._run.press(key, shows=shows, what=what, timeout=timeout)
        return self.press_controls(controls, key, shows, what, timeout)

    def press_controls(self, controls, key, shows=None, what=None, timeout=SCREEN_TIMEOUT):
        """Holds the controls until shows(screenshot) finds their effect; key names them."""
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
    return play_with_pad(scenario, flavour, 'plain')


def scenario_pad_controller(scenario, flavour):
    return play_with_pad(scenario, flavour, 'controller')


def play_with_pad(scenario, flavour, profile):
    if scenario.sdl != 'sdl12-compat':
        raise Failure('the virtual pad is SDL 2\'s: run with --sdl=sdl12-compat')
    pictures = scenario.pictures
    controller_mode, keys = PROFILES[profile]
    pad = Pad(scenario, flavour, controller_mode)
    run = start_to_title(scenario, flavour + '-pad-' + profile, flavour, env=pad.env())
    pad.connect(run)
    padded = PadRun(run, pad, keys)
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
        # The pad walks, (Start or button 2) ends the turn, (A) the banners.
        game.move_cursor((12, 5))
        end_turn(game)
        game.dismiss_banner()
        game.move_cursor((8, 7))
        if profile == 'controller':
            # Back ends a turn as Start does.
            padded.press_controls([('button', C_BACK, 1)], 'Back',
                                  shows=lambda s: None if panel_shown(s) else 'no banner',
                                  what='banner after Back')
            game.after_tab = True
            game.dismiss_banner()
        last = game.settle()
        padded.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
                     what='title page after Escape')
        leave_through_option_5(padded)
    finally:
        pad.close()
    # The program, not the pad's library, started SDL 2's game controllers, and only in the mode.
    started = [line for line in run.log() if line.startswith('Game controllers:')]
    wanted = ['Game controllers: SDL 2\'s started'] if profile == 'controller' else []
    if started != wanted:
        raise Failure('the log tells of the game controllers %s, not %s' % (started, wanted))
    recordings = glob.glob(os.path.join(run.files, 'recordings', '*_left.rec'))
    if len(recordings) != 1:
        raise Failure('the game left no one recording: %s' %
                      os.listdir(os.path.join(run.files, 'recordings')))
    if flavour != 'desktop':
        return 'played with the %s pad, recorded %s' % (profile, os.path.basename(recordings[0]))
    # The recording keeps the game's buttons: the program with no pad plays it to the end.
    watcher = start_to_title_after_watching(scenario, flavour, recordings[0])
    watched_to_the_end(watcher, last, pictures)
    return 'played with the %s pad, recorded %s, watched with no pad to its last screen' % \
        (profile, os.path.basename(recordings[0]))
