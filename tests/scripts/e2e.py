#!/usr/bin/python3
"""Drives the real game programs as a person would: in a real X window (Xvfb), with key presses
sent through the X server (xdotool), screenshots taken from it (ImageMagick's import) and
compared with what the pictures in Data/ must put on the screen, and the sound the mixer plays
captured through SDL's disk audio driver.

    e2e.py SCENARIO BUILD_DIR SOURCE_DIR FLAVOUR...

SCENARIO is title, volume, humans, computer, faults, memcheck, startup, wine_faults or headless
(the one that needs no X server); FLAVOUR is desktop (the program "corvanth"), handheld
("corvanth-handheld") or windows ("corvanth.exe", run by wine in a copy of the prefix that
CORVANTH_WINE_PREFIX names, see wine.py). When CORVANTH_EMULATOR is set (e.g. "qemu-arm -cpu
arm926"), the programs are started through it. Exit status 0 when every check held, 1 when one
failed (the run's directory, with screenshots and logs, is kept and named then), 77 when the
programs or the data are not there to test.

Run with Debian's /usr/bin/python3 (python3-pil)."""

import heapq
import io
import math
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

import wine

HERE = os.path.dirname(os.path.abspath(__file__))

PROGRAMS = {'desktop': 'corvanth', 'handheld': 'corvanth-handheld', 'windows': 'corvanth.exe'}

DATA_FILES = [
    ('arcadepi.ttf', 'Unable to load font!'),
    ('tiles.bmp', 'Unable to load tiles!'),
    ('title.png', 'Unable to load title!'),
    ('title_text.png', 'Unable to load title text!'),
    ('options.png', 'Unable to load title options!'),
    ('balance.png', 'Unable to balance image!'),
    ('balancebg.png', 'Unable to balance background!'),
    ('cursor.png', 'Unable to load cursor!'),
    ('cmove.png', 'Unable to load move cursor!'),
    ('hit.wav', 'Unable to load hit.wav'),
    ('arrow.wav', 'Unable to load arrow.wav'),
    ('fireball.wav', 'Unable to load fireball.wav'),
    ('spawn.wav', 'Unable to load spawn.wav'),
    ('castle.wav', 'Unable to load castle.wav'),
    ('step.wav', 'Unable to load step.wav'),
    ('chains.wav', 'Unable to load chains.wav'),
    ('gameover.wav', 'Unable to load gameover.wav'),
    ('creek.ogg', 'Unable to open the title music!'),
    ('pyramid.mod', 'Unable to open the balanced music!'),
    ('spacemaz.mod', 'Unable to open the light music!'),
    ('fastelmo.ogg', 'Unable to open the dark music!'),
]

STARTUP_LINES = [
    'Corvanth Halvex', '-' * 28, 'Version : 0.1, Started : 21.01.08',
    'Author : Tobrin. SDL GP2X adaption by Vessany', '-' * 28, '', 'Randomize',
    'Initiating SDL'
]
SHUTDOWN_LINES = [
    'shutdown_game called', 'Shutting down SDL_Ttf', 'Releasing surfaces',
    'Releasing sound effects and music', 'Shutting down SDL',
    'Shutting down logfile and exiting game.'
]
FATAL_LINE = '--controlled exit due to error--'


def startup_log(flavour):
    """The log of a good start-up, as regular expressions, one a line. The amount of video memory
    is the video driver's to tell; SDL itself is 1.2.15 wherever it comes from here."""
    compiled = '1.2.9' if flavour == 'handheld' else '1.2.12'
    return [re.escape(line) for line in STARTUP_LINES + [
        'SDL compile-time version: ' + compiled, 'SDL runtime version: 1.2.15', 'Videomode set',
        'Video info:']] + [r' - Video memory: \d+'] + [re.escape(line) for line in [
            'Loading font', 'Starting up mixer', 'Creating buffers',
            'Loading sound effects and music', 'Initiating al2sdl', 'Initiating joystick',
            'Done with init_al2sdl', 'Setting up units...', 'startup_game done']]

# Generous: the test build runs under the sanitizers, on a small machine that may be busy.
STARTUP_TIMEOUT = 120
SCREEN_TIMEOUT = 40
EXIT_TIMEOUT = 60
COMPUTER_GAME_TIMEOUT = 20 * 60

# Room for a wine window's frame around the game's 320 x 240.
WINE_SCREEN = '400x320x16'

KEY_HOLD = 0.15
KEY_GAP = 0.15

# The mixer's output as the disk driver writes it: signed 16-bit stereo at 11025 Hz.
AUDIO_RATE = 11025
AUDIO_FRAME = 4


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def note(text):
    print(text, flush=True)


# --- Pictures ----------------------------------------------------------------------------------

def canonical(img):
    """The image as the 16-bit screen holds it: 5 bits of red, 6 of green, 5 of blue."""
    r, g, b = img.convert('RGB').split()
    return Image.merge('RGB', (r.point(lambda v: v & 0xF8), g.point(lambda v: v & 0xFC),
                               b.point(lambda v: v & 0xF8)))


def canonical_colour(rgb):
    return (rgb[0] & 0xF8, rgb[1] & 0xFC, rgb[2] & 0xF8)


KEY = canonical_colour((174, 105, 174))
WHITE = canonical_colour((255, 255, 255))
BLACK = (0, 0, 0)
COLOUR_THREAT = canonical_colour((86, 87, 194))
COLOUR_SELECTED = canonical_colour((170, 170, 255))


def key_mask(img):
    """L mask: 255 where the picture is opaque, 0 where it has the key colour."""
    mask = Image.new('L', img.size, 0)
    mask.putdata([0 if p == KEY else 255 for p in img.getdata()])
    return mask


def paste_keyed(dest, src, at):
    dest.paste(src, at, key_mask(src))


def count_differences(a, b):
    """Pixels that differ between two images of one size."""
    diff = ImageChops.difference(a, b)
    r, g, b2 = diff.split()
    any_band = ImageChops.lighter(ImageChops.lighter(r, g), b2)
    return any_band.point(lambda v: 255 if v else 0).histogram()[255]


def differing_pixels(shot, expected, box):
    return count_differences(shot.crop(box), expected.crop(box))


