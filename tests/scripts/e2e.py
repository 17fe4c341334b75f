#!/usr/bin/python3
"""Drives the real game programs as a person would: in a real X window (Xvfb), with key presses
sent through the X server (xdotool), screenshots taken from it (ImageMagick's import) and
compared with what the pictures in Data/ must put on the screen, and the sound the mixer plays
captured through SDL's disk audio driver.

    e2e.py SCENARIO BUILD_DIR SOURCE_DIR FLAVOUR... [--sdl=sdl12-compat]

SCENARIO is title, volume, humans, computer, stop, faults, memcheck, package, scale, startup,
wine_faults or headless (the one that needs no X server); FLAVOUR is desktop (the program
"corvanth"), handheld ("corvanth-handheld") or windows ("corvanth.exe", run by wine in a copy of
the prefix that CORVANTH_WINE_PREFIX names, see wine.py). --sdl=sdl12-compat runs the programs on
Debian's sdl12-compat (SDL 1.2's interface over SDL 2, package libsdl1.2-compat, which newer
systems ship in place of SDL 1.2), chosen at run time through the library path. When
CORVANTH_EMULATOR is set (e.g. "qemu-arm -cpu arm926"), the programs are started through it.
Exit status 0 when every check held, 1 when one failed (the run's directory, with screenshots and
logs, is kept and named then), 77 when the programs or the data are not there to test.

Run with Debian's /usr/bin/python3 (python3-pil)."""

import glob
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

# Room for a wine window's frame around the game's 320 x 240, at the depth of today's desktops:
# SDL's windib driver gives the game a 5-6-5 screen there, as on a Windows desktop (on a 16-bit
# X screen wine reports 5-5-5).
WINE_SCREEN = '400x320x24'


# A key is held until its effect shows or, when the effect only comes with the release, until
# the game has run on long enough to have polled with the key down (see Run.press): this much
# processor time or this many turns on a processor of its main thread, but at least KEY_HOLD_MIN
# and, should neither show, at most KEY_HOLD_MAX.
KEY_HOLD_MIN = 0.1
KEY_HOLD_MAX = 3.0
GAME_RAN_CPU = 0.025
GAME_RAN_SLICES = 5
# The longest pause of the rules (an attack's or a clearing's 700 ms, with margin).
LONGEST_PAUSE = 0.8

# The mixer's output as the disk driver writes it: signed 16-bit stereo at 11025 Hz.
AUDIO_RATE = 11025
AUDIO_FRAME = 4
# The loudness of the music is measured over this much of its newest sound.
LOUDNESS_SPAN = 0.35


class Failure(Exception):
    pass


class LostWay(Failure):
    """The two humans' walk found no fight on its board: a fault of the test's walk, not of the
    game, since the program makes its board at random from the time."""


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


def threatened_squares(shot):
    """The squares that show the highlight of a threatened enemy."""
    found = set()
    for row in range(12):
        for col in range(20):
            colours = shot.crop(board_square_box(col, row)).getcolors(256) or []
            if any(c == COLOUR_THREAT and n >= 16 for n, c in colours):
                found.add((col, row))
    return found


def cursor_mismatch(shot, square, picture, mask, threatened=frozenset()):
    """Pixels of the cursor picture, under mask, that the screen does not show around square.
    The picture's outer ring lies on the edges of the neighbouring squares: where one of them is
    a threatened enemy, its highlight and sprite, painted after the cursor, cover that part."""
    col, row = square
    x, y = col * 16 - 1, row * 16 + 13
    region = Image.new('RGB', (18, 18), KEY)
    region.paste(shot.crop((max(x, 0), y, x + 18, y + 18)), (max(-x, 0), 0))
    diff = ImageChops.difference(region, picture)
    r, g, b = diff.split()
    differs = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    mask = mask.copy()
    for dc in (-1, 0, 1):
        for dr in (-1, 0, 1):
            if (dc or dr) and (col + dc, row + dr) in threatened:
                left, right = {-1: (0, 1), 0: (1, 17), 1: (17, 18)}[dc]
                top, bottom = {-1: (0, 1), 0: (1, 17), 1: (17, 18)}[dr]
                mask.paste(0, (left, top, right, bottom))
    return ImageChops.multiply(differs, mask).histogram()[255]


