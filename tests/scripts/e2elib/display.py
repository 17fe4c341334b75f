"""An X server of its own for a test (Xvfb): its key events (xdotool) and its screenshots
(ImageMagick's import)."""

import io
import os
import subprocess
import time

from PIL import Image

from .common import Failure
from .pictures import canonical


class Display:
    def __init__(self, work, geometry='320x240x16'):
        self.work = work
        number_file = os.path.join(work, 'display-number')
        with open(number_file, 'w') as out, open(os.path.join(work, 'xvfb.log'), 'w') as log:
            # -displayfd: the server picks a free display itself and tells its number.
            # Auto-repeat is put a minute off: keys are held until their effect shows, and SDL
            # 1.2 tells a repeat from a new press only by its release and press arriving
            # together, which a busy machine can split.
            self.process = subprocess.Popen(
                ['Xvfb', '-displayfd', str(out.fileno()), '-screen', '0', geometry,
                 '-nolisten', 'tcp', '-noreset', '-ardelay', '60000', '-arinterval', '60000'],
                pass_fds=(out.fileno(),), stdout=log, stderr=log)
        deadline = time.time() + 30
        number = ''
        while time.time() < deadline:
            with open(number_file) as f:
                number = f.read().strip()
            if number:
                break
            if self.process.poll() is not None:
                raise Failure('Xvfb did not start; see %s/xvfb.log' % work)
            time.sleep(0.1)
        if not number:
            raise Failure('Xvfb gave no display number')
        self.name = ':' + number
        # The part of the screen that shot() gives: all of it, or a box (left, top, right, bottom).
        self.box = None
        # Keys go to the window under the pointer (no window manager, focus follows it).
        self.xdotool('mousemove', '160', '120')

    def env(self):
        env = dict(os.environ)
        env['DISPLAY'] = self.name
        return env

    def xdotool(self, *args):
        subprocess.run(['xdotool'] + list(args), env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def shot(self):
        data = subprocess.run(['import', '-silent', '-window', 'root', 'png:-'], env=self.env(),
                              check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout
        shot = canonical(Image.open(io.BytesIO(data)))
        return shot.crop(self.box) if self.box else shot

    def window_box(self):
        """Where the program's window lies on the screen: (left, top, right, bottom)."""
        found = subprocess.run(['xdotool', 'search', '--name', '^Corvanth$',
                                'getwindowgeometry', '--shell'], env=self.env(),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               universal_newlines=True, timeout=30).stdout
        values = dict(line.split('=', 1) for line in found.split() if '=' in line)
        if 'WIDTH' not in values:
            return None
        x, y = int(values['X']), int(values['Y'])
        return (x, y, x + int(values['WIDTH']), y + int(values['HEIGHT']))

    def key(self, key, down):
        """One key event through the X server; xdotool returns once the server has taken it
        (its connection closes with a round trip), so the event is then on its way to the
        game."""
        self.xdotool('keydown' if down else 'keyup', key)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