class Pictures:
    """The pictures of Data/, in screen colours."""

    def __init__(self, data):
        def load(name):
            return canonical(Image.open(os.path.join(data, name)))

        self.title = load('title.png')
        self.title_text = load('title_text.png')
        self.options = load('options.png')
        self.tiles = load('tiles.bmp')
        self.cursor = load('cursor.png').crop((0, 0, 18, 18))
        self.move_cursor = load('cmove.png').crop((0, 0, 18, 18))
        self.cursor_masks = {'cursor': cursor_masks(self.cursor),
                             'move': cursor_masks(self.move_cursor)}
        self.tile_images = [self.tile(n) for n in range(16)]
        self.candidates = self.board_candidates()
        self.exact_looks = {}
        for picture, terrain, unit, how in self.candidates:
            self.exact_looks.setdefault(picture.tobytes(), (terrain, unit, how))

    def tile(self, n):
        x, y = (n // 4) * 16, (n % 4) * 16
        return self.tiles.crop((x, y, x + 16, y + 16))

    def title_page(self, choice):
        page = self.title.copy()
        paste_keyed(page, self.title_text.crop((0, 0, 160, 72)), (80, 0))
        paste_keyed(page, self.options.crop((0, choice * 20, 160, choice * 20 + 20)), (80, 210))
        return page

    def credits_page(self):
        page = Image.new('RGB', (320, 240), WHITE)
        paste_keyed(page, self.tiles.crop((81, 0, 81 + 205, 64)), (60, 20))
        return page

    def board_candidates(self):
        """Every way a square of the board can look: (picture, terrain, unit, how), where how is
        '' for a unit drawn plainly, 'faded' for one whose move is over, 'selected' or 'threat'
        for one on a highlight (the terrain is then hidden)."""
        found = []
        for terrain in range(8, 16):
            found.append((self.tile_images[terrain], terrain, None, ''))
        for unit in range(8):
            sprite = self.tile_images[unit]
            mask = key_mask(sprite)
            faded_mask = mask.point(lambda v: 96 if v else 0)
            grounds = [(self.tile_images[t], t, '') for t in range(8, 16)]
            grounds.append((Image.new('RGB', (16, 16), COLOUR_SELECTED), None, 'selected'))
            grounds.append((Image.new('RGB', (16, 16), COLOUR_THREAT), None, 'threat'))
            for ground, terrain, how in grounds:
                plain = ground.copy()
                plain.paste(sprite, (0, 0), mask)
                found.append((plain, terrain, unit, how))
                if how != 'threat':
                    faded = ground.copy()
                    faded.paste(sprite, (0, 0), faded_mask)
                    found.append((canonical(faded), terrain, unit, 'faded ' + how if how else
                                  'faded'))
        return found


def board_square_box(col, row):
    return (col * 16, row * 16 + 14, col * 16 + 16, row * 16 + 30)


def read_board(shot, pictures):
    """The board on the screen: {(col, row): (terrain, unit, how)}. Most squares show one of their
    possible looks exactly; the others (under and beside the cursor, faded units, whose blending
    may round differently) are matched to the look they are nearest to."""
    board = {}
    for row in range(12):
        for col in range(20):
            square = shot.crop(board_square_box(col, row))
            exact = pictures.exact_looks.get(square.tobytes())
            if exact is not None:
                board[(col, row)] = exact
                continue
            best = None
            for picture, terrain, unit, how in pictures.candidates:
                score = sum(ImageStat.Stat(ImageChops.difference(square, picture)).sum)
                if best is None or score < best[0]:
                    best = (score, terrain, unit, how)
            board[(col, row)] = best[1:]
    return board


def cursor_mismatch(shot, square, picture, mask):
    """Pixels of the cursor picture, under mask, that the screen does not show around square."""
    col, row = square
    x, y = col * 16 - 1, row * 16 + 13
    region = Image.new('RGB', (18, 18), KEY)
    region.paste(shot.crop((max(x, 0), y, x + 18, y + 18)), (max(-x, 0), 0))
    diff = ImageChops.difference(region, picture)
    r, g, b = diff.split()
    differs = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    return ImageChops.multiply(differs, mask).histogram()[255]


def cursor_masks(picture):
    """What of the cursor picture must show, by board row: all of it, or only its outer ring,
    since the highlight of a threatened enemy is painted over the square after the cursor. On
    board row 0 the black line under the top bar covers the picture's top row; on row 11 the
    balance bar, drawn after the cursor, covers its bottom row."""
    whole = key_mask(picture)
    ring = whole.copy()
    ring.paste(0, (1, 1, 17, 17))

    def covered(box):
        masks = []
        for mask in (whole, ring):
            masked = mask.copy()
            masked.paste(0, box)
            masks.append(masked)
        return tuple(masks)

    masks = {row: (whole, ring) for row in range(12)}
    masks[0] = covered((0, 0, 18, 1))
    masks[11] = covered((0, 17, 18, 18))
    return masks


def find_cursor(shot, pictures, expected=None):
    """The square around which one of the two cursor pictures shows, and which; the expected
    square is looked at first."""
    squares = [expected] if expected else []
    squares += [(c, r) for r in range(12) for c in range(20)]
    for square in squares:
        for name, picture in (('cursor', pictures.cursor), ('move', pictures.move_cursor)):
            masks = pictures.cursor_masks[name][square[1]]
            if any(cursor_mismatch(shot, square, picture, mask) <= 2 for mask in masks):
                return square, name
    return None, None


def describe_board(board):
    letters = 'skamSKAM'
    terrain_letters = 'PGFWRNDL'
    lines = []
    for row in range(12):
        cells = []
        for col in range(20):
            terrain, unit, how = board[(col, row)]
            t = terrain_letters[terrain - 8] if terrain is not None else '*'
            u = letters[unit] if unit is not None else '.'
            mark = 'f' if how.startswith('faded') else ('s' if 'selected' in how else ' ')
            cells.append(t + u + mark)
        lines.append(' '.join(cells))
    return '\n'.join(lines)


# --- What a screen must show ---------------------------------------------------------------------

def check_loading_screen(shot):
    """Black, with "Loading" centred at y 110 and "This might take a while..." centred at y 140,
    in white; nothing else."""
    colours = {c for _, c in shot.getcolors(1 << 16)}
    if not colours <= {BLACK, WHITE} or WHITE not in colours:
        return 'the loading screen is not white text on black: colours %s' % sorted(colours)[:6]
    for top, bottom in ((110, 126), (140, 156)):
        line = shot.crop((0, top, 320, bottom))
        box = ImageChops.difference(line, Image.new('RGB', line.size, BLACK)).getbbox()
        if box is None:
            return 'no text at y %d' % top
        left, right = box[0], box[2] - 1
        if abs((left + right) - 319) > 3:
            return 'the text at y %d is not centred on x 160 (%d..%d)' % (top, left, right)
    outside = [shot.crop((0, 0, 320, 110)), shot.crop((0, 126, 320, 140)),
               shot.crop((0, 156, 320, 240))]
    for part in outside:
        if ImageChops.difference(part, Image.new('RGB', part.size, BLACK)).getbbox():
            return 'white pixels outside the two lines of text'
    return None


def check_title_page(shot, pictures, choice):
    """The title picture, the title text and band `choice` of the options; the hint line below
    y 230 is text and is only looked for."""
    bad = differing_pixels(shot, pictures.title_page(choice), (0, 0, 320, 230))
    if bad > 0:
        return 'the title page with option %d differs in %d pixels' % (choice, bad)
    hint = shot.crop((0, 230, 320, 240))
    if hint.getcolors(1 << 16) is None or not any(c == BLACK for _, c in hint.getcolors(1 << 16)):
        return 'no hint text at the bottom of the title page'
    return None


def check_credits_page(shot, pictures):
    page = pictures.credits_page()
    bad = differing_pixels(shot, page, (0, 0, 320, 118))
    if bad > 0:
        return 'the credits picture differs in %d pixels' % bad
    for top in (120, 135, 150, 200):
        line = shot.crop((0, top, 320, top + 13))
        colours = {c for _, c in line.getcolors(1 << 16)}
        if colours != {BLACK, WHITE}:
            return 'the credits line at y %d is not black text on white' % top
        box = ImageChops.difference(line, Image.new('RGB', line.size, WHITE)).getbbox()
        if abs((box[0] + box[2] - 1) - 319) > 3:
            return 'the credits line at y %d is not centred' % top
    for top, bottom in ((165, 198), (215, 240)):
        part = shot.crop((0, top, 320, bottom))
        if ImageChops.difference(part, Image.new('RGB', part.size, WHITE)).getbbox():
            return 'the credits page is not white between y %d and %d' % (top, bottom)
    return None


def panel_shown(shot):
    """The white panel with its black border, (80, 80) to (240, 160)."""
    px = shot.load()
    for x in range(80, 241, 8):
        if px[x, 80] != BLACK or px[x, 160] != BLACK:
            return False
    for y in range(80, 161, 8):
        if px[80, y] != BLACK or px[240, y] != BLACK:
            return False
    for x in range(82, 239, 4):
        for y in (81, 82, 158, 159):
            if px[x, y] != WHITE:
                return False
    return True


def panel_line(shot, top):
    return shot.crop((81, top, 240, top + 13))


def check_board_view(shot):
    """The in-game screen: the white top bar, the black line at row 13."""
    px = shot.load()
    if any(px[x, 13] != BLACK for x in range(0, 320, 4)):
        return 'no black line under the top bar'
    if any(px[x, 0] != WHITE for x in range(0, 320, 4)):
        return 'no white top bar'
    return None


# --- The X server, the program and its senses ----------------------------------------------------

class Display:
    def __init__(self, work, geometry='320x240x16'):
        self.work = work
        number_file = os.path.join(work, 'display-number')
        with open(number_file, 'w') as out, open(os.path.join(work, 'xvfb.log'), 'w') as log:
            # -displayfd: the server picks a free display itself and tells its number.
            # Auto-repeat is put a minute off: on a loaded machine a key held for a moment could
            # otherwise repeat, and the game would see two presses where a person made one.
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
        # Where the game's 320 x 240 picture is on the screen: at the top left, but for a wine
        # window, whose frame wine draws itself.
        self.origin = (0, 0)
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
        shot = Image.open(io.BytesIO(data))
        if shot.size != (320, 240):
            x, y = self.origin
            shot = shot.crop((x, y, x + 320, y + 240))
        return canonical(shot)

    def press(self, key, hold=KEY_HOLD):
        """Down, held a little (the game polls in a busy loop, but a press and its release in
        the same poll would cancel out), up."""
        self.xdotool('keydown', key)
        time.sleep(hold)
        self.xdotool('keyup', key)
        time.sleep(KEY_GAP)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Run:
    """One run of a program in a fresh directory that holds nothing but Data/."""

    def __init__(self, scenario, name, flavour, env=None, display=None, audio='disk',
                 data_link=True, wrapper=None, as_user=None, program=None, null_sound=True):
        self.scenario = scenario
        self.flavour = flavour
        self.base = os.path.join(scenario.work, name)
        again = 2
        while os.path.exists(self.base):
            self.base = os.path.join(scenario.work, '%s-%d' % (name, again))
            again += 1
        self.dir = os.path.join(self.base, 'run')
        os.makedirs(self.dir)
        if data_link:
            os.symlink(scenario.data, os.path.join(self.dir, 'Data'))
        self.log_path = os.path.join(self.dir, 'logfile.txt')
        self.display = display
        self.audio_path = os.path.join(self.base, 'audio.raw')
        self.audio_reader = None
        self.started = time.time()
        run_env = dict(display.env() if display else os.environ)
        run_env.update({
            # The X and SDL libraries leak at exit; the in-process tests look for leaks.
            'ASAN_OPTIONS': 'detect_leaks=0:exitcode=66',
            'UBSAN_OPTIONS': 'print_stacktrace=1:halt_on_error=1:exitcode=66',
        })
        if display is None:
            run_env['SDL_VIDEODRIVER'] = 'dummy'
        if audio == 'disk':
            # A named pipe: start-up blocks in opening the audio device, with the loading screen
            # showing, until the test starts to read the sound.
            self.fifo = os.path.join(self.base, 'audio.fifo')
            os.mkfifo(self.fifo)
            run_env.update({'SDL_AUDIODRIVER': 'disk', 'SDL_DISKAUDIOFILE': self.fifo,
                            'SDL_DISKAUDIODELAY': '10'})
        else:
            # None: the driver SDL chooses itself.
            self.fifo = None
            if audio is not None:
                run_env['SDL_AUDIODRIVER'] = audio
        command = scenario.emulator + [program or os.path.join(scenario.build, PROGRAMS[flavour])]
        if flavour == 'windows':
            command = self.under_wine(run_env, command[0], null_sound)
        if env:
            run_env.update(env)
        self.output_path = os.path.join(self.base, 'output.txt')
        if wrapper:
            command = wrapper + command
        if as_user is not None:
            command = ['setpriv', '--reuid=%d' % as_user, '--regid=%d' % as_user,
                       '--clear-groups'] + command
        with open(self.output_path, 'w') as output:
            self.process = subprocess.Popen(command, cwd=self.dir, env=run_env, stdout=output,
                                            stderr=subprocess.STDOUT,
                                            start_new_session=True)

    def under_wine(self, run_env, program, null_sound):
        """The program beside Data/, as players have it (SDL's entry glue writes stdout.txt and
        stderr.txt beside the program), run by wine in the scenario's prefix, with a home of its
        own whose ALSA set-up has a null sound device unless null_sound is false. Video goes
        through SDL's windib driver: the DirectX one shows nothing in Xvfb."""
        exe = os.path.join(self.dir, os.path.basename(program))
        try:
            os.link(program, exe)
        except OSError:
            shutil.copy2(program, exe)
        home = os.path.join(self.base, 'home')
        wine.make_home(home, null_sound)
        run_env.update(wine.wine_env(self.scenario.wine_prefix(), home))
        if run_env.get('SDL_VIDEODRIVER') != 'dummy':
            run_env['SDL_VIDEODRIVER'] = 'windib'
        return [wine.WINE, exe]

    def windows(self):
        """The X windows named as the game names its window."""
        return subprocess.run(['xdotool', 'search', '--name', '^Corvanth$'],
                              env=self.display.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout.split()

    def find_window(self):
        """A wine window is framed by wine itself (there is no window manager): the game's
        picture is its client area, inside the border and under the caption."""
        deadline = time.time() + SCREEN_TIMEOUT
        while time.time() < deadline:
            for window in self.windows():
                geometry = subprocess.run(
                    ['xdotool', 'getwindowgeometry', '--shell', window], env=self.display.env(),
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
                values = dict(line.split('=', 1) for line in geometry.split())
                x, y = int(values['X']), int(values['Y'])
                width, height = int(values['WIDTH']), int(values['HEIGHT'])
                if width >= 320 and height >= 240:
                    border = (width - 320) // 2
                    self.display.origin = (x + border, y + height - 240 - border)
                    return
            if self.process.poll() is not None:
                raise Failure('%s ended (status %s) before its window showed' %
                              (self.flavour, self.process.returncode))
            time.sleep(0.25)
        raise Failure('no window named "Corvanth" after %d s' % SCREEN_TIMEOUT)

    def focus(self):
        """Without a window manager, key presses reach a wine window only once it has the
        focus."""
        if self.flavour == 'windows':
            for window in self.windows():
                self.display.xdotool('windowfocus', '--sync', window)

    # The log and the end of the run.

    def raw_log(self):
        with open(self.log_path, 'rb') as f:
            return f.read()

    def check_line_ends(self):
        """The Windows program writes its log in text mode: CR LF; the Linux ones LF alone."""
        data = self.raw_log()
        lf_alone = data.count(b'\n') - data.count(b'\r\n')
        if self.flavour == 'windows':
            if lf_alone or not data.endswith(b'\r\n'):
                raise Failure('the log has %d lines that do not end in CR LF' % (lf_alone or 1))
        elif b'\r' in data:
            raise Failure('the log has a CR')

    def log(self):
        try:
            with open(self.log_path, newline='') as f:
                return f.read().replace('\r\n', '\n').split('\n')[:-1]
        except FileNotFoundError:
            return []

    def wait_log(self, line, timeout=STARTUP_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if line in self.log():
                return
            if self.process.poll() is not None:
                if line in self.log():
                    return
                raise Failure('%s ended (status %s) before its log showed "%s"; log:\n%s\n%s' %
                              (self.flavour, self.process.returncode, line,
                               '\n'.join(self.log()), self.output()))
            time.sleep(0.1)
        raise Failure('after %d s the log still lacks "%s"; log:\n%s' %
                      (timeout, line, '\n'.join(self.log())))

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure('%s did not end within %d s' % (self.flavour, timeout))

    def output(self):
        with open(self.output_path, errors='replace') as f:
            return f.read()

    def check_no_sanitizer_report(self):
        text = self.output()
        for marker in ('ERROR: AddressSanitizer', 'runtime error:', 'ERROR: LeakSanitizer'):
            if marker in text:
                raise Failure('the sanitizers reported a fault:\n' + text[-4000:])

    def check_normal_end(self, status):
        self.check_no_sanitizer_report()
        if status != 0:
            raise Failure('exit status %s, not 0; output:\n%s' % (status, self.output()[-2000:]))
        log = self.log()
        if log[-len(SHUTDOWN_LINES):] != SHUTDOWN_LINES:
            raise Failure('the log does not end with the shut-down lines:\n' +
                          '\n'.join(log[-10:]))
        if FATAL_LINE in log:
            raise Failure('the log tells of a fatal error:\n' + '\n'.join(log))
        self.check_line_ends()

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.audio_reader is not None and self.audio_reader.poll() is None:
            self.audio_reader.kill()
            self.audio_reader.wait()

    # Sound.

    def start_listening(self):
        """Reads what the mixer plays into audio.raw; until then the program waits in its
        start-up, with the loading screen up."""
        self.audio_reader = subprocess.Popen(['cat', self.fifo],
                                             stdout=open(self.audio_path, 'wb'))

    def recent_loudness(self, seconds=0.35):
        """RMS of the newest samples the mixer wrote."""
        frames = int(seconds * AUDIO_RATE)
        with open(self.audio_path, 'rb') as f:
            f.seek(0, os.SEEK_END)
            size = f.tell() - f.tell() % AUDIO_FRAME
            if size < frames * AUDIO_FRAME:
                raise Failure('only %d bytes of sound were captured' % size)
            f.seek(size - frames * AUDIO_FRAME)
            data = f.read(frames * AUDIO_FRAME)
        samples = struct.unpack('<%dh' % (len(data) // 2), data)
        return math.sqrt(sum(s * s for s in samples) / len(samples))

    def audio_bytes(self):
        return os.path.getsize(self.audio_path)

    # The screen.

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

    def press(self, key, hold=KEY_HOLD):
        self.display.press(key, hold)


class Scenario:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.data = os.path.realpath(os.environ.get('CORVANTH_DATA',
                                                    os.path.join(source, 'Data')))
        # A program built for another processor runs through this, e.g. "qemu-arm -cpu arm926".
        self.emulator = os.environ.get('CORVANTH_EMULATOR', '').split()
        self.work = tempfile.mkdtemp(prefix='corvanth-e2e-')
        os.chmod(self.work, 0o755)
        self.runs = []
        self.displays = []
        self.shots = 0
        self.pictures = None
        self.wine = None

    def wine_prefix(self):
        """A copy of the test run's wine prefix, made at the scenario's first wine run; its runs
        follow one another, so they share it."""
        if self.wine is None:
            template = os.environ.get('CORVANTH_WINE_PREFIX')
            if not template:
                raise Failure('CORVANTH_WINE_PREFIX names no wine prefix to copy')
            self.wine = os.path.join(self.work, 'wine-prefix')
            wine.copy_prefix(template, self.wine)
        return self.wine

    def check_ready(self, flavours, needs_x=True):
        for flavour in flavours:
            program = os.path.join(self.build, PROGRAMS[flavour])
            if not os.access(program, os.X_OK):
                raise Skip('%s is not built' % program)
        missing = [f for f, _ in DATA_FILES if not os.path.isfile(os.path.join(self.data, f))]
        if missing:
            raise Skip('Data/ is not complete yet (no %s)' % ', '.join(missing[:3]))
        for tool in ('Xvfb', 'xdotool', 'import') if needs_x else ():
            if shutil.which(tool) is None:
                raise Failure('%s is missing (scripts/install-deps test installs it)' % tool)
        if 'windows' in flavours and not os.access(wine.WINE, os.X_OK):
            raise Failure('%s is missing (scripts/install-deps windows installs it)' % wine.WINE)
        self.pictures = Pictures(self.data)

    def display(self, geometry='320x240x16'):
        d = Display(self.work, geometry)
        self.displays.append(d)
        return d

    def run(self, *args, **kwargs):
        r = Run(self, *args, **kwargs)
        self.runs.append(r)
        return r

    def keep(self, shot, what):
        if shot is None:
            return None
        self.shots += 1
        path = os.path.join(self.work, 'shot-%02d-%s.png' % (self.shots, what.replace(' ', '-')))
        shot.save(path)
        return path

    def close(self, keep):
        for r in self.runs:
            r.stop()
        for d in self.displays:
            d.stop()
        if self.wine is not None:
            wine.stop_prefix(self.wine)
        if not keep:
            shutil.rmtree(self.work, ignore_errors=True)


# --- Steps shared by the scenarios ------------------------------------------------------------

def start_to_title(scenario, name, flavour, check_loading=False, timeout=STARTUP_TIMEOUT,
                   **kwargs):
    """Starts the program in a window; returns the run once the title page shows option 0."""
    display = scenario.display(WINE_SCREEN if flavour == 'windows' else '320x240x16')
    run = scenario.run(name, flavour, display=display, **kwargs)
    run.wait_log('Starting up mixer', timeout)
    if flavour == 'windows':
        run.find_window()
    if check_loading:
        # Start-up now waits for the audio device, with the loading screen up.
        run.wait_screen(check_loading_screen, 'loading screen')
    if run.fifo:
        run.start_listening()
    run.wait_log('startup_game done', timeout)
    run.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0), 'title page option 0',
                    timeout=timeout)
    run.focus()
    return run


def choose_option(run, option, confirm=True):
    """From option 0 on the title page: (B) until the option shows, then (A)."""
    pictures = run.scenario.pictures
    for shown in range(1, option + 1):
        run.press('x')
        run.wait_screen(lambda s, c=shown: check_title_page(s, pictures, c),
                        'title page option %d' % shown)
    if confirm:
        run.press('z')


def leave_through_option_5(run):
    choose_option(run, 5)
    status = run.wait_exit()
    run.check_normal_end(status)
    return status


def check_game_log(run, dark_cpu, light_cpu, games=1):
    log = run.log()
    if log.count('New game started.') != games:
        raise Failure('the log shows %d games, not %d' % (log.count('New game started.'), games))
    at = log.index('New game started.')
    expected = ['P1 is cpu: %s' % ('yes' if dark_cpu else 'no'),
                'P2 is cpu: %s' % ('yes' if light_cpu else 'no')]
    if log[at + 1:at + 3] != expected:
        raise Failure('the game was logged as %s, not %s' % (log[at + 1:at + 3], expected))


def check_hand_over(trace_path):
    """The handheld program's end, as strace saw it: into /usr/gp2x, then the menu program with
    its path as its only argument."""
    with open(trace_path) as f:
        trace = f.read()
    if 'chdir("/usr/gp2x")' not in trace:
        raise Failure('the handheld program did not change into /usr/gp2x:\n' + trace[-2000:])
    if 'execve("/usr/gp2x/gp2xmenu", ["/usr/gp2x/gp2xmenu"]' not in trace:
        raise Failure('the handheld program did not start /usr/gp2x/gp2xmenu:\n' +
                      trace[-2000:])


# --- Scenarios --------------------------------------------------------------------------------

def scenario_title(scenario, flavour):
    """Loading screen, title page, the six options with (B), the credits and back, and leaving
    with option 5: status 0 and the log complete. The handheld program then tries to hand over
    to the handheld's menu program, which is missing here."""
    pictures = scenario.pictures
    wrapper = None
    trace = os.path.join(scenario.work, flavour + '-strace.txt')
    if flavour == 'handheld' and shutil.which('strace'):
        wrapper = ['strace', '-f', '-qq', '-e', 'trace=chdir,execve', '-o', trace]
    run = start_to_title(scenario, flavour + '-title', flavour, check_loading=True,
                         wrapper=wrapper)
    # Six presses of (B) walk through the options and back to the first.
    for step in range(1, 7):
        run.press('x')
        run.wait_screen(lambda s, c=step % 6: check_title_page(s, pictures, c),
                        'title page option %d' % (step % 6))
    # Select does nothing here.
    run.press('Tab')
    time.sleep(0.5)
    problem = check_title_page(run.display.shot(), pictures, 0)
    if problem:
        raise Failure('Tab changed the title page: ' + problem)
    # The credits, and back to the title page at its first option.
    choose_option(run, 4)
    run.wait_screen(lambda s: check_credits_page(s, pictures), 'credits page')
    run.press('x')
    time.sleep(0.5)
    problem = check_credits_page(run.display.shot(), pictures)
    if problem:
        raise Failure('(B) closed the credits page: ' + problem)
    run.press('z')
    run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page after the credits')
    status = leave_through_option_5(run)
    if wrapper:
        check_hand_over(trace)
    elif flavour == 'handheld':
        note('strace is not installed: the hand-over itself was not watched')
    if 'New game started.' in run.log():
        raise Failure('a game was started')
    return 'status %d' % status


def scenario_volume(scenario, flavour):
    """The title music, captured through the disk driver: Page Down until it falls silent (8
    presses from the start volume 64), Page Up brings it back."""
    run = start_to_title(scenario, flavour + '-volume', flavour)
    time.sleep(1.5)
    levels = [run.recent_loudness()]
    if levels[0] < 50:
        raise Failure('the title music is not heard: RMS %.1f' % levels[0])
    presses = 0
    while levels[-1] > 0.5:
        if presses == 12:
            raise Failure('still not silent after 12 presses of Page Down: %s' % levels)
        run.press('Next')
        presses += 1
        time.sleep(0.8)
        levels.append(run.recent_loudness())
    if presses != 8:
        raise Failure('silent after %d presses of Page Down, not 8: RMS %s' %
                      (presses, ['%.0f' % v for v in levels]))
    # Silence stays silence: the volume is at its floor.
    run.press('Next')
    time.sleep(0.8)
    if run.recent_loudness() > 0.5:
        raise Failure('a ninth Page Down brought sound back')
    run.press('Prior')
    time.sleep(0.8)
    back = run.recent_loudness()
    if back < 5:
        raise Failure('Page Up did not bring the music back: RMS %.1f' % back)
    growing = run.audio_bytes()
    time.sleep(1.0)
    if run.audio_bytes() <= growing:
        raise Failure('the mixer stopped writing sound')
    leave_through_option_5(run)
    return 'RMS by press: %s; after Page Up %.0f' % (' '.join('%.0f' % v for v in levels), back)


def scenario_computer(scenario, flavour):
    """Option 3: the computer plays both sides with no input until the victory panel; (A) there
    brings the title page back; option 5 leaves."""
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-computer', flavour)
    choose_option(run, 3)
    run.wait_log('New game started.', 30)
    started = time.time()
    check_game_log(run, True, True)
    victory = wait_for_victory(run, COMPUTER_GAME_TIMEOUT)
    duration = time.time() - started
    note('%s: the computer game took %.0f s' % (flavour, duration))
    if duration > 600:
        note('%s: the computer game took over 10 minutes' % flavour)
    run.press('z')
    run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page after the victory')
    leave_through_option_5(run)
    return 'the computer game took %.0f s; %s' % (duration, victory)


def scenario_startup(scenario, flavour):
    """The whole log of a start-up to the title page and of leaving it with Escape, line for line
    and with the platform's line ends; status 0; nothing left beside Data/ but the log."""
    run = start_to_title(scenario, flavour + '-startup', flavour)
    run.press('Escape')
    status = run.wait_exit()
    run.check_normal_end(status)
    expected = startup_log(flavour) + [re.escape(line) for line in SHUTDOWN_LINES]
    log = run.log()
    if len(log) != len(expected) or not all(re.fullmatch(e, l) for e, l in zip(expected, log)):
        raise Failure('the log differs from a good start-up and shut-down:\n%s' % '\n'.join(log))
    if directory_listing(run.dir) != expected_listing(flavour):
        raise Failure('the run left %s' % directory_listing(run.dir))
    return 'status %d, %d log lines' % (status, len(log))


def wait_for_victory(run, timeout):
    """The victory panel: a panel over the board that stays, unchanged, for 3 s (a computer
    side's banner shows for 0.9 s)."""
    deadline = time.time() + timeout
    steady_since = None
    last = None
    while time.time() < deadline:
        if run.process.poll() is not None:
            raise Failure('the program ended during the game (status %s)' %
                          run.process.returncode)
        shot = run.display.shot()
        if panel_shown(shot) and last is not None and count_differences(shot, last) == 0:
            if steady_since is None:
                steady_since = time.time()
            elif time.time() - steady_since >= 3:
                return 'victory panel reached'
        else:
            steady_since = None
        last = shot
        time.sleep(0.5)
    path = run.scenario.keep(last, 'no victory')
    raise Failure('no victory panel after %d s (screenshot %s)' % (timeout, path))


# The game between two humans -----------------------------------------------------------------

STEPS = [(-1, -1), (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0)]


def side_of(unit):
    return unit // 4


def path_to_enemy(board, start, side):
    """Shortest walk from start to a square next to an enemy unit, over empty Plain and
    Grasslands, or Forest that is to be cleared on the way (dearer: a clearing ends the move and
    may fail); [] when start is next to one already, None when there is no way."""
    def next_to_enemy(square):
        return adjacent_enemy(board, square, side) is not None

    costs = {start: 0}
    came_from = {start: None}
    frontier = [(0, start)]
    while frontier:
        cost, square = heapq.heappop(frontier)
        if cost > costs[square]:
            continue
        if next_to_enemy(square):
            path = []
            while square != start:
                path.append(square)
                square = came_from[square]
            return list(reversed(path))
        for dx, dy in STEPS:
            step = (square[0] + dx, square[1] + dy)
            if step not in board:
                continue
            terrain, unit, _ = board[step]
            if unit is not None or terrain not in (8, 9, 10):
                continue
            new_cost = cost + (3 if terrain == 10 else 1)
            if step not in costs or new_cost < costs[step]:
                costs[step] = new_cost
                came_from[step] = square
                heapq.heappush(frontier, (new_cost, step))
    return None


def adjacent_enemy(board, square, side):
    for dx, dy in STEPS:
        other = (square[0] + dx, square[1] + dy)
        if other in board and board[other][1] is not None and side_of(board[other][1]) != side:
            return other
    return None


class Humans:
    """A game between two humans, played with the cursor keys from where the cursor starts."""

    def __init__(self, run):
        self.run = run
        self.pictures = run.scenario.pictures
        self.cursor = (10, 6)
        self.board = None
        self.last_shot = None
        self.banner_lines = []
        self.banner_presses = []

    def shot_board(self):
        shot = self.run.wait_screen(lambda s: None if not panel_shown(s) and
                                    check_board_view(s) is None else 'no board view',
                                    'board view')
        self.board = read_board(shot, self.pictures)
        return self.board

    def settle(self):
        """Waits until the screen has stayed the same for 1.2 s, longer than any single pause
        of the rules (a step, capture or attack has finished), then reads the board."""
        last = None
        steady_since = None
        deadline = time.time() + SCREEN_TIMEOUT
        while time.time() < deadline:
            taken = time.time()
            shot = self.run.display.shot()
            if last is not None and count_differences(shot, last) == 0 and not panel_shown(shot):
                if taken - steady_since >= 1.2:
                    self.board = read_board(shot, self.pictures)
                    self.last_shot = shot
                    return shot
            else:
                steady_since = taken
            last = shot
            time.sleep(0.3)
        raise Failure('the screen never settled (screenshot %s)' %
                      self.run.scenario.keep(last, 'unsettled'))

    def dismiss_banner(self):
        shot = self.run.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                                    'turn banner')
        self.banner_lines.append((panel_line(shot, 96), panel_line(shot, 120)))
        # The banner waits for a fresh press: no action first, then a press, then its release.
        # Tab's end action outlives its release, so after a Tab the first press only clears it.
        for presses in range(1, 4):
            self.run.press('z')
            try:
                self.run.wait_screen(lambda s: None if not panel_shown(s) else 'the banner stays',
                                     'board after the banner', timeout=1.5, keep=presses == 3)
                return presses
            except Failure:
                if presses == 3:
                    raise

    def move_cursor(self, target):
        for attempt in range(3):
            dx = target[0] - self.cursor[0]
            dy = target[1] - self.cursor[1]
            keys = (['Right' if dx > 0 else 'Left'] * abs(dx) +
                    ['Down' if dy > 0 else 'Up'] * abs(dy))
            for key in keys:
                self.run.press(key, hold=0.08)
            time.sleep(0.3)
            shot = self.run.display.shot()
            seen, _ = find_cursor(shot, self.pictures, target)
            if seen is None:
                raise Failure('no cursor on the screen (%s)' %
                              self.run.scenario.keep(shot, 'no cursor'))
            self.cursor = seen
            if seen == target:
                return
        raise Failure('the cursor stays at %s, not %s' % (self.cursor, target))

    def select(self, square):
        self.move_cursor(square)
        self.run.press('z')
        self.settle()
        terrain, unit, how = self.board[square]
        if 'selected' not in how:
            raise Failure('the unit at %s was not shown selected:\n%s' %
                          (square, describe_board(self.board)))
        if not self.selected():
            raise Failure('the status line is not on the selection colour')

    def selected(self):
        """Whether a unit is selected: the status line, redrawn on every pass, lies on the
        selection colour then (the highlight on the board outlives a selection)."""
        return self.last_shot.getpixel((319, 239)) == COLOUR_SELECTED

    def attack(self, attacker, target):
        unit = self.board[attacker][1]
        enemy = self.board[target][1]
        self.move_cursor(target)
        self.run.press('z')
        time.sleep(1.0)
        self.settle()
        at_attacker = self.board[attacker]
        at_target = self.board[target]
        if at_target[1] == unit and at_attacker[1] is None:
            outcome = 'killed the enemy and moved in'
            now = at_target
        elif at_attacker[1] == unit and at_target[1] == enemy:
            outcome = 'missed'
            now = at_attacker
        else:
            raise Failure('after the attack from %s on %s the board reads:\n%s' %
                          (attacker, target, describe_board(self.board)))
        if not now[2].startswith('faded'):
            raise Failure("the attacker's move is not over after its attack:\n" +
                          describe_board(self.board))
        return outcome


def play_side_turn(game, side):
    """One human side's turn: a unit next to an enemy attacks it; otherwise the unit with the
    shortest way walks towards the enemy (a Soldier two steps, the others one) and Tab ends the
    turn. Returns the attack's outcome, or None."""
    run = game.run
    board = game.shot_board()
    own = sorted(square for square, (_, unit, how) in board.items()
                 if unit is not None and side_of(unit) == side and not how.startswith('faded'))
    for square in own:
        target = adjacent_enemy(board, square, side)
        if target:
            game.select(square)
            return game.attack(square, target)
    best = None
    for square in own:
        path = path_to_enemy(board, square, side)
        if path and (best is None or len(path) < len(best[1])):
            best = (square, path)
    if best is None:
        run.press('Tab')
        return None
    mover, path = best
    unit = board[mover][1]
    game.select(mover)
    steps = 2 if unit % 4 == 0 else 1
    while path and steps > 0:
        step = path[0]
        forest = game.board[step][0] == 10
        game.move_cursor(step)
        run.press('z')
        if forest:
            time.sleep(1.0)
        game.settle()
        steps -= 1
        if game.board[step][1] == unit and game.board[mover][1] is None:
            mover = step
        elif forest and game.board[mover][1] == unit:
            note('a forest clearing at %s failed' % (step,))
        else:
            raise Failure('the unit did not step from %s to %s:\n%s' %
                          (mover, step, describe_board(game.board)))
        if forest:
            if game.board[step][1] == unit and game.board[step][0] is not None and \
                    game.board[step][0] != 8:
                raise Failure('the cleared forest at %s is not Plain' % (step,))
            break
        target = adjacent_enemy(game.board, mover, side)
        if target:
            if not game.selected():
                game.select(mover)
            return game.attack(mover, target)
        if not game.selected():
            break
        path = path_to_enemy(game.board, mover, side)
    if game.selected():
        # Still selected with no way on: (B) ends its move. Held on into the next pass, it then
        # opens the stats panel of the unit under the cursor; a fresh press closes it.
        run.press('x')
        time.sleep(0.5)
        if panel_shown(run.display.shot()):
            run.press('z')
            run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                            'board after the stats panel')
        game.settle()
        if game.selected():
            raise Failure('(B) did not end the move of the unit at %s' % (mover,))
    run.press('Tab')
    return None


def scenario_humans(scenario, flavour):
    """Two humans: banners, a unit selected, stepped and attacking, turns ended with Tab, the
    stats panel, and Escape back to the title page."""
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-humans', flavour)
    run.press('z')
    run.wait_log('New game started.', 30)
    check_game_log(run, False, False)
    game = Humans(run)
    game.dismiss_banner()
    board = game.shot_board()
    seen, _ = find_cursor(run.display.shot(), pictures, (10, 6))
    if seen != (10, 6):
        raise Failure('the cursor starts at %s, not (10, 6)' % (seen,))
    dark = sorted(s for s, (_, u, _) in board.items() if u is not None and u < 4)
    light = sorted(s for s, (_, u, _) in board.items() if u is not None and u >= 4)
    if len(dark) != 8 or len(light) != 8 or any(c > 2 for c, _ in dark) or \
            any(c < 17 for c, _ in light):
        raise Failure('the armies do not stand at their edges:\n' + describe_board(board))
    home_dark = min(r for _, r in dark)
    home_light = min(r for _, r in light)
    if board[(1, home_dark + 1)][0] != 14 or board[(18, home_light + 1)][0] != 15:
        raise Failure('the home castles are not beside the armies:\n' + describe_board(board))

    # The stats panel of an enemy unit, opened with (B) and closed with a fresh press.
    game.move_cursor((17, home_light))
    run.press('x')
    run.wait_screen(lambda s: None if panel_shown(s) else 'no panel', 'stats panel')
    run.press('z')
    run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                    'board after the stats panel')

    # The Dark's turn 1 began with the banner above. Each side walks the unit nearest to the
    # enemy towards it, ends its turn with Tab, until a unit stands next to an enemy and attacks.
    outcome = None
    side = 0
    for turn in range(30):
        if turn > 0:
            game.banner_presses.append(game.dismiss_banner())
        outcome = play_side_turn(game, side)
        if outcome is not None:
            break
        side = 1 - side
    if outcome is None:
        raise Failure('no attack after 30 side turns:\n' + describe_board(game.board))
    # "** The Dark **" and "-- The Light --" take turns; "Turn: 1" twice, then "Turn: 2". Should
    # the attack have come early, Tab ends turns until three banners were seen.
    while len(game.banner_lines) < 3:
        run.press('Tab')
        game.banner_presses.append(game.dismiss_banner())
    banners = game.banner_lines
    if count_differences(banners[0][0], banners[1][0]) == 0 or \
            count_differences(banners[0][0], banners[2][0]) != 0:
        raise Failure('the banners do not name the sides in turn')
    if count_differences(banners[0][1], banners[1][1]) != 0 or \
            count_differences(banners[0][1], banners[2][1]) == 0:
        raise Failure('the banners do not count the turns')

    # Escape leaves the game for the title page.
    run.press('Escape')
    run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page after Escape')
    leave_through_option_5(run)
    return 'an attack in side turn %d: %s; %d banners, presses to dismiss after Tab: %s' % (
        turn + 1, outcome, len(banners), game.banner_presses)


# Start-up faults --------------------------------------------------------------------------------

def directory_listing(path):
    found = []
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(root, name), path))
    return sorted(found)