def cursor_masks(picture):
    """What of the cursor picture must show, by board row: all of it, or only its outer ring,
    since the highlight of a threatened enemy is painted over the square after the cursor (and
    its neighbours' highlights may cover parts of the ring, see cursor_mismatch). On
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
    threatened = threatened_squares(shot)
    for square in squares:
        for name, picture in (('cursor', pictures.cursor), ('move', pictures.move_cursor)):
            masks = pictures.cursor_masks[name][square[1]]
            if any(cursor_mismatch(shot, square, picture, mask, threatened) <= 2
                   for mask in masks):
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


class Run:
    """One run of a program in a fresh directory that holds nothing but Data/ (by default the
    shipped one; data= names another). Everything the program will find is in place before it
    starts: a file made after the start could come too late for a program that reaches it
    first. Scenario.run(..., start=False) leaves the start to the caller, for more set-up."""

    def __init__(self, scenario, name, flavour, env=None, display=None, audio='disk',
                 data=None, data_link=True, wrapper=None, as_user=None, program=None,
                 args=(), null_sound=True):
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
            os.symlink(data or scenario.data, os.path.join(self.dir, 'Data'))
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
        if scenario.sdl_library_dir:
            run_env['LD_LIBRARY_PATH'] = ':'.join(
                d for d in (scenario.sdl_library_dir, run_env.get('LD_LIBRARY_PATH')) if d)
        command = scenario.emulator + [program or os.path.join(scenario.build, PROGRAMS[flavour])]
        if flavour == 'windows':
            command = self.under_wine(run_env, command[0], null_sound)
        command += list(args)
        if env:
            run_env.update(env)
        self.output_path = os.path.join(self.base, 'output.txt')
        if wrapper:
            command = wrapper + command
        if as_user is not None:
            command = ['setpriv', '--reuid=%d' % as_user, '--regid=%d' % as_user,
                       '--clear-groups'] + command
        self.command = command
        self.env = run_env
        self.process = None
        self.pid = None

    def start(self):
        with open(self.output_path, 'w') as output:
            self.process = subprocess.Popen(self.command, cwd=self.dir, env=self.env,
                                            stdout=output, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        self.started = time.time()
        return self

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
        if self.process is not None and self.process.poll() is None:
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

    def recent_loudness(self, seconds=None):
        """RMS of the newest samples the mixer wrote."""
        frames = int((seconds or LOUDNESS_SPAN) * AUDIO_RATE)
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

    def wait_sound(self, seconds, timeout=SCREEN_TIMEOUT):
        """Waits until the mixer has written `seconds` of sound more than it had now: sound mixed
        after anything the game did before the call."""
        wanted = self.audio_bytes() + int(seconds * AUDIO_RATE) * AUDIO_FRAME
        deadline = time.time() + timeout
        while self.audio_bytes() < wanted:
            if self.process.poll() is not None:
                raise Failure('%s ended (status %s) while its sound was awaited' %
                              (self.flavour, self.process.returncode))
            if time.time() > deadline:
                raise Failure('the mixer wrote less than %.1f s of sound in %d s' %
                              (seconds, timeout))
            time.sleep(0.05)

    def loudness_after(self, key):
        """The loudness of the sound mixed after key was pressed, held until the game had
        surely seen it (the volume keys act on the press), and released: the newest samples
        once more than the mixer's buffers plus the measured span came after the release."""
        self.press(key)
        self.wait_sound(0.5 + LOUDNESS_SPAN)
        return self.recent_loudness()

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

    # Keys. The game acts on a key's press when it polls; some of its waits end only with the
    # release that follows ("a fresh press"), and a press whose release comes in the same poll
    # leaves no action behind. On a busy machine the game may not poll for a long while, so a
    # key is held until its effect shows, or until the game has visibly run on since the press.

    def game_pid(self):
        """The game's own process: the one started, or under a tracer that forks it (strace -f)
        the newest process of the run's session."""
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


def sdl12_compat_directory():
    """The directory into which Debian's libsdl1.2-compat installs its libSDL-1.2.so.0."""
    listing = subprocess.run(['dpkg', '-L', 'libsdl1.2-compat'], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, universal_newlines=True).stdout
    for path in listing.split('\n'):
        if os.path.basename(path) == 'libSDL-1.2.so.0' and os.path.exists(path):
            return os.path.dirname(path)
    raise Failure('libsdl1.2-compat is not installed (scripts/install-deps test installs it)')


