"""The real program under SDL's dummy drivers, with no X server (as through an emulator)."""

import re

from ..common import Failure
from ..gamelog import startup_log
from .faults import data_fault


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
    messages = dict(scenario.data_files)
    for kind, name in HEADLESS_DATA_FAULTS:
        data_fault(scenario, flavour, kind, name, messages[name])
    return '%d log lines to the title page; %s' % (
        len(log), ', '.join('%s %s: fatal path' % fault for fault in HEADLESS_DATA_FAULTS))