def expected_listing(flavour):
    """What a run leaves beside Data/: the log (and the Windows program itself; its stdout.txt
    and stderr.txt stay empty and are removed at exit)."""
    return sorted(['Data', 'logfile.txt'] + (['corvanth.exe'] if flavour == 'windows' else []))


def fatal_run(scenario, name, flavour, data, message, env=None, audio='dummy', null_sound=True):
    """A start-up that must end through the fatal path: message, the fatal line, the shut-down
    lines; status 1; only logfile.txt appears beside Data/. The Windows program starts in a
    window, as players start it; the Linux ones under the dummy video driver."""
    display = scenario.display() if flavour == 'windows' else None
    run = scenario.run(name, flavour, audio=audio, data_link=False, env=env,
                       null_sound=null_sound, display=display)
    os.symlink(data, os.path.join(run.dir, 'Data'))
    status = run.wait_exit(STARTUP_TIMEOUT)
    run.check_no_sanitizer_report()
    log = run.log()
    problems = []
    if status != 1:
        problems.append('status %s, not 1' % status)
    if log[:len(STARTUP_LINES)] != STARTUP_LINES:
        problems.append('the log does not begin with the header and first steps')
    if FATAL_LINE not in log:
        problems.append('no "%s"' % FATAL_LINE)
    else:
        at = log.index(FATAL_LINE)
        expected_message = message.split('\n')
        if log[at - len(expected_message):at] != expected_message:
            problems.append('the message before the fatal line is %r, not %r' %
                            (log[at - len(expected_message):at], expected_message))
        if log[at + 1:] != SHUTDOWN_LINES:
            problems.append('after the fatal line comes %r' % log[at + 1:])
    listing = directory_listing(run.dir)
    if listing != expected_listing(flavour):
        problems.append('the directory holds %s' % listing)
    try:
        run.check_line_ends()
    except Failure as failure:
        problems.append(str(failure))
    if problems:
        raise Failure('%s: %s; log:\n%s' % (name, '; '.join(problems), '\n'.join(log)))
    return status