class Scenario:
    def __init__(self, build, source, sdl=None):
        self.build = build
        self.source = source
        self.sdl = sdl
        self.sdl_library_dir = None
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
        if self.sdl == 'sdl12-compat':
            self.sdl_library_dir = sdl12_compat_directory()
        self.pictures = Pictures(self.data)

    def display(self, geometry='320x240x16'):
        d = Display(self.work, geometry)
        self.displays.append(d)
        return d

    def run(self, *args, start=True, **kwargs):
        r = Run(self, *args, **kwargs)
        self.runs.append(r)
        return r.start() if start else r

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
    """From option 0 on the title page: (B) until the option shows, then (A), held until the
    title page goes (or the program ends)."""
    pictures = run.scenario.pictures
    for shown in range(1, option + 1):
        run.press('x', shows=lambda s, c=shown: check_title_page(s, pictures, c),
                  what='title page option %d' % shown)
    if confirm:
        run.press('z', shows=lambda s: None if check_title_page(s, pictures, option) else
                  'the title page stays', what='end of the title page')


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
    # Under wine the disk driver opens its named pipe without waiting for the reader, so
    # nothing holds the loading screen up long enough to be seen.
    run = start_to_title(scenario, flavour + '-title', flavour,
                         check_loading=flavour != 'windows', wrapper=wrapper)
    # Six presses of (B) walk through the options and back to the first.
    for step in range(1, 7):
        run.press('x', shows=lambda s, c=step % 6: check_title_page(s, pictures, c),
                  what='title page option %d' % (step % 6))
    # (B) held on moves on by one option only: the title menu clears the input after it.
    run.display.key('x', True)
    try:
        run.wait_screen(lambda s: check_title_page(s, pictures, 1), 'title page option 1')
        run.wait_game_ran()
    finally:
        run.display.key('x', False)
    run.wait_game_ran()
    problem = check_title_page(run.display.shot(), pictures, 1)
    if problem:
        raise Failure('(B) held down moved on more than once: ' + problem)
    for step in range(2, 7):
        run.press('x', shows=lambda s, c=step % 6: check_title_page(s, pictures, c),
                  what='title page option %d' % (step % 6))
    # Select does nothing here: the page stays while the game runs on after it.
    run.press('Tab')
    run.wait_game_ran()
    problem = check_title_page(run.display.shot(), pictures, 0)
    if problem:
        raise Failure('Tab changed the title page: ' + problem)
    # The credits, and back to the title page at its first option; (B) does not close them.
    choose_option(run, 4)
    run.wait_screen(lambda s: check_credits_page(s, pictures), 'credits page')
    run.press('x')
    run.wait_game_ran()
    problem = check_credits_page(run.display.shot(), pictures)
    if problem:
        raise Failure('(B) closed the credits page: ' + problem)
    run.press('z', shows=lambda s: check_title_page(s, pictures, 0),
              what='title page after the credits')
    status = leave_through_option_5(run)
    if wrapper:
        check_hand_over(trace)
    elif flavour == 'handheld':
        note('strace is not installed: the hand-over itself was not watched')
    if 'New game started.' in run.log():
        raise Failure('a game was started')
    return 'status %d' % status


def traced_program_pid(run):
    """The program's own process under strace: strace's child."""
    deadline = time.time() + STARTUP_TIMEOUT
    while time.time() < deadline:
        with open('/proc/%d/task/%d/children' % (run.process.pid, run.process.pid)) as f:
            children = f.read().split()
        if children:
            return int(children[0])
        time.sleep(0.1)
    raise Failure('strace started no program')


def scenario_stop(scenario, flavour):
    """SIGTERM to the real program during a human's turn on the board: it ends through its
    normal shut-down with status 0, without a victory panel, with nothing of it left running,
    and the handheld program does not hand over to its menu program (the system asked it to
    end, not the players)."""
    wrapper = None
    trace = os.path.join(scenario.work, flavour + '-stop-strace.txt')
    if flavour == 'handheld' and shutil.which('strace'):
        wrapper = ['strace', '-f', '-qq', '-e', 'trace=chdir,execve', '-o', trace]
    run = start_to_title(scenario, flavour + '-stop', flavour, wrapper=wrapper)
    choose_option(run, 0)
    run.wait_log('New game started.', SCREEN_TIMEOUT)
    Humans(run).dismiss_banner()
    run.wait_screen(lambda s: None if not panel_shown(s) and check_board_view(s) is None
                    else 'no board view', 'board view')
    program = traced_program_pid(run) if wrapper else run.process.pid
    os.kill(program, signal.SIGTERM)
    status = run.wait_exit()
    run.check_normal_end(status)
    try:
        os.killpg(run.process.pid, 0)
        raise Failure('a process of the program is still running')
    except ProcessLookupError:
        pass
    if wrapper:
        with open(trace) as f:
            text = f.read()
        if 'gp2xmenu' in text or 'chdir("/usr/gp2x")' in text:
            raise Failure('the handheld program handed over after SIGTERM:\n' + text[-2000:])
    elif flavour == 'handheld':
        note('strace is not installed: the absence of a hand-over was not watched')
    return 'status %d after SIGTERM on the board' % status


def scenario_volume(scenario, flavour):
    """The title music, captured through the disk driver: Page Down until it falls silent (8
    presses from the start volume 64), Page Up brings it back."""
    run = start_to_title(scenario, flavour + '-volume', flavour)
    run.wait_sound(1.5)
    levels = [run.recent_loudness()]
    if levels[0] < 50:
        raise Failure('the title music is not heard: RMS %.1f' % levels[0])
    presses = 0
    while levels[-1] > 0.5:
        if presses == 12:
            raise Failure('still not silent after 12 presses of Page Down: %s' % levels)
        levels.append(run.loudness_after('Next'))
        presses += 1
    if presses != 8:
        raise Failure('silent after %d presses of Page Down, not 8: RMS %s' %
                      (presses, ['%.0f' % v for v in levels]))
    # Silence stays silence: the volume is at its floor.
    if run.loudness_after('Next') > 0.5:
        raise Failure('a ninth Page Down brought sound back')
    back = run.loudness_after('Prior')
    if back < 5:
        raise Failure('Page Up did not bring the music back: RMS %.1f' % back)
    # The mixer goes on writing.
    run.wait_sound(1.0)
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
    # The panel waits for a fresh press: it goes with the release.
    run.press('z')
    run.wait_screen(lambda s: check_title_page(s, pictures, 0),
                    'title page after the victory (the press of z was lost?)')
    leave_through_option_5(run)
    return 'the computer game took %.0f s; %s' % (duration, victory)


