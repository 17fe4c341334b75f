"""A run's window and keys: finding the window, waiting for the screen to show something,
and key presses held until their effect shows or the game has visibly run on."""

import os
import subprocess
import time

from .common import SCREEN_TIMEOUT, Failure
from .pictures import differing_pixels


# A key is held until its effect shows or, when the effect only comes with the release, until
# the game has run on long enough to have polled with the key down (see Run.press): this much
# processor time or this many turns on a processor of its main thread, but at least KEY_HOLD_MIN
# and, should neither show, at most KEY_HOLD_MAX.
KEY_HOLD_MIN = 0.1
KEY_HOLD_MAX = 3.0
GAME_RAN_CPU = 0.025
GAME_RAN_SLICES = 5


class ScreenAndKeys:
    """The screen and the keys of a Run (run.py), which holds the process, display,
    scenario, flavour, command and pid these methods use."""

    def windows(self):
        """The X windows named as the game names its window."""
        return subprocess.run(['xdotool', 'search', '--name', '^Corvanth$'],
                              env=self.display.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout.split()

    def find_window(self):
        """Where wine put the game's window: an X window of exactly the game's 320 x 240 (wine
        draws no frame without a window manager), once it has stopped moving (SDL places the
        window after making it)."""
        deadline = time.time() + SCREEN_TIMEOUT
        last = None
        while time.time() < deadline:
            for window in self.windows():
                geometry = subprocess.run(
                    ['xdotool', 'getwindowgeometry', '--shell', window], env=self.display.env(),
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
                values = dict(line.split('=', 1) for line in geometry.split())
                if (values.get('WIDTH'), values.get('HEIGHT')) != ('320', '240'):
                    continue
                origin = (int(values['X']), int(values['Y']))
                if origin == last:
                    self.display.box = origin + (origin[0] + 320, origin[1] + 240)
                    return
                last = origin
            if self.process.poll() is not None:
                raise Failure('%s ended (status %s) before its window showed' %
                              (self.flavour, self.process.returncode))
            time.sleep(0.25)
        raise Failure('no steady 320 x 240 window named "Corvanth" after %d s' % SCREEN_TIMEOUT)

    def focus(self):
        """Without a window manager, key presses reach a wine window only once it has the
        focus."""
        if self.flavour == 'windows':
            for window in self.windows():
                self.display.xdotool('windowfocus', '--sync', window)

    def wait_screen(self, check, what, timeout=SCREEN_TIMEOUT, keep=True):
        """Screenshots until check(shot) gives None (all well); otherwise fails with its last
        complaint and keeps the last screenshot."""
        deadline = time.time() + timeout
        problem = None
        shot = None
        while True:
            if self.process.poll() is not None:
                raise Failure('%s ended (status %s) while waiting for %s; output:\n%s' %
                              (self.flavour, self.process.returncode, what,
                               self.output()[-3000:]))
            shot = self.display.shot()
            problem = check(shot)
            if problem is None:
                return shot
            if time.time() > deadline:
                break
            time.sleep(0.25)
        path = self.scenario.keep(shot, what) if keep else None
        raise Failure('no %s after %d s: %s (screenshot %s)' % (what, timeout, problem, path))

    # Keys. The game acts on a key's press when it polls; some of its waits end only with the
    # release that follows ("a fresh press"), and a press whose release comes in the same poll
    # leaves no action behind. On a busy machine the game may not poll for a long while, so a
    # key is held until its effect shows, or until the game has visibly run on since the press.

    def game_pid(self):
        """The game's own process: the one started, or under a tracer that forks it (strace -f)
        the newest process of the run's session. Under wine the game is the process started:
        its children are wine's own services (services.exe, explorer.exe, ...)."""
        if self.pid is None and self.flavour == 'windows':
            self.pid = self.process.pid
        if self.pid is None:
            newest = self.process.pid
            for entry in os.listdir('/proc'):
                if not entry.isdigit():
                    continue
                try:
                    with open('/proc/%s/stat' % entry) as f:
                        fields = f.read().rsplit(')', 1)[1].split()
                except OSError:
                    continue
                if int(fields[3]) == self.process.pid and int(entry) > newest:
                    newest = int(entry)
            if newest != self.process.pid or self.wrapper_name() != 'strace':
                self.pid = newest
            return newest
        return self.pid

    def wrapper_name(self):
        return os.path.basename(self.command[0])

    def slowness(self):
        """How many times slower than itself the program runs: valgrind's memcheck runs it tens
        of times slower."""
        return 20 if self.wrapper_name() == 'valgrind' else 1

    def main_thread_ran(self):
        """Processor time (s) and turns on a processor so far of the game's main thread."""
        pid = self.game_pid()
        try:
            with open('/proc/%d/task/%d/schedstat' % (pid, pid)) as f:
                on_cpu, _, slices = f.read().split()[:3]
        except (OSError, ValueError):
            return None
        return int(on_cpu) / 1e9, int(slices)

    def game_ran_since(self, since):
        """Whether the game's main thread has run on since `since` (a main_thread_ran()) long
        enough to have made a few passes of its loops (under valgrind, which runs the program
        tens of times slower, twenty times as long)."""
        now = self.main_thread_ran()
        if now is None or since is None:
            return self.process.poll() is not None
        return now[0] - since[0] >= GAME_RAN_CPU * self.slowness() or \
            now[1] - since[1] >= GAME_RAN_SLICES * self.slowness()

    def wait_game_ran(self, since=None):
        """Waits until the game's main thread has run on since `since` (now when None) for long
        enough to have polled its input: it polls on every pass of every loop. Returns whether
        it did within KEY_HOLD_MAX."""
        start = time.time()
        since = since or self.main_thread_ran()
        while True:
            if time.time() - start >= KEY_HOLD_MIN and self.game_ran_since(since):
                return True
            if time.time() - start > KEY_HOLD_MAX * self.slowness():
                return False
            time.sleep(0.02)

    def press(self, key, shows=None, what=None, timeout=SCREEN_TIMEOUT):
        """Presses key and holds it: with shows, until shows(screenshot) gives None (the press's
        own effect, or the program's end); otherwise until the game has run on long enough to
        see it. Then releases it. Returns the screenshot that showed the effect."""
        self.display.key(key, True)
        shot = None
        try:
            if shows is None:
                self.wait_game_ran()
            else:
                deadline = time.time() + timeout
                while self.process.poll() is None:
                    shot = self.display.shot()
                    problem = shows(shot)
                    if problem is None:
                        break
                    if time.time() > deadline:
                        path = self.scenario.keep(shot, 'no effect of ' + key)
                        raise Failure('%s held for %d s had no effect: no %s: %s (screenshot %s)'
                                      % (key, timeout, what, problem, path))
                    time.sleep(0.1)
        finally:
            self.display.key(key, False)
        return shot

    def changed_from(self, before, box=(0, 0, 320, 240)):
        """A check for press(shows=...): the screen differs from `before` within box."""
        def check(shot):
            if differing_pixels(shot, before, box) == 0:
                return 'the screen has not changed'
            return None
        return check