def data_fault(scenario, flavour, kind, name, message):
    """A start-up with Data/ whole but for one file, missing or corrupt."""
    data = os.path.join(scenario.work, '%s-data-%s-%s' % (flavour, kind, name))
    os.makedirs(data)
    for other, _ in DATA_FILES:
        if other != name:
            os.symlink(os.path.join(scenario.data, other), os.path.join(data, other))
    if kind == 'corrupt':
        with open(os.path.join(data, name), 'wb') as f:
            f.write(b'this is not a %s file\n' % name.encode())
    fatal_run(scenario, '%s-%s-%s' % (flavour, kind, name), flavour, data, message)


def scenario_faults(scenario, flavour):
    """Every data file missing, and every one corrupt; no usable audio device; a directory where
    the log cannot be written."""
    results = []
    checked = 0
    for kind in ('missing', 'corrupt'):
        for name, message in DATA_FILES:
            data_fault(scenario, flavour, kind, name, message)
            checked += 1
    results.append('%d data faults' % checked)

    # No usable audio device, two ways: a driver SDL does not have, and the disk driver told to
    # write where it cannot.
    for name, env, reason in (
            ('nonexistent', {'SDL_AUDIODRIVER': 'nonexistent'}, 'No available audio device'),
            ('unwritable', {'SDL_AUDIODRIVER': 'disk',
                            'SDL_DISKAUDIOFILE': '/nonexistent/corvanth/audio'},
             "Couldn't open /nonexistent/corvanth/audio")):
        fatal_run(scenario, '%s-audio-%s' % (flavour, name), flavour, scenario.data,
                  'Unable to initialize audio: %s\n' % reason, env=env)
        checked += 1
    results.append('2 audio faults')

    # A directory where the log cannot be written: the game runs without a log. Root writes
    # anywhere, so the program then runs as nobody.
    display = scenario.display()
    as_user = None
    if os.geteuid() == 0:
        as_user = 65534
    run = scenario.run(flavour + '-read-only', flavour, display=display, as_user=as_user)
    if as_user is not None:
        os.chmod(run.base, 0o777)
        os.chmod(run.fifo, 0o666)
    os.chmod(run.dir, stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP |
             stat.S_IROTH | stat.S_IXOTH)
    # With no log there is no step to wait for: the sound device opens, then the title page.
    run.start_listening()
    run.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0),
                    'title page without a log', timeout=STARTUP_TIMEOUT)
    choose_option(run, 5)
    status = run.wait_exit()
    run.check_no_sanitizer_report()
    if status != 0:
        raise Failure('without a log the program ended with status %s, not 0:\n%s' %
                      (status, run.output()[-2000:]))
    if directory_listing(run.dir) != ['Data']:
        raise Failure('the read-only directory holds %s' % directory_listing(run.dir))
    results.append('read-only directory: title page, option 5, status 0')
    return '; '.join(results)


