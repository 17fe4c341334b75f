"""The computer playing both sides to its victory panel."""

import time

from ..common import COMPUTER_GAME_TIMEOUT, Failure, note
from ..pages import check_title_page, panel_shown
from ..pictures import count_differences
from ..scenario import check_game_log, choose_option, leave_through_option_5, start_to_title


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
