"""Listening to a run: the mixer's output, captured through SDL's disk audio driver into a
named pipe, and its loudness."""

import math
import os
import struct
import subprocess
import time

from .common import SCREEN_TIMEOUT, Failure


# The mixer's output as the disk driver writes it: signed 16-bit stereo at 11025 Hz.
AUDIO_RATE = 11025
AUDIO_FRAME = 4
# The loudness of the music is measured over this much of its newest sound.
LOUDNESS_SPAN = 0.35


class Listening:
    """The sound of a Run (run.py), which holds the fifo, audio_path, audio_reader, process
    and flavour these methods use, and the press (screen.py) that loudness_after makes."""

    def start_listening(self):
        """Reads what the mixer plays into audio.raw; until then the program waits in its
        start-up, with the loading screen up."""
        self.audio_reader = subprocess.Popen(['cat', self.fifo],
                                             stdout=open(self.audio_path, 'wb'))

    def recent_loudness(self, seconds=None):
        """RMS of the newest samples the mixer wrote."""
        frames = int((seconds or LOUDNESS_SPAN) * AUDIO_RATE)
        with open(self.audio_path, 'rb') as f:
            f.seek(0, os.SEEK_END)
            size = f.tell() - f.tell() % AUDIO_FRAME
            if size < frames * AUDIO_FRAME:
                raise Failure('only %d bytes of sound were captured' % size)
            f.seek(size - frames * AUDIO_FRAME)
            data = f.read(frames * AUDIO_FRAME)
        samples = struct.unpack('<%dh' % (len(data) // 2), data)
        return math.sqrt(sum(s * s for s in samples) / len(samples))

    def audio_bytes(self):
        return os.path.getsize(self.audio_path)

    def wait_sound(self, seconds, timeout=SCREEN_TIMEOUT):
        """Waits until the mixer has written `seconds` of sound more than it had now: sound mixed
        after anything the game did before the call."""
        wanted = self.audio_bytes() + int(seconds * AUDIO_RATE) * AUDIO_FRAME
        deadline = time.time() + timeout
        while self.audio_bytes() < wanted:
            if self.process.poll() is not None:
                raise Failure('%s ended (status %s) while its sound was awaited' %
                              (self.flavour, self.process.returncode))
            if time.time() > deadline:
                raise Failure('the mixer wrote less than %.1f s of sound in %d s' %
                              (seconds, timeout))
            time.sleep(0.05)

    def loudness_after(self, key):
        """The loudness of the sound mixed after key was pressed, held until the game had
        surely seen it (the volume keys act on the press), and released: the newest samples
        once more than the mixer's buffers plus the measured span came after the release."""
        self.press(key)
        self.wait_sound(0.5 + LOUDNESS_SPAN)
        return self.recent_loudness()