# One fault for each kind of loader: the font, a BMP and a PNG picture, a sound, an Ogg Vorbis and
# a MOD tune. The loaders' faults are the same code on every platform (the faults scenario takes
# every file in turn); here the Windows program's own fatal path is what is tested.
WINE_DATA_FAULTS = [('missing', 'arcadepi.ttf'), ('corrupt', 'tiles.bmp'),
                    ('missing', 'title.png'), ('corrupt', 'hit.wav'), ('missing', 'creek.ogg'),
                    ('corrupt', 'spacemaz.mod')]


def scenario_wine_faults(scenario, flavour):
    """The Windows program's fatal path, in a window under wine: a missing or corrupt file of
    each kind; SDL's default sound driver where wine finds no sound device, and where ALSA's
    default device is a null one."""
    messages = dict(DATA_FILES)
    for kind, name in WINE_DATA_FAULTS:
        data_fault(scenario, flavour, kind, name, messages[name])
    fatal_run(scenario, flavour + '-audio-no-device', flavour, scenario.data,
              'Unable to initialize audio: %s\n' % WINE_NO_SOUND_DEVICE, audio=None,
              null_sound=False)
    run = start_to_title(scenario, flavour + '-audio-null-device', flavour, audio=None)
    leave_through_option_5(run)
    return '%d data faults; the default sound driver: fatal without a device, plays into a ' \
        'null one' % len(WINE_DATA_FAULTS)


