"""Start-ups that must end through the fatal path (a file of Data/ missing or corrupt, no
sound device), and the game without a log; the Windows program's under wine."""

import os
import stat
import subprocess
import time

from ..common import STARTUP_TIMEOUT, WINE_SCREEN, Failure
from ..gamelog import FATAL_LINE, SHUTDOWN_LINES, STARTUP_LINES
from ..pages import check_title_page
from ..scenario import (choose_option, directory_listing, expected_listing, run_listing,
                        leave_through_option_5, start_to_title)


def fatal_run(scenario, name, flavour, data, message, env=None, audio='dummy', null_sound=True):
    """A start-up that must end through the fatal path: message, the fatal line, the shut-down
    lines; status 1; the message on standard error too; only logfile.txt appears beside Data/
    (the Windows program's is in the user's local application data, and its standard error is
    stderr.txt beside it). The Windows program starts in a window, as players start it; the
    Linux ones under the dummy video driver."""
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
    told = 'corvanth: %s\n' % message.rstrip('\n')
    expected = expected_listing(flavour)
    if flavour == 'windows':
        expected = sorted(expected + ['stderr.txt'])
        try:
            with open(os.path.join(run.dir, 'stderr.txt'), errors='replace') as f:
                output = f.read()
        except FileNotFoundError:
            output = ''
    else:
        output = run.output()
    if told not in output:
        problems.append('standard error lacks %r: %r' % (told, output[-1000:]))
    listing = run_listing(run)
    if listing != expected:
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
    for other, _ in scenario.data_files:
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
        for name, message in scenario.data_files:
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
# The title of the message box that tells a fatal error.
WINE_MESSAGE_BOX = 'Corvanth cannot go on'
WINE_DATA_FAULTS = [('missing', 'arcadepi.ttf'), ('corrupt', 'tiles.bmp'),
                    ('missing', 'title.png'), ('corrupt', 'hit.wav'), ('missing', 'creek.ogg'),
                    ('corrupt', 'spacemaz.mod')]


def message_box_run(scenario, flavour):
    """A fatal start-up as players have it, with the message box: the box shows, titled as the
    game titles it, and the program waits for its button before it ends with status 1."""
    display = scenario.display(WINE_SCREEN)
    run = scenario.run(flavour + '-message-box', flavour, audio=None, null_sound=False,
                       display=display, start=False)
    del run.env['CORVANTH_NO_MESSAGE_BOX']
    run.start()
    deadline = time.time() + STARTUP_TIMEOUT
    boxes = []
    while not boxes:
        if run.process.poll() is not None:
            raise Failure('the program ended (status %s) with no message box' %
                          run.process.returncode)
        if time.time() > deadline:
            raise Failure('no message box "%s" after %d s' % (WINE_MESSAGE_BOX, STARTUP_TIMEOUT))
        time.sleep(0.2)
        boxes = subprocess.run(['xdotool', 'search', '--name', '^%s$' % WINE_MESSAGE_BOX],
                               env=display.env(), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout.split()
    if run.process.poll() is not None:
        raise Failure('the program did not wait for the message box')
    display.xdotool('windowfocus', '--sync', boxes[0])
    display.xdotool('key', 'Return')
    status = run.wait_exit()
    if status != 1:
        raise Failure('after the message box the status is %s, not 1' % status)


def scenario_wine_faults(scenario, flavour):
    """The Windows program's fatal path, in a window under wine: a missing or corrupt file of
    each kind; SDL's default sound driver where wine finds no sound device, with the message box
    players see then, and where ALSA's default device is a null one."""
    messages = dict(scenario.data_files)
    for kind, name in WINE_DATA_FAULTS:
        data_fault(scenario, flavour, kind, name, messages[name])
    fatal_run(scenario, flavour + '-audio-no-device', flavour, scenario.data,
              'Unable to initialize audio: %s\n' % WINE_NO_SOUND_DEVICE, audio=None,
              null_sound=False)
    message_box_run(scenario, flavour)
    run = start_to_title(scenario, flavour + '-audio-null-device', flavour, audio=None)
    leave_through_option_5(run)
    return '%d data faults; the default sound driver: fatal without a device, also in a ' \
        'message box, plays into a null one' % len(WINE_DATA_FAULTS)