def scenario_startup(scenario, flavour):
    """The whole log of a start-up to the title page and of leaving it with Escape, line for line
    and with the platform's line ends; status 0; nothing left beside Data/ but the log (the
    Windows program's stdout.txt and stderr.txt stayed empty and were removed)."""
    # The dummy sound driver: the disk driver warns on standard error (into the Windows
    # program's stderr.txt).
    run = start_to_title(scenario, flavour + '-startup', flavour, audio='dummy')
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
        # Whether the turn was ended with Tab, whose action outlives its release.
        self.after_tab = False

    def shot_board(self):
        shot = self.run.wait_screen(lambda s: None if not panel_shown(s) and
                                    check_board_view(s) is None else 'no board view',
                                    'board view')
        self.board = read_board(shot, self.pictures)
        return self.board

    def settle(self):
        """Waits until the screen has stayed the same for longer than any single pause of the
        rules (a step, capture or attack has finished), then reads the board. The pauses run on
        the clock, but a starved game draws late after one: so the game must also have run on
        after the longest pause would have ended, with the screen still unchanged."""
        last = None
        steady_since = None
        ran_from = None
        deadline = time.time() + SCREEN_TIMEOUT
        while time.time() < deadline:
            taken = time.time()
            shot = self.run.display.shot()
            if last is not None and count_differences(shot, last) == 0 and not panel_shown(shot):
                if ran_from is None and taken - steady_since >= LONGEST_PAUSE:
                    ran_from = self.run.main_thread_ran()
                if ran_from is not None and taken - steady_since >= LONGEST_PAUSE + 0.4 and \
                        self.run.game_ran_since(ran_from):
                    self.board = read_board(shot, self.pictures)
                    self.last_shot = shot
                    return shot
            else:
                steady_since = taken
                ran_from = None
            last = shot
            time.sleep(0.2)
        raise Failure('the screen never settled (screenshot %s)' %
                      self.run.scenario.keep(last, 'unsettled'))

    def dismiss_banner(self):
        """The banner waits for a fresh press: no action first, then a press, then its release.
        Tab's end action outlives its release, so after a Tab the first press only clears it
        (its release ends the first stage) and a second one dismisses the banner."""
        shot = self.run.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                                    'turn banner')
        self.banner_lines.append((panel_line(shot, 96), panel_line(shot, 120)))
        presses = 2 if self.after_tab else 1
        self.after_tab = False
        for press in range(1, presses + 1):
            self.run.press('z')
            if press < presses:
                self.run.wait_game_ran()
                if not panel_shown(self.run.display.shot()):
                    raise Failure('after Tab the first press of z dismissed the banner')
        self.run.wait_screen(lambda s: None if not panel_shown(s) else 'the banner stays',
                             'board after the banner (a press of z was lost?)')
        return presses

    def move_cursor(self, target):
        """The arrow keys act on their press, each moving the cursor by one square: each is held
        until the cursor shows on its next square."""
        while self.cursor != target:
            dx = target[0] - self.cursor[0]
            dy = target[1] - self.cursor[1]
            if dx:
                key, square = ('Right', 1) if dx > 0 else ('Left', -1)
                square = (self.cursor[0] + square, self.cursor[1])
            else:
                key, square = ('Down', 1) if dy > 0 else ('Up', -1)
                square = (self.cursor[0], self.cursor[1] + square)
            self.run.press(key, shows=lambda s, q=square: self.cursor_check(s, q),
                           what='cursor at %s' % (square,))
            self.cursor = square

    def cursor_check(self, shot, square):
        seen, _ = find_cursor(shot, self.pictures, square)
        return None if seen == square else 'the cursor is at %s' % (seen,)

    def select(self, square):
        self.move_cursor(square)
        self.run.press('z', shows=lambda s: None if s.getpixel((319, 239)) == COLOUR_SELECTED
                       else 'the status line is not on the selection colour',
                       what='a unit selected')
        self.settle()
        terrain, unit, how = self.board[square]
        if 'selected' not in how:
            raise Failure('the unit at %s was not shown selected:\n%s' %
                          (square, describe_board(self.board)))
        if not self.selected():
            raise Failure('the status line is not on the selection colour')

    def confirm_with_effect(self, what):
        """(A) on the cursor's square, held until the screen changes (a step redraws the board, a
        clearing or an attack first shows its flash), then the screen left to settle."""
        before = self.run.display.shot()
        self.run.press('z', shows=self.run.changed_from(before), what=what)
        self.settle()

    def selected(self):
        """Whether a unit is selected: the status line, redrawn on every pass, lies on the
        selection colour then (the highlight on the board outlives a selection)."""
        return self.last_shot.getpixel((319, 239)) == COLOUR_SELECTED

    def attack(self, attacker, target):
        unit = self.board[attacker][1]
        enemy = self.board[target][1]
        self.move_cursor(target)
        self.confirm_with_effect('the attack')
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
        end_turn(game)
        return None
    mover, path = best
    unit = board[mover][1]
    game.select(mover)
    steps = 2 if unit % 4 == 0 else 1
    while path and steps > 0:
        step = path[0]
        forest = game.board[step][0] == 10
        game.move_cursor(step)
        game.confirm_with_effect('a step to %s' % (step,))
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
        # opens the stats panel of the unit under the cursor (the one it ended); a fresh press
        # closes it.
        run.press('x', shows=lambda s: None if panel_shown(s) else 'no panel',
                   what='stats panel after (B) ended the move')
        run.press('z')
        run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                        'board after the stats panel (the press of z was lost?)')
        game.settle()
        if game.selected():
            raise Failure('(B) did not end the move of the unit at %s' % (mover,))
    end_turn(game)
    return None