# The last file of all missing, so that every step of start-up before it runs, and a corrupt tune
# of each format.
HEADLESS_DATA_FAULTS = [('missing', 'fastelmo.ogg'), ('corrupt', 'creek.ogg'),
                        ('corrupt', 'pyramid.mod')]


def scenario_headless(scenario, flavour):
    """The real program with no window, under SDL's dummy video and audio drivers, as a program
    built for another processor runs here (through CORVANTH_EMULATOR): a good start-up logs every
    step, line for line, with the platform's line ends, and stays on the title page (where no key
    can reach it); a missing or corrupt tune ends it through the fatal path."""
    run = scenario.run(flavour + '-headless', flavour, audio='dummy')
    run.wait_log('startup_game done')
    expected = startup_log(flavour)
    log = run.log()
    if len(log) != len(expected) or not all(re.fullmatch(e, l) for e, l in zip(expected, log)):
        raise Failure('the log differs from a good start-up:\n%s' % '\n'.join(log))
    run.check_line_ends()
    if run.process.poll() is not None:
        raise Failure('the program ended (status %s) instead of staying on the title page:\n%s'
                      % (run.process.returncode, run.output()[-2000:]))
    run.check_no_sanitizer_report()
    run.stop()
    messages = dict(DATA_FILES)
    for kind, name in HEADLESS_DATA_FAULTS:
        data_fault(scenario, flavour, kind, name, messages[name])
    return '%d log lines to the title page; %s' % (
        len(log), ', '.join('%s %s: fatal path' % fault for fault in HEADLESS_DATA_FAULTS))


