"""The title page, the volume, stopping on SIGTERM and the whole log of a start-up."""

import os
import re
import shutil
import signal
import time

from ..common import SCREEN_TIMEOUT, STARTUP_TIMEOUT, Failure, note
from ..gamelog import SHUTDOWN_LINES, startup_log
from ..pages import check_board_view, check_credits_page, check_title_page, panel_shown
from ..scenario import (check_hand_over, choose_option, expected_listing, run_listing,
                        leave_through_option_5, start_to_title)
from .humans import Humans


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
    if run_listing(run) != expected_listing(flavour):
        raise Failure('the run left %s' % run_listing(run))
    return 'status %d, %d log lines' % (status, len(log))