def end_turn(game):
    """Tab, with nothing selected, ends the turn: held until the next side's banner shows."""
    game.run.press('Tab', shows=lambda s: None if panel_shown(s) else 'no banner',
                   what='banner after Tab')
    game.after_tab = True


def scenario_humans(scenario, flavour):
    """Two humans: banners, a unit selected, stepped and attacking, turns ended with Tab, the
    stats panel, and Escape back to the title page."""
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-humans', flavour)
    choose_option(run, 0)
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
    run.press('x', shows=lambda s: None if panel_shown(s) else 'no panel', what='stats panel')
    run.press('z')
    run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                    'board after the stats panel (the press of z was lost?)')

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
        raise LostWay('no attack after 30 side turns:\n' + describe_board(game.board))
    # "** The Dark **" and "-- The Light --" take turns; "Turn: 1" twice, then "Turn: 2". Should
    # the attack have come early, Tab ends turns until three banners were seen.
    while len(game.banner_lines) < 3:
        end_turn(game)
        game.banner_presses.append(game.dismiss_banner())
    banners = game.banner_lines
    if count_differences(banners[0][0], banners[1][0]) == 0 or \
            count_differences(banners[0][0], banners[2][0]) != 0:
        raise Failure('the banners do not name the sides in turn')
    if count_differences(banners[0][1], banners[1][1]) != 0 or \
            count_differences(banners[0][1], banners[2][1]) == 0:
        raise Failure('the banners do not count the turns')

    # Escape leaves the game for the title page.
    run.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
              what='title page after Escape')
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
    # The same screen size for every wine run: wine's desktop keeps the size of the screen the
    # prefix's first program met.
    display = scenario.display(WINE_SCREEN) if flavour == 'windows' else None
    run = scenario.run(name, flavour, audio=audio, data=data, env=env, null_sound=null_sound,
                       display=display)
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
    run = scenario.run(flavour + '-read-only', flavour, display=display, as_user=as_user,
                       start=False)
    if as_user is not None:
        os.chmod(run.base, 0o777)
        os.chmod(run.fifo, 0o666)
    os.chmod(run.dir, stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP |
             stat.S_IROTH | stat.S_IXOTH)
    run.start()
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
# What SDL's default sound driver on Windows (DirectSound) says under wine when ALSA has no device.
WINE_NO_SOUND_DEVICE = 'DirectSoundCreate: Invalid parameter'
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
    run.wait_screen(lambda s: check_title_page(s, pictures, 0),
                    'title page after the victory (the press of z was lost?)', timeout=slow)
    choose_option(run, 5)
    status = run.wait_exit(slow)
    with open(report, errors='replace') as f:
        text = f.read()
    summary = [line for line in text.split('\n') if 'ERROR SUMMARY' in line]
    if status != 0 or not summary or ' 0 errors' not in summary[-1]:
        raise Failure('memcheck found errors (status %s):\n%s' % (status, text[-6000:]))
    run.check_normal_end(status)
    return 'the game under memcheck took %.0f s; %s' % (duration, summary[-1].split('== ')[-1])


# The window at a whole-number scale ------------------------------------------------------------

SCALE_SCREEN = (1280, 1024)


def sdl_libraries():
    """The SDL 1.2 libraries Debian ships: the classic one the program is linked with, and
    sdl12-compat (libsdl1.2-compat) from its own directory."""
    libraries = [('SDL 1.2.15', {})]
    for directory in sorted(glob.glob('/usr/lib/*/sdl12-compat')):
        if os.path.exists(os.path.join(directory, 'libSDL-1.2.so.0')):
            libraries.append(('sdl12-compat', {'LD_LIBRARY_PATH': directory}))
            break
    return libraries


