"""What every part of the end-to-end tests shares: how a check ends, the programs' names and
the time limits."""

PROGRAMS = {'desktop': 'corvanth', 'handheld': 'corvanth-handheld', 'windows': 'corvanth.exe'}


# Generous: the test build runs under the sanitizers, on a small machine that may be busy.
STARTUP_TIMEOUT = 120
SCREEN_TIMEOUT = 40
EXIT_TIMEOUT = 60
COMPUTER_GAME_TIMEOUT = 20 * 60


# Room for a wine window's frame around the game's 320 x 240, at the depth of today's desktops:
# SDL's windib driver gives the game a 5-6-5 screen there, as on a Windows desktop (on a 16-bit
# X screen wine reports 5-5-5).
WINE_SCREEN = '400x320x24'


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def note(text):
    print(text, flush=True)
