"""What the programs write in their log: the lines of a good start-up and shut-down, and the
line of the fatal path."""

import re


STARTUP_LINES = [
    'Corvanth Halvex', '-' * 28, 'Version : 0.1, Started : 21.01.08',
    'Author : Tobrin. SDL GP2X adaption by Vessany', '-' * 28, '', 'Randomize',
    'Initiating SDL'
]
SHUTDOWN_LINES = [
    'shutdown_game called', 'Shutting down SDL_Ttf', 'Releasing surfaces',
    'Releasing sound effects and music', 'Shutting down SDL',
    'Shutting down logfile and exiting game.'
]
FATAL_LINE = '--controlled exit due to error--'


def startup_log(flavour):
    """The log of a good start-up, as regular expressions, one a line. The amount of video memory
    is the video driver's to tell; SDL itself is 1.2.15 wherever it comes from here."""
    compiled = '1.2.9' if flavour == 'handheld' else '1.2.12'
    return [re.escape(line) for line in STARTUP_LINES + [
        'SDL compile-time version: ' + compiled, 'SDL runtime version: 1.2.15', 'Videomode set',
        'Video info:']] + [r' - Video memory: \d+'] + [re.escape(line) for line in [
            'Loading font', 'Starting up mixer', 'Creating buffers',
            'Loading sound effects and music', 'Initiating al2sdl', 'Initiating joystick',
            'Done with init_al2sdl', 'Setting up units...', 'startup_game done']]