def blown_up(picture, scale):
    return picture.resize((picture.width * scale, picture.height * scale), Image.NEAREST)


def same_picture(expected):
    def check(shot):
        if shot.size != expected.size:
            return 'the picture is %d x %d, not %d x %d' % (shot.size + expected.size)
        bad = count_differences(shot, expected)
        return 'differs in %d pixels' % bad if bad else None
    return check


def follow_window(run, size):
    """Waits until the program's window has the size (width, height); the display's shots are
    then cut to it."""
    display = run.display
    deadline = time.time() + SCREEN_TIMEOUT
    while True:
        box = display.window_box()
        if box and (box[2] - box[0], box[3] - box[1]) == size:
            display.box = box
            # With no window manager, a window made anew under a pointer that stays still gets no
            # keys until the pointer moves (SDL waits to see it enter); a person moves it.
            display.xdotool('mousemove', str(box[0] + 100), str(box[1] + 100))
            display.xdotool('mousemove', str(box[0] + 160), str(box[1] + 120))
            return
        if time.time() > deadline:
            raise Failure('the window is %s, not %d x %d' % (box, size[0], size[1]))
        time.sleep(0.1)


def start_scaled(scenario, name, env, args, window, loading_check=None):
    """Starts the desktop program with args on a 1280 x 1024 screen and follows it to the title
    page: in a window of the given size, whose shots the display then gives; or full screen
    (window None). Returns the run, and the loading screen when a check for it is given."""
    display = scenario.display('%dx%dx16' % SCALE_SCREEN)
    run = scenario.run(name, 'desktop', display=display, env=env, args=args)
    run.wait_log('Starting up mixer')
    if window:
        follow_window(run, window)
    loading = None
    if loading_check:
        # Start-up now waits for the audio device, with the loading screen up.
        loading = run.wait_screen(loading_check, 'loading screen')
    run.start_listening()
    run.wait_log('startup_game done')
    return run, loading