def scenario_memcheck(scenario, flavour):
    """The program of a plain build (MEMCHECK_PROGRAM_DIR) under valgrind's memcheck, through a
    game the computer plays on both sides: no invalid read or write, no use of an undefined
    value, nothing freed wrongly. Leaks are not looked at: the X and sound libraries keep
    memory to the end."""
    program = os.path.join(os.environ['MEMCHECK_PROGRAM_DIR'], PROGRAMS[flavour])
    report = os.path.join(scenario.work, flavour + '-valgrind.txt')
    wrapper = ['valgrind', '--tool=memcheck', '--error-exitcode=99', '--leak-check=no',
               '--num-callers=30', '--log-file=' + report]
    slow = 10 * 60
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-memcheck', flavour, wrapper=wrapper,
                         program=program, timeout=slow)
    choose_option(run, 3)
    run.wait_log('New game started.', slow)
    started = time.time()
    wait_for_victory(run, COMPUTER_GAME_TIMEOUT * 2)
    duration = time.time() - started
    run.press('z')
    run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page after the victory',
                    timeout=slow)
    choose_option(run, 5)
    status = run.wait_exit(slow)
    with open(report, errors='replace') as f:
        text = f.read()
    summary = [line for line in text.split('\n') if 'ERROR SUMMARY' in line]
    if status != 0 or not summary or ' 0 errors' not in summary[-1]:
        raise Failure('memcheck found errors (status %s):\n%s' % (status, text[-6000:]))
    run.check_normal_end(status)
    return 'the game under memcheck took %.0f s; %s' % (duration, summary[-1].split('== ')[-1])


