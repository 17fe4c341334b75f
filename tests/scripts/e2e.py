#!/usr/bin/python3
"""Drives the real game programs as a person would: in a real X window (Xvfb), with key presses
sent through the X server (xdotool), screenshots taken from it (ImageMagick's import) and
compared with what the pictures in Data/ must put on the screen, and the sound the mixer plays
captured through SDL's disk audio driver.

    e2e.py SCENARIO BUILD_DIR SOURCE_DIR FLAVOUR... [--sdl=sdl12-compat]

SCENARIO is title, volume, humans, computer, stop, faults, memcheck, package, saves, watch, scale,
startup, wine_faults, wine_saves or headless (the one that needs no X server); FLAVOUR is desktop
(the program "corvanth"), handheld ("corvanth-handheld") or windows ("corvanth.exe", run by wine
in a copy of the prefix that CORVANTH_WINE_PREFIX names, see wine.py). --sdl=sdl12-compat runs the
programs on Debian's sdl12-compat (SDL 1.2's interface over SDL 2, package libsdl1.2-compat, which
newer systems ship in place of SDL 1.2), chosen at run time through the library path. When
CORVANTH_EMULATOR is set (e.g. "qemu-arm -cpu arm926"), the programs are started through it.
Exit status 0 when every check held, 1 when one failed (the run's directory, with screenshots and
logs, is kept and named then), 77 when the programs or the data are not there to test.

The parts are in e2elib/ (its __init__.py maps them): pictures and screen checks, the X server,
a run of a program (its log, screen and keys, sound), what scenarios share, and the scenarios
themselves in e2elib/scenarios/, one module per group.

Run with Debian's /usr/bin/python3 (python3-pil)."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean

from e2elib.common import PROGRAMS, Failure, Skip, note  # noqa: E402
from e2elib.scenario import Scenario  # noqa: E402
from e2elib.scenarios import NO_X_SERVER, SCENARIOS  # noqa: E402


SDL_CHOICES = ('--sdl=sdl12-compat',)


def main(argv):
    options = [a for a in argv[4:] if a.startswith('--')]
    flavours = [a for a in argv[4:] if not a.startswith('--')]
    if len(argv) < 5 or argv[1] not in SCENARIOS or any(f not in PROGRAMS for f in flavours) or \
            any(o not in SDL_CHOICES for o in options) or not flavours:
        sys.stderr.write(__doc__)
        return 2
    name, build, source = argv[1], argv[2], argv[3]
    sdl = options[-1].split('=', 1)[1] if options else None
    scenario = Scenario(os.path.abspath(build), os.path.abspath(source), sdl)
    label = name + (' on ' + sdl if sdl else '')
    failed = 0
    passed = 0
    keep = False
    try:
        scenario.check_ready(flavours, needs_x=name not in NO_X_SERVER)
    except Skip as skip:
        note('SKIPPED: %s' % skip)
        scenario.close(False)
        return 77
    except Failure as failure:
        note('FAIL: %s' % failure)
        scenario.close(False)
        return 1
    for flavour in flavours:
        started = time.time()
        try:
            summary = SCENARIOS[name](scenario, flavour)
            passed += 1
            note('PASS: %s %s (%.0f s): %s' % (label, flavour, time.time() - started, summary))
        except Failure as failure:
            keep = True
            failed += 1
            note('FAIL: %s %s (%.0f s): %s' % (label, flavour, time.time() - started, failure))
        finally:
            for r in scenario.runs:
                r.stop()
            for d in scenario.displays:
                d.stop()
            scenario.runs = []
            scenario.displays = []
    if keep:
        note('the runs, logs and screenshots are kept in %s' % scenario.work)
    scenario.close(keep)
    note('%s: %d passed, %d failed' % (label, passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
