"""One run of a program: its directory and environment, starting and stopping it, its log
and its end. Its screen and keys are in screen.py, its sound in sound.py."""

import os
import shutil
import signal
import subprocess
import time

import wine

from .common import EXIT_TIMEOUT, PROGRAMS, STARTUP_TIMEOUT, Failure
from .gamelog import FATAL_LINE, SHUTDOWN_LINES
from .screen import ScreenAndKeys
from .sound import Listening


# The X and SDL libraries leak at exit; the in-process tests look for leaks.
ASAN_OPTIONS = 'detect_leaks=0:exitcode=66'


class Run(ScreenAndKeys, Listening):
    """One run of a program in a fresh directory that holds nothing but Data/ (by default the
    shipped one; data= names another). Everything the program will find is in place before it
    starts: a file made after the start could come too late for a program that reaches it
    first. Scenario.run(..., start=False) leaves the start to the caller, for more set-up."""

    def __init__(self, scenario, name, flavour, env=None, display=None, audio='disk',
                 data=None, data_link=True, wrapper=None, as_user=None, program=None,
                 args=(), null_sound=True, cwd=None, portable=False):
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
        # Where the program keeps the log, the save and the recordings: the directory it runs
        # in, but for the Windows program (under_wine).
        self.files = self.dir
        self.cwd = cwd or self.dir
        self.display = display
        self.audio_path = os.path.join(self.base, 'audio.raw')
        self.audio_reader = None
        self.started = time.time()
        run_env = dict(display.env() if display else os.environ)
        run_env.update({
            'ASAN_OPTIONS': ASAN_OPTIONS,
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
            command = self.under_wine(run_env, command[0], null_sound, portable)
        self.log_path = os.path.join(self.files, 'logfile.txt')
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
            self.process = subprocess.Popen(self.command, cwd=self.cwd, env=self.env,
                                            stdout=output, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        self.started = time.time()
        return self

    def under_wine(self, run_env, program, null_sound, portable):
        """The program beside Data/, as players have it (SDL's entry glue writes stdout.txt and
        stderr.txt beside the program), run by wine in a prefix of its own, with a home of its
        own whose ALSA set-up has a null sound device unless null_sound is false. It keeps its
        files in the user's local application data, or beside itself as a portable copy. Video
        goes through SDL's windib driver: the DirectX one shows nothing in Xvfb. A fatal error
        goes to the log and stderr.txt only: no message box waits for a click."""
        exe = os.path.join(self.dir, os.path.basename(program))
        try:
            os.link(program, exe)
        except OSError:
            shutil.copy2(program, exe)
        if portable:
            open(os.path.join(self.dir, 'portable.txt'), 'w').close()
        home = os.path.join(self.base, 'home')
        wine.make_home(home, null_sound)
        prefix = os.path.join(self.base, 'wine-prefix')
        self.scenario.copy_wine_prefix(prefix)
        if not portable:
            self.files = wine.local_app_data(prefix, 'Corvanth')
        run_env.update(wine.wine_env(prefix, home))
        run_env['CORVANTH_NO_MESSAGE_BOX'] = '1'
        if run_env.get('SDL_VIDEODRIVER') != 'dummy':
            run_env['SDL_VIDEODRIVER'] = 'windib'
        return [wine.WINE, exe]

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
            with open(self.log_path, newline='', encoding='utf-8', errors='replace') as f:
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
