"""Sound effects from short text recipes (assets/sounds/*.txt)."""
import math
import struct
import wave

RATE = 22050


class Noise:
    """Deterministic white noise (a plain LCG), so every build sounds the same."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / float(1 << 23) - 1.0


def osc(wave_name, phase, noise):
    p = phase - math.floor(phase)
    if wave_name == 'sine':
        return math.sin(2 * math.pi * p)
    if wave_name == 'square':
        return 1.0 if p < 0.5 else -1.0
    if wave_name == 'pulse':
        return 1.0 if p < 0.25 else -1.0
    if wave_name == 'saw':
        return 2.0 * p - 1.0
    if wave_name == 'triangle':
        return 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p
    if wave_name == 'noise':
        return noise.next()
    raise SystemExit('unknown wave %r' % wave_name)


def parse_layer(words, where):
    layer = {'wave': words[0], 'freq': 440.0, 'to': None, 'amp': 0.5, 'start': 0.0,
             'length': None, 'attack': 0.002, 'decay': 0.1, 'lowpass': 1.0,
             'repeat': 1, 'every': 0.1, 'vibrato': 0.0, 'rate': 6.0, 'seed': 1,
             'crush': 0}
    rest = words[1:]
    if len(rest) % 2:
        raise SystemExit('%s: options come in pairs' % where)
    for k, v in zip(rest[::2], rest[1::2]):
        if k not in layer:
            raise SystemExit('%s: unknown option %r' % (where, k))
        layer[k] = float(v)
    return layer


def read_recipe(path):
    props = {'length': 0.5, 'volume': 0.8}
    layers = []
    for n, line in enumerate(open(path), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] in props:
            props[words[0]] = float(words[1])
        else:
            layers.append(parse_layer(words, '%s:%d' % (path, n)))
    return props, layers


def render_layer(out, L):
    total = len(out)
    noise = Noise(int(L['seed']) * 7919 + 17)
    length = L['length'] if L['length'] is not None else total / RATE - L['start']
    n = int(length * RATE)
    f0 = L['freq']
    f1 = L['to'] if L['to'] is not None else f0
    for r in range(int(L['repeat'])):
        start = int((L['start'] + r * L['every']) * RATE)
        phase = 0.0
        lp = 0.0
        held = 0.0
        for i in range(n):
            j = start + i
            if j >= total:
                break
            t = i / RATE
            frac = i / max(1, n - 1)
            f = f0 * (f1 / f0) ** frac
            if L['vibrato']:
                f *= 1.0 + L['vibrato'] * math.sin(2 * math.pi * L['rate'] * t)
            phase += f / RATE
            if L['crush'] and i % int(L['crush']):
                v = held  # sample-and-hold gives noise a gritty, lower pitch
            else:
                v = osc(L['wave'], phase, noise)
                held = v
            lp += (v - lp) * L['lowpass']
            env = min(1.0, t / L['attack']) if L['attack'] > 0 else 1.0
            env *= math.exp(-t / L['decay'])
            # a short fade at the layer end so nothing clicks
            tail = (n - i) / (0.004 * RATE)
            if tail < 1.0:
                env *= tail
            out[j] += lp * env * L['amp']


def build(path, out_path):
    props, layers = read_recipe(path)
    total = int(props['length'] * RATE)
    out = [0.0] * total
    for L in layers:
        render_layer(out, L)
    peak = max(1e-9, max(abs(v) for v in out))
    gain = props['volume'] / peak
    fade = int(0.005 * RATE)
    frames = bytearray()
    for i, v in enumerate(out):
        if i >= total - fade:
            v *= (total - i) / fade
        frames += struct.pack('<h', int(round(max(-1.0, min(1.0, v * gain)) * 32767)))
    with wave.open(out_path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
