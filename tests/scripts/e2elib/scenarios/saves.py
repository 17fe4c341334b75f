"""The saved game in the real window: a human action saved, SIGTERM, a restart, the panel over
the title page, (A), and the board as it was."""

import os
import signal
import time

from PIL import ImageChops

from ..common import SCREEN_TIMEOUT, Failure
from ..pages import panel_shown
from ..pictures import differing_pixels
from ..scenario import choose_option, leave_through_option_5, start_to_title, wait_started
from .humans import Humans, side_of

# The board and the status line under it: everything but the top bar's message, which a saved
# game does not keep.
BOARD_BOX = (0, 14, 320, 240)


def wait_for_file_text(path, wanted, what):
    deadline = time.time() + SCREEN_TIMEOUT
    text = ''
    while time.time() < deadline:
        try:
            with open(path) as f:
                text = f.read()
        except FileNotFoundError:
            text = ''
        if wanted in text:
            return text
        time.sleep(0.1)
    raise Failure('%s never showed "%s"; it holds:\n%s' % (what, wanted, text))


def play_a_selection(scenario, flavour):
    """A new game of two humans, the first banner dismissed and the Dark unit nearest the
    cursor's start, (10, 6), selected; returns the run, the board as played (a screenshot) and
    the save once it holds that selection."""
    run = start_to_title(scenario, flavour + '-save', flavour)
    choose_option(run, 0)
    run.wait_log('New game started.', SCREEN_TIMEOUT)
    game = Humans(run)
    game.dismiss_banner()
    board = game.shot_board()
    dark = min((square for square, (terrain, unit, how) in board.items()
                if unit is not None and side_of(unit) == 0),
               key=lambda q: (abs(q[0] - 10) + abs(q[1] - 6), q))
    game.select(dark)
    played = game.last_shot
    scenario.keep(played, 'board played')
    save = os.path.join(run.files, 'savegame.txt')
    wait_for_file_text(save, 'selection %d %d\n' % dark, 'the saved game')
    return run, played, save


def continue_saved_game(scenario, flavour, display, save_text, played):
    """A fresh run that finds save_text as its savegame.txt: the panel over the title page,
    (A), and the board as it was played. Returns the run, on the continued board."""
    again = scenario.run(flavour + '-continue', flavour, display=display, start=False)
    os.makedirs(again.files, exist_ok=True)
    with open(os.path.join(again.files, 'savegame.txt'), 'w', newline='') as f:
        f.write(save_text)
    again.start()
    wait_started(again, flavour)
    panel = again.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                              'the saved game offered')
    scenario.keep(panel, 'saved game panel')
    again.focus()

    def as_played(shot):
        differing = differing_pixels(shot, played, BOARD_BOX)
        if differing == 0:
            return None
        box = ImageChops.difference(shot.crop(BOARD_BOX), played.crop(BOARD_BOX)).getbbox()
        return '%d pixels differ from the board played, within %s of the board box' % (
            differing, box)

    again.press('z', shows=as_played, what='the board as it was played')
    if 'Saved game continued.' not in again.log():
        raise Failure('the log does not say that the saved game was continued')
    return again


def leave_continued_game(run, played):
    """Escape back to the title page, then out through Quit."""
    run.press('Escape', shows=lambda s: None if not panel_shown(s) and
              differing_pixels(s, played, BOARD_BOX) else 'still the board', what='title page')
    return leave_through_option_5(run)


def read_text(path):
    with open(path, newline='') as f:
        return f.read()


def scenario_saves(scenario, flavour):
    run, played, save = play_a_selection(scenario, flavour)
    os.kill(run.process.pid, signal.SIGTERM)
    run.check_normal_end(run.wait_exit())
    again = continue_saved_game(scenario, flavour, run.display, read_text(save), played)
    status = leave_continued_game(again, played)
    return 'status %d, the board as it was after the restart' % status
