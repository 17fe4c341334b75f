"""A plain build's program under valgrind's memcheck through a computer game."""

import os
import time

from ..common import COMPUTER_GAME_TIMEOUT, PROGRAMS, Failure
from ..pages import check_title_page
from ..scenario import choose_option, start_to_title
from .computer import wait_for_victory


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