def check_full_screen(run, title, library):
    """The window fills the screen, the title page at the largest whole scale centred in it,
    black around."""
    display = run.display
    deadline = time.time() + SCREEN_TIMEOUT
    while True:
        box = display.window_box()
        if box and (box[2] - box[0], box[3] - box[1]) == SCALE_SCREEN:
            break
        if time.time() > deadline:
            raise Failure('%s: the full screen window is %s' % (library, box))
        time.sleep(0.1)
    if box[:2] != (0, 0):
        # With no window manager nothing moves a window gone full screen into the corner of the
        # screen (sdl12-compat leaves it where the window was); a window manager does.
        display.xdotool('search', '--name', '^Corvanth$', 'windowmove', '0', '0')
    display.box = None
    width, height = SCALE_SCREEN
    scale = min(width // 320, height // 240)
    left, top = (width - 320 * scale) // 2, (height - 240 * scale) // 2
    framed = Image.new('RGB', SCALE_SCREEN, BLACK)
    framed.paste(blown_up(title, scale), (left, top))
    run.wait_screen(same_picture(framed), 'full screen title page, %s' % library)


def back_to_window_and_out(run, title, scale, library):
    """From full screen, F11: the window at the scale, showing the title page; Escape leaves."""
    run.press('F11')
    follow_window(run, (320 * scale, 240 * scale))
    run.wait_screen(same_picture(blown_up(title, scale)),
                    'the window at scale %d again, %s' % (scale, library))
    run.press('Escape')
    run.check_normal_end(run.wait_exit())
    run.display.stop()


def scenario_scale(scenario, flavour):
    """The same pictures at scale 1 and blown up: the loading screen, the title page and the
    credits in a window at the scale fitted to a 1280 x 1024 screen (3), F11 to full screen
    (scale 4, centred, black around) and back; --fullscreen with --scale 2, and F11 to a window at
    scale 2. On both SDL 1.2 libraries."""
    if flavour != 'desktop':
        raise Failure('only the desktop program has a scaled window')
    pictures = scenario.pictures
    results = []
    for library, env in sdl_libraries():
        # Scale 1: the pictures every other end-to-end test checks, taken as the reference.
        run, loading = start_scaled(scenario, 'scale-1', env, ['--scale', '1'], (320, 240),
                                    check_loading_screen)
        title = run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page')
        choose_option(run, 4)
        credits = run.wait_screen(lambda s: check_credits_page(s, pictures), 'credits page')
        run.press('z')
        run.wait_screen(same_picture(title), 'title page after the credits')
        run.press('Escape')
        run.check_normal_end(run.wait_exit())
        run.display.stop()

        # The fitted window: 85 % of 1024 lines holds 3 x 240, not 4 x 240.
        run, _ = start_scaled(scenario, 'scale-fitted', env, [], (960, 720),
                              same_picture(blown_up(loading, 3)))
        run.wait_screen(same_picture(blown_up(title, 3)), 'title page at scale 3, ' + library)
        for step in range(1, 5):
            run.press('x')
            run.wait_screen(lambda s, c=step: check_title_page(
                s.resize((320, 240), Image.NEAREST), pictures, c),
                'title page option %d at scale 3' % step)
        run.press('z')
        run.wait_screen(same_picture(blown_up(credits, 3)), 'credits at scale 3, ' + library)
        run.press('z')
        run.wait_screen(same_picture(blown_up(title, 3)), 'title page again at scale 3')
        run.press('F11')
        check_full_screen(run, title, library)
        back_to_window_and_out(run, title, 3, library)

        # Starting full screen; F11 gives the window at the scale asked for.
        run, _ = start_scaled(scenario, 'scale-fullscreen', env, ['--fullscreen', '--scale', '2'],
                              None)
        check_full_screen(run, title, library)
        back_to_window_and_out(run, title, 2, library)
        results.append(library)
    return 'scale 3 and full screen match scale 1 blown up, on ' + ', '.join(results)


# Installed like a game ---------------------------------------------------------------------------

ICON_SIZES = (16, 32, 48, 64, 128, 256)


def run_tool(command, what, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise Failure('%s failed (status %d):\n%s' % (what, result.returncode,
                                                      result.stdout[-3000:]))
    return result.stdout


def files_under(path):
    return sorted(os.path.relpath(os.path.join(root, name), path)
                  for root, _, names in os.walk(path) for name in names)


def same_bytes(a, b):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        return fa.read() == fb.read()


def check_package_control(deb):
    """The package's name, section and dependencies: every dependency (the first of each choice)
    is a Debian package name this Debian system knows and has installed."""
    fields = {}
    for field in ('Package', 'Version', 'Section', 'Depends'):
        fields[field] = run_tool(['dpkg-deb', '-f', deb, field], 'dpkg-deb -f').strip()
    if fields['Package'] != 'corvanth' or fields['Section'] != 'games':
        raise Failure('the package is %s in section %s' % (fields['Package'], fields['Section']))
    names = [choice.split('|')[0].split('(')[0].strip()
             for choice in fields['Depends'].split(',')]
    wanted = {'libsdl1.2debian', 'libsdl-image1.2', 'libsdl-mixer1.2', 'libsdl-ttf2.0-0'}
    if not wanted <= set(names):
        raise Failure('the package does not depend on %s: %s' % (sorted(wanted - set(names)),
                                                                  fields['Depends']))
    for name in names:
        status = subprocess.run(['dpkg-query', '-W', '-f', '${Status}', name],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                universal_newlines=True).stdout
        if not status.endswith(' installed'):
            raise Failure('the dependency %s is not an installed Debian package here' % name)
    return fields


def check_installed_tree(scenario, usr):
    """Launcher, program, Data/ as in the source tree, the menu entry, the icons and the manual
    page, where a Debian system looks for them."""
    for path in ('bin/corvanth', 'libexec/corvanth/corvanth'):
        if not os.access(os.path.join(usr, path), os.X_OK):
            raise Failure('no program at usr/%s' % path)
    data = os.path.join(usr, 'share/corvanth/Data')
    if files_under(data) != files_under(scenario.data) or not all(
            same_bytes(os.path.join(data, f), os.path.join(scenario.data, f))
            for f in files_under(data)):
        raise Failure('the installed Data/ is not the source tree\'s: %s' % files_under(data))
    entry = os.path.join(usr, 'share/applications/corvanth.desktop')
    run_tool(['desktop-file-validate', entry], 'desktop-file-validate')
    with open(entry) as f:
        lines = f.read().split('\n')
    for line in ('Exec=corvanth', 'Icon=corvanth', 'Categories=Game;StrategyGame;'):
        if line not in lines:
            raise Failure('the menu entry lacks "%s"' % line)
    # The icons: exactly what tools/data/make_icons draws from Data/, at every size.
    drawn = os.path.join(scenario.work, 'icons')
    run_tool([os.path.join(scenario.source, 'tools/data/make_icons'), drawn], 'make_icons')
    for size in ICON_SIZES:
        icon = os.path.join(usr, 'share/icons/hicolor/%dx%d/apps/corvanth.png' % (size, size))
        if not os.path.isfile(icon) or Image.open(icon).size != (size, size):
            raise Failure('no %d x %d icon' % (size, size))
        if not same_bytes(icon, os.path.join(drawn, 'corvanth-%d.png' % size)):
            raise Failure('the %d px icon is not what make_icons draws' % size)
    manual = os.path.join(usr, 'share/man/man6/corvanth.6.gz')
    if not os.path.isfile(manual):
        raise Failure('no manual page in section 6')
    text = run_tool(['sh', '-c', 'gzip -dc "$1" | groff -t -man -ww -z -Tutf8 2>&1', 'sh', manual],
                    'groff')
    if text.strip():
        raise Failure('groff warns about the manual page:\n' + text)


def scenario_package(scenario, flavour):
    """The Debian package of this build, unpacked into a fresh root: its control fields and files,
    then the game started through the installed launcher in a window, to the title page and out
    with Escape. The launcher runs it from the player's state directory, whose Data link an
    earlier installation left pointing elsewhere."""
    if flavour != 'desktop':
        raise Failure('only the desktop program is packaged')
    packages = os.path.join(scenario.work, 'packages')
    # cpack installs the build into a staging directory of its own under -B.
    run_tool(['cpack', '-G', 'DEB', '--config', os.path.join(scenario.build, 'CPackConfig.cmake'),
              '-B', packages], 'cpack', cwd=scenario.work)
    debs = [f for f in os.listdir(packages) if f.endswith('.deb')]
    if len(debs) != 1:
        raise Failure('cpack made %s' % debs)
    deb = os.path.join(packages, debs[0])
    fields = check_package_control(deb)
    root = os.path.join(scenario.work, 'root')
    run_tool(['dpkg-deb', '-x', deb, root], 'dpkg-deb -x')
    usr = os.path.join(root, 'usr')
    check_installed_tree(scenario, usr)
    before = files_under(root)

    home = os.path.join(scenario.work, 'home')
    state = os.path.join(home, '.local/state/corvanth')
    os.makedirs(state)
    os.symlink('/nonexistent/corvanth/Data', os.path.join(state, 'Data'))
    display = scenario.display()
    run = scenario.run('package', flavour, display=display, audio='dummy', data_link=False,
                       program=os.path.join(usr, 'bin/corvanth'),
                       env={'HOME': home, 'XDG_STATE_HOME': ''})
    run.log_path = os.path.join(state, 'logfile.txt')
    run.wait_log('startup_game done')
    run.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0), 'title page')
    run.press('Escape')
    run.check_normal_end(run.wait_exit())
    if os.path.realpath(os.path.join(state, 'Data')) != os.path.realpath(
            os.path.join(usr, 'share/corvanth/Data')):
        raise Failure('the state directory\'s Data is %s' %
                      os.readlink(os.path.join(state, 'Data')))
    if files_under(root) != before:
        raise Failure('the run wrote into the installed tree: %s' %
                      sorted(set(files_under(root)) - set(before)))
    if os.listdir(run.dir):
        raise Failure('the run wrote into the directory it was started from: %s' %
                      os.listdir(run.dir))
    # The launcher hands its options on; the program's version is the package's.
    shown = run_tool([os.path.join(usr, 'bin/corvanth'), '--version'], 'corvanth --version',
                     env=dict(os.environ, HOME=home, XDG_STATE_HOME='',
                              ASAN_OPTIONS='detect_leaks=0'))
    if shown != 'Corvanth %s\n' % fields['Version']:
        raise Failure('corvanth --version says %r; the package is version %s' %
                      (shown, fields['Version']))
    return '%s %s: title page and out with Escape, log in the state directory' % (
        fields['Package'], fields['Version'])