# The two humans' game walks a battlefield that the program makes anew from the time at every
# start, so no two runs meet the same board; a board on which the walk loses its way is tried once
# more on a new one (the first failure is still printed, and its screenshots kept).
ATTEMPTS = {'humans': 2}

SCENARIOS = {
    'title': scenario_title,
    'volume': scenario_volume,
    'humans': scenario_humans,
    'computer': scenario_computer,
    'faults': scenario_faults,
    'memcheck': scenario_memcheck,
    'startup': scenario_startup,
    'wine_faults': scenario_wine_faults,
    'headless': scenario_headless,
}
NO_X_SERVER = {'headless'}


def main(argv):
    if len(argv) < 5 or argv[1] not in SCENARIOS or any(f not in PROGRAMS for f in argv[4:]):
        sys.stderr.write(__doc__)
        return 2
    name, build, source, flavours = argv[1], argv[2], argv[3], argv[4:]
    scenario = Scenario(os.path.abspath(build), os.path.abspath(source))
    failed = 0
    passed = 0
    keep = False
    try:
        scenario.check_ready(flavours, needs_x=name not in NO_X_SERVER)
    except Skip as skip:
        note('SKIPPED: %s' % skip)
        scenario.close(False)
        return 77
    except Failure as failure:
        note('FAIL: %s' % failure)
        scenario.close(False)
        return 1
    for flavour in flavours:
        for attempt in range(1, ATTEMPTS.get(name, 1) + 1):
            started = time.time()
            try:
                summary = SCENARIOS[name](scenario, flavour)
                passed += 1
                note('PASS: %s %s (%.0f s): %s' % (name, flavour, time.time() - started, summary))
                break
            except Failure as failure:
                keep = True
                last = attempt == ATTEMPTS.get(name, 1)
                failed += 1 if last else 0
                note('FAIL%s: %s %s (%.0f s): %s' % ('' if last else ' (tried again on a new board)',
                                                     name, flavour, time.time() - started, failure))
            finally:
                for r in scenario.runs:
                    r.stop()
                for d in scenario.displays:
                    d.stop()
                scenario.runs = []
                scenario.displays = []
    if keep:
        note('the runs, logs and screenshots are kept in %s' % scenario.work)
    scenario.close(keep)
    note('%s: %d passed, %d failed' % (name, passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
