"""Tunes from note/pattern text (assets/music/*.txt): Ogg Vorbis through a small
synthesiser and oggenc, or four-channel ProTracker modules with synthesised samples."""
import math
import os
import struct
import subprocess
import tempfile
import wave

from sfx import Noise, osc

NOTE_NAMES = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def parse_note(tok):
    """'C4', 'F#3', 'Bb2' -> MIDI number (C4 = 60)."""
    base = NOTE_NAMES[tok[0]]
    i = 1
    while tok[i] in '#b':
        base += 1 if tok[i] == '#' else -1
        i += 1
    return base + 12 * (int(tok[i:]) + 1)


class Song:
    def __init__(self, path):
        self.path = path
        self.props = {}
        self.instruments = {}   # name -> dict of options
        self.kits = {}          # name -> {letter: instrument name}
        self.patterns = {}      # name -> (rows, [(instrument, tokens)])
        self.order = []
        current = None
        for n, raw in enumerate(open(path), 1):
            line = raw.strip()
            if not line or line.startswith('#'):  # '#' inside a line is a sharp
                continue
            where = '%s:%d' % (path, n)
            w = line.split()
            if w[0] == 'instrument':
                opts = dict(zip(w[2::2], w[3::2]))
                if len(w) % 2:
                    raise SystemExit('%s: options come in pairs' % where)
                self.instruments[w[1]] = opts
            elif w[0] == 'kit':
                # kit NAME k=kick s=snare : a channel that plays drums by letter
                self.kits[w[1]] = dict(p.split('=') for p in w[2:])
            elif w[0] == 'pattern':
                current = w[1]
                self.patterns[current] = (int(w[2]) if len(w) > 2 else 64, [])
            elif w[0] == 'order':
                self.order += w[1:]
            elif w[0].endswith(':'):
                if current is None:
                    raise SystemExit('%s: channel line outside a pattern' % where)
                rows, chans = self.patterns[current]
                toks = w[1:]
                if rows % len(toks):
                    raise SystemExit('%s: %d steps do not fill %d rows' % (where, len(toks), rows))
                chans.append((w[0][:-1], toks * (rows // len(toks))))
            else:
                self.props[w[0]] = w[1:]
        for name in self.order:
            if name not in self.patterns:
                raise SystemExit('%s: order names unknown pattern %s' % (path, name))

    def prop(self, key, default):
        return type(default)(self.props[key][0]) if key in self.props else default

    def events(self):
        """Yields (row, channel index, instrument, midi note or None for release, volume 0..1)."""
        row0 = 0
        for name in self.order:
            rows, chans = self.patterns[name]
            for ci, (inst, toks) in enumerate(chans):
                kit = self.kits.get(inst)
                for r, tok in enumerate(toks):
                    if tok == '.':
                        continue
                    vol = 1.0
                    if ':' in tok:
                        tok, v = tok.split(':')
                        vol = int(v) / 64.0
                    if tok == '^':
                        yield row0 + r, ci, inst, None, 0.0
                    elif kit is not None:
                        yield row0 + r, ci, kit[tok], 'drum', vol
                    else:
                        yield row0 + r, ci, inst, parse_note(tok), vol
            row0 += rows

    def total_rows(self):
        return sum(self.patterns[n][0] for n in self.order)


# ---------------------------------------------------------------- Ogg

RATE = 22050


def synth_note(inst, midi, seconds, vol, seed):
    """One note: oscillator(s) through an ADSR envelope and a one-pole low-pass."""
    w = inst.get('wave', 'triangle')
    attack = float(inst.get('attack', 0.01))
    decay = float(inst.get('decay', 0.2))
    sustain = float(inst.get('sustain', 0.6))
    release = float(inst.get('release', 0.1))
    volume = float(inst.get('volume', 0.3)) * vol
    detune = float(inst.get('detune', 0.0))       # cents, second voice
    lowpass = float(inst.get('lowpass', 1.0))
    vib = float(inst.get('vibrato', 0.0))
    sweep = float(inst.get('sweep', 0.0))         # octaves fallen over 'decay' (drums)
    freq = float(inst['freq']) if midi == 'drum' else 440.0 * 2 ** ((midi - 69) / 12.0)
    if midi == 'drum':
        seconds = 0.0  # drums only decay
    n_on = int(seconds * RATE)
    n = n_on + int(release * RATE)
    noise = Noise(seed)
    out = [0.0] * n
    ph1 = ph2 = 0.0
    lp = 0.0
    f2 = freq * 2 ** (detune / 1200.0)
    level = 0.0
    for i in range(n):
        t = i / RATE
        if i < n_on or midi == 'drum':
            if t < attack:
                level = t / attack
            else:
                level = sustain + (1.0 - sustain) * math.exp(-(t - attack) / decay)
            env = level
        else:
            env = level * (1.0 - (i - n_on) / max(1, n - n_on))
        f = freq
        if sweep:
            f *= 2 ** (-sweep * min(1.0, t / decay))
        if vib:
            f *= 1.0 + vib * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t / 0.3)
        ph1 += f / RATE
        v = osc(w, ph1, noise)
        if detune:
            ph2 += f2 * (f / freq) / RATE
            v = 0.5 * (v + osc(w, ph2, noise))
        lp += (v - lp) * lowpass
        out[i] = lp * env * volume
    return out


def render_ogg(song, out_path, serial):
    bpm = song.prop('bpm', 120.0)
    rpb = song.prop('rows_per_beat', 4)
    row_s = 60.0 / bpm / rpb
    total_rows = song.total_rows()
    total = int(round(total_rows * row_s * RATE))
    mix = [0.0] * total
    # Collect each channel's notes with their lengths (until the next event there).
    by_chan = {}
    for row, ci, inst, note, vol in song.events():
        by_chan.setdefault(ci, []).append((row, inst, note, vol))
    seed = 1
    for ci, evs in sorted(by_chan.items()):
        for k, (row, inst, note, vol) in enumerate(evs):
            if note is None:
                continue
            nxt = evs[k + 1][0] if k + 1 < len(evs) else total_rows + evs[0][0]
            seconds = (nxt - row) * row_s
            seed += 1
            if inst not in song.instruments:
                raise SystemExit('%s: unknown instrument %s' % (song.path, inst))
            samples = synth_note(song.instruments[inst], note, seconds, vol, seed)
            start = int(round(row * row_s * RATE))
            for i, v in enumerate(samples):
                mix[(start + i) % total] += v  # tails wrap round: the loop stays seamless
    # A soft echo, run round the loop twice so its start already carries the end's echo.
    echo_s = song.prop('echo', 0.0)
    if echo_s:
        fb = song.prop('feedback', 0.3)
        d = int(echo_s * RATE)
        wet = [0.0] * total
        for _ in range(2):
            for i in range(total):
                wet[i] = mix[i - d] + fb * wet[i - d]  # negative indices wrap round the loop
        mix = [m + song.prop('wet', 0.3) * w for m, w in zip(mix, wet)]
    peak = max(abs(v) for v in mix)
    gain = song.prop('level', 0.8) / peak
    frames = b''.join(struct.pack('<h', int(round(v * gain * 32767))) for v in mix)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, 'tune.wav')
        with wave.open(wav, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(frames)
        # A fixed stream serial number: the same notes give the same file.
        subprocess.run(['oggenc', '-Q', '-q', song.props.get('quality', ['2'])[0],
                        '-s', str(serial), '-t', song.props.get('title', ['tune'])[0],
                        '-a', 'Corvanth', '-o', out_path, wav], check=True)
    return total / RATE


# ---------------------------------------------------------------- MOD

# ProTracker periods, C-1 .. B-3.
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]
C2_RATE = 7093789.2 / (2 * 428)   # sample rate of a sample played at ProTracker C-2


def make_sample(inst, seed):
    """8-bit sample data and loop (start, length) in bytes; loop length 0 = one-shot."""
    w = inst.get('wave', 'square')
    cycle = int(inst.get('cycle', 32))
    decay = float(inst.get('decay', 0.0))
    sustain = float(inst.get('sustain', 1.0))
    length = float(inst.get('length', 0.0))
    lowpass = float(inst.get('lowpass', 1.0))
    sweep = float(inst.get('sweep', 0.0))
    noise = Noise(seed)
    data = []
    lp = 0.0
    if inst.get('drum'):
        n = int(length * C2_RATE) & ~1
        freq = float(inst.get('freq', 100.0))
        ph = 0.0
        for i in range(n):
            t = i / C2_RATE
            f = freq * 2 ** (-sweep * min(1.0, t / max(decay, 1e-3)))
            ph += f / C2_RATE
            v = osc(w, ph, noise)
            lp += (v - lp) * lowpass
            data.append(lp * math.exp(-t / decay) * min(1.0, (n - i) / 32.0))
        data[0:2] = [0.0, 0.0]
        return data, (0, 0)
    # Pitched: 'length' seconds of decaying cycles, then one cycle at the sustain level looped.
    cycles = int(length * C2_RATE / cycle)
    for c in range(cycles + 1):
        for k in range(cycle):
            ph = k / cycle
            v = osc(w, ph, noise)
            lp += (v - lp) * lowpass
            if c < cycles:
                t = (c * cycle + k) / C2_RATE
                env = sustain + (1 - sustain) * math.exp(-t / decay) if decay else 1.0
            else:
                env = sustain
            data.append(lp * env)
    if sustain <= 0:
        data[0:2] = [0.0, 0.0]
        return data[:cycles * cycle], (0, 0)
    return data, (cycles * cycle, cycle)


def mod_note(song, inst_name, midi):
    inst = song.instruments[inst_name]
    cycle = int(inst.get('cycle', 32))
    # A 32-sample cycle at C-2 sounds a C4; longer cycles sound lower.
    c2_midi = 60 - 12 * int(round(math.log2(cycle / 32.0)))
    idx = midi - c2_midi + 12
    if not 0 <= idx < len(PERIODS):
        raise SystemExit('%s: note %d out of range for %s' % (song.path, midi, inst_name))
    return PERIODS[idx]


def render_mod(song, out_path):
    speed = song.prop('speed', 6)
    names = [n for n in song.instruments]
    if len(names) > 31:
        raise SystemExit('%s: a module holds 31 samples at most' % song.path)
    number = {n: i + 1 for i, n in enumerate(names)}
    samples = []
    for i, n in enumerate(names):
        data, loop = make_sample(song.instruments[n], i + 1)
        vol = int(song.instruments[n].get('volume', 48))
        samples.append((n, data, loop, vol))

    pat_names = []
    for name in song.order:
        if name not in pat_names:
            pat_names.append(name)
    pattern_bytes = []
    for name in pat_names:
        rows, chans = song.patterns[name]
        if rows != 64 or len(chans) > 4:
            raise SystemExit('%s: module patterns are 64 rows of at most 4 channels' % song.path)
        cells = [[(0, 0, 0, 0)] * 4 for _ in range(64)]
        for ci, (inst, toks) in enumerate(chans):
            kit = song.kits.get(inst)
            for r, tok in enumerate(toks):
                if tok == '.':
                    continue
                eff, par = 0, 0
                if ':' in tok:
                    tok, v = tok.split(':')
                    eff, par = 0xC, int(v)
                if tok == '^':
                    cells[r][ci] = (0, 0, 0xC, 0)
                    continue
                if kit is not None:
                    iname, period = kit[tok], 428
                else:
                    iname, period = inst, mod_note(song, inst, parse_note(tok))
                cells[r][ci] = (number[iname], period, eff, par)
        # Set the speed at the top of every pattern, so a restart plays at the same pace.
        for ci in range(4):
            s, p, e, par = cells[0][ci]
            if e == 0:
                cells[0][ci] = (s, p, 0xF, speed)
                break
        else:
            raise SystemExit('%s: pattern %s has no free effect for the speed' % (song.path, name))
        buf = bytearray()
        for row in cells:
            for s, p, e, par in row:
                buf += bytes([(s & 0xF0) | (p >> 8), p & 0xFF, ((s & 0x0F) << 4) | e, par])
        pattern_bytes.append(bytes(buf))

    out = bytearray()
    out += song.props.get('title', ['tune'])[0].encode('ascii')[:20].ljust(20, b'\0')
    bodies = []
    for i in range(31):
        if i < len(samples):
            name, data, (ls, ll), vol = samples[i]
            body = bytes((int(round(max(-1.0, min(1.0, v)) * 127)) & 0xFF) for v in data)
            if len(body) % 2:
                body += b'\0'
            out += name.encode('ascii')[:22].ljust(22, b'\0')
            out += struct.pack('>HBBHH', len(body) // 2, 0, vol, ls // 2, ll // 2 if ll else 1)
            bodies.append(body)
        else:
            out += b'\0' * 22 + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    out += bytes([len(song.order), 127])
    order = [pat_names.index(n) for n in song.order]
    out += bytes(order + [0] * (128 - len(order)))
    out += b'M.K.'
    for p in pattern_bytes:
        out += p
    for b in bodies:
        out += b
    with open(out_path, 'wb') as f:
        f.write(bytes(out))
    return len(song.order) * 64 * speed * 0.02