# The two humans' game walks a battlefield that the program makes anew from the time at every
# start, so no two runs meet the same board; a board on which the walk loses its way (LostWay,
# and nothing else) is tried once more on a new one (the first failure is still printed, and its
# screenshots kept).
ATTEMPTS = {'humans': 2}

SCENARIOS = {
    'title': scenario_title,
    'volume': scenario_volume,
    'humans': scenario_humans,
    'computer': scenario_computer,
    'stop': scenario_stop,
    'faults': scenario_faults,
    'memcheck': scenario_memcheck,
    'package': scenario_package,
    'scale': scenario_scale,
    'startup': scenario_startup,
    'wine_faults': scenario_wine_faults,
    'headless': scenario_headless,
}
NO_X_SERVER = {'headless'}


SDL_CHOICES = ('--sdl=sdl12-compat',)


def main(argv):
    options = [a for a in argv[4:] if a.startswith('--')]
    flavours = [a for a in argv[4:] if not a.startswith('--')]
    if len(argv) < 5 or argv[1] not in SCENARIOS or any(f not in PROGRAMS for f in flavours) or \
            any(o not in SDL_CHOICES for o in options) or not flavours:
        sys.stderr.write(__doc__)
        return 2
    name, build, source = argv[1], argv[2], argv[3]
    sdl = options[-1].split('=', 1)[1] if options else None
    scenario = Scenario(os.path.abspath(build), os.path.abspath(source), sdl)
    label = name + (' on ' + sdl if sdl else '')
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
                note('PASS: %s %s (%.0f s): %s' % (label, flavour, time.time() - started,
                                                   summary))
                break
            except Failure as failure:
                keep = True
                last = attempt == ATTEMPTS.get(name, 1) or not isinstance(failure, LostWay)
                failed += 1 if last else 0
                note('FAIL%s: %s %s (%.0f s): %s' % ('' if last else ' (tried again on a new board)',
                                                     label, flavour, time.time() - started, failure))
                if last:
                    break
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
    note('%s: %d passed, %d failed' % (label, passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
