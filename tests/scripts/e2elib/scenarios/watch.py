"""A short game between two humans played with real key presses, then watched again: with
--watch FILE in a new run of the desktop program, from the title page's Tab in the handheld
program, and for the Windows program under wine as a file dropped onto corvanth.exe (its whole
Windows path, spaces and names outside any code page and all, the program's only argument, with
the current folder elsewhere). The watched game stops on the played
game's last screen, the same picture but for the line in the top bar's right end that says it is
a recording."""

import glob
import os
import shutil

from ..common import STARTUP_TIMEOUT, WINE_SCREEN, Failure
from ..pages import check_title_page
from ..pictures import count_differences, differing_pixels
from ..scenario import choose_option, leave_through_option_5, start_to_title, wait_started
from .humans import Humans, end_turn

# Where the line "Recording 1x" is put over the picture.
OVERLAY = (228, 0, 320, 14)


def the_last_screen(last):
    def check(shot):
        outside = count_differences(shot, last) - differing_pixels(shot, last, OVERLAY)
        if outside:
            return '%d pixels differ from the played game\'s last screen' % outside
        if differing_pixels(shot, last, OVERLAY) == 0:
            return 'no line says that this is a recording'
        return None
    return check


def play_short_game(run):
    """Two side turns of walking the cursor, ended with Tab, then Escape; returns the last
    screen of the game."""
    game = Humans(run)
    game.dismiss_banner()
    game.shot_board()
    game.move_cursor((12, 5))
    end_turn(game)
    game.dismiss_banner()
    game.move_cursor((8, 7))
    return game.settle()


def scenario_watch(scenario, flavour):
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-record', flavour)
    choose_option(run, 0)
    run.wait_log('New game started.', 30)
    last = play_short_game(run)
    run.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
              what='title page after Escape')
    recordings = glob.glob(os.path.join(run.files, 'recordings', '*_left.rec'))
    if len(recordings) != 1:
        raise Failure('the game left no one recording: %s' %
                      os.listdir(os.path.join(run.files, 'recordings')))
    if flavour == 'handheld':
        # No command line on the handheld: the end button on the title page watches the last.
        watcher = run
        watcher.press('Tab', shows=lambda s: 'the title page stays'
                      if check_title_page(s, pictures, 0) is None else None,
                      what='the recording starts')
    else:
        leave_through_option_5(run)
        watcher = start_to_title_after_watching(scenario, flavour, recordings[0])
    watched_to_the_end(watcher, last, pictures)
    return 'recorded %s, watched to its last screen' % os.path.basename(recordings[0])


def watched_to_the_end(watcher, last, pictures):
    """The watch ends on the played game's last screen with nothing amiss, and Escape then leaves
    it for the title page and the program."""
    watcher.wait_log('Recorded game watched.', 60)
    watcher.wait_screen(the_last_screen(last), 'the played game\'s last screen', timeout=120)
    watcher.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
                  what='title page after watching')
    leave_through_option_5(watcher)
    log = watcher.log()
    if 'does not match' in log or 'cut short' in log:
        raise Failure('watching said: %s' % log)


def start_to_title_after_watching(scenario, flavour, recording):
    """The desktop program started with --watch, the Windows one with a file dropped onto it
    from a folder of the player's, which is the current folder: it watches before the title page
    shows."""
    cwd = None
    if flavour == 'windows':
        # No ANSI code page holds all of these: the path must reach the program as UTF-16.
        dropped = os.path.join(scenario.work, 'Ünïcødé 日本', 'partie été Ω.rec')
        os.makedirs(os.path.dirname(dropped))
        shutil.copy2(recording, dropped)
        # Wine's drive Z: is the root of this machine's files.
        args = ('Z:' + dropped.replace('/', '\\'),)
        cwd = os.path.dirname(dropped)
        display = scenario.display(WINE_SCREEN)
    else:
        args = ('--watch', recording)
        display = scenario.display('320x240x16')
    run = scenario.run(flavour + '-watch', flavour, display=display, args=args, cwd=cwd)
    wait_started(run, flavour)
    run.focus()
    run.wait_log('Watching the recording ' + args[-1], STARTUP_TIMEOUT)
    return run
