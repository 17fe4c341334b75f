"""The saved game of the Windows program under wine: a human action saved, SIGTERM (which ends
the process without a clean exit), a restart, the panel, (A) and the board as it was; then a
save as the Linux and handheld programs write it, whose other generator gives the same board
with a fresh seed."""

import os
import signal

from ..common import EXIT_TIMEOUT, Failure
from .saves import continue_saved_game, leave_continued_game, play_a_selection, read_text

WINDOWS_GENERATOR = 'msvcrt-rand'
LINUX_GENERATOR = 'glibc-rand'


def checksum_line(text):
    """The save's last line: FNV-1a over every byte before it, as the game writes it."""
    value = 2166136261
    for byte in text.encode():
        value = ((value ^ byte) * 16777619) & 0xffffffff
    return 'check %08x\n' % value


def as_saved_by(text, generator):
    """The same game as a program with another generator would have saved it: only the
    generator's line and so the checksum differ between the platforms' saves."""
    lines = text.split('\n')
    at = lines.index('generator ' + WINDOWS_GENERATOR)
    lines[at] = 'generator ' + generator
    body = '\n'.join(lines[:-2]) + '\n'
    if not lines[-2].startswith('check '):
        raise Failure('the save does not end with its checksum:\n' + text)
    return body + checksum_line(body)


def scenario_wine_saves(scenario, flavour):
    if flavour != 'windows':
        raise Failure('wine_saves tests the Windows program (flavour windows)')
    run, played, save = play_a_selection(scenario, flavour)
    text = read_text(save)
    if 'generator %s\n' % WINDOWS_GENERATOR not in text or '\r' in text:
        raise Failure('the Windows save does not name %s in LF lines:\n%s' %
                      (WINDOWS_GENERATOR, text))
    if as_saved_by(text, WINDOWS_GENERATOR) != text:
        raise Failure("this test's checksum is not the game's:\n" + text)
    # Wine leaves SIGTERM to its default action: the process ends at once, with no shut-down
    # and nothing written at the end, as when Windows ends a task. The save must already be
    # whole on the disk.
    os.kill(run.process.pid, signal.SIGTERM)
    run.wait_exit(EXIT_TIMEOUT)
    if read_text(save) != text:
        raise Failure('the save changed as the program was killed')
    again = continue_saved_game(scenario, flavour, run.display, text, played)
    if any(line.startswith('It was saved with another random generator') for line in again.log()):
        raise Failure('its own save was continued as if from another generator')
    leave_continued_game(again, played)

    linux = continue_saved_game(scenario, flavour, run.display,
                                as_saved_by(text, LINUX_GENERATOR), played)
    fresh = 'It was saved with another random generator (%s); it goes on with a fresh seed.' % \
        LINUX_GENERATOR
    if fresh not in linux.log():
        raise Failure('the log does not say that a Linux save goes on with a fresh seed:\n' +
                      '\n'.join(linux.log()))
    status = leave_continued_game(linux, played)
    return 'status %d; killed, continued as it was played; a Linux save continued on the same ' \
        'board with a fresh seed' % status
