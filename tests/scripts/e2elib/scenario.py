"""What the scenarios share: the Scenario (its work directory, X servers, runs and pictures)
and the steps many of them take."""

import os
import shutil
import subprocess
import tempfile

import wine

from .catalogue import data_files
from .common import PROGRAMS, STARTUP_TIMEOUT, WINE_SCREEN, Failure, Skip
from .display import Display
from .pages import check_loading_screen, check_title_page
from .pictures import Pictures
from .run import Run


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
        # The files of Data/ with their messages, from the game's own catalogue (catalogue.py).
        self.data_files = None
        self.wine_prefixes = []

    def copy_wine_prefix(self, prefix):
        """A copy of the test run's wine prefix for one run: its wine server, and so the files
        it opens, and its user's folders are its own."""
        template = os.environ.get('CORVANTH_WINE_PREFIX')
        if not template:
            raise Failure('CORVANTH_WINE_PREFIX names no wine prefix to copy')
        wine.copy_prefix(template, prefix)
        self.wine_prefixes.append(prefix)

    def check_ready(self, flavours, needs_x=True):
        for flavour in flavours:
            program = os.path.join(self.build, PROGRAMS[flavour])
            if not os.access(program, os.X_OK):
                raise Skip('%s is not built' % program)
        self.data_files = data_files(self.source)
        missing = [f for f, _ in self.data_files
                   if not os.path.isfile(os.path.join(self.data, f))]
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
        for prefix in self.wine_prefixes:
            wine.stop_prefix(prefix)
        if not keep:
            shutil.rmtree(self.work, ignore_errors=True)


def wait_started(run, flavour, check_loading=False, timeout=STARTUP_TIMEOUT):
    """Waits for a started run's start-up: its window found under wine, its sound listened to,
    and start-up done."""
    run.wait_log('Starting up mixer', timeout)
    if flavour == 'windows':
        run.find_window()
    if check_loading:
        # Start-up now waits for the audio device, with the loading screen up.
        run.wait_screen(check_loading_screen, 'loading screen')
    if run.fifo:
        run.start_listening()
    run.wait_log('startup_game done', timeout)


def start_to_title(scenario, name, flavour, check_loading=False, timeout=STARTUP_TIMEOUT,
                   **kwargs):
    """Starts the program in a window; returns the run once the title page shows option 0."""
    display = scenario.display(WINE_SCREEN if flavour == 'windows' else '320x240x16')
    run = scenario.run(name, flavour, display=display, **kwargs)
    wait_started(run, flavour, check_loading, timeout)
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


def directory_listing(path):
    found = []
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(root, name), path))
    return sorted(found)


def run_listing(run):
    """What a run left in its directory and, where the program keeps its files elsewhere, in
    that folder (each name there as 'files:NAME')."""
    found = directory_listing(run.dir)
    if run.files != run.dir:
        found += ['files:' + name for name in directory_listing(run.files)]
    return sorted(found)


def expected_listing(flavour):
    """What a run leaves beside Data/: the log; the Windows program leaves itself there and its
    log in the user's local application data (its stdout.txt and stderr.txt stay empty and are
    removed at exit)."""
    if flavour == 'windows':
        return sorted(['Data', 'corvanth.exe', 'files:logfile.txt'])
    return sorted(['Data', 'logfile.txt'])
