"""Pixel pictures from the text sources: palette, grids, tiles and drawing recipes."""
import os
import shlex

KEY = (174, 105, 174)


def rgb565(c):
    return (c[0] >> 3, c[1] >> 2, c[2] >> 3)


def is_comment(line):
    # Grid rows may start with '#' (it is a colour), so only "# text" is a comment.
    return line.startswith('# ') or line.strip() == ''


class Palette:
    def __init__(self, path):
        self.by_char = {}
        self.by_name = {}
        for n, line in enumerate(open(path), 1):
            if is_comment(line):
                continue
            parts = line.split()
            if len(parts) != 5:
                raise SystemExit('%s:%d: expected CHAR NAME R G B' % (path, n))
            ch, name = parts[0], parts[1]
            rgb = tuple(int(v) for v in parts[2:])
            if ch in self.by_char or name in self.by_name:
                raise SystemExit('%s:%d: %s/%s defined twice' % (path, n, ch, name))
            if rgb != KEY and rgb565(rgb) == rgb565(KEY):
                raise SystemExit('%s:%d: %s looks like the colour key once in 16-bit' % (path, n, name))
            self.by_char[ch] = rgb
            self.by_name[name] = rgb

    def colour(self, word):
        """A colour by name, by grid character or as #rrggbb."""
        if word in self.by_name:
            return self.by_name[word]
        if len(word) == 7 and word[0] == '#':
            return tuple(int(word[i:i + 2], 16) for i in (1, 3, 5))
        if word in self.by_char:
            return self.by_char[word]
        raise SystemExit('unknown colour %r' % word)


def read_grids(path, head):
    """Reads 'HEAD args' blocks each followed by grid rows. Returns [(args, rows)]."""
    blocks = []
    for n, line in enumerate(open(path), 1):
        line = line.rstrip('\n')
        if is_comment(line):
            continue
        if line.startswith(head + ' '):
            blocks.append((line[len(head) + 1:], [], n))
        elif blocks:
            blocks[-1][1].append(line)
        else:
            raise SystemExit('%s:%d: grid row before any %s' % (path, n, head))
    return blocks


class Image:
    """A plain RGB raster; kept free of PIL so drawing stays predictable."""

    def __init__(self, w, h, fill=KEY):
        self.w, self.h = w, h
        self.px = [tuple(fill)] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = tuple(c)

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def blit(self, src, x, y, scale=1, keyed=True):
        for sy in range(src.h):
            for sx in range(src.w):
                c = src.get(sx, sy)
                if keyed and c == KEY:
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        self.set(x + sx * scale + dx, y + sy * scale + dy, c)

    def crop(self, x, y, w, h):
        out = Image(w, h)
        for yy in range(h):
            for xx in range(w):
                out.px[yy * w + xx] = self.get(x + xx, y + yy)
        return out

    def to_pil(self):
        from PIL import Image as PILImage
        im = PILImage.new('RGB', (self.w, self.h))
        im.putdata(self.px)
        return im


def grid_image(rows, pal, where):
    w = max(len(r) for r in rows)
    img = Image(w, len(rows))
    for y, row in enumerate(rows):
        if len(row) != w:
            raise SystemExit('%s: row %d is %d wide, expected %d' % (where, y + 1, len(row), w))
        for x, ch in enumerate(row):
            if ch not in pal.by_char:
                raise SystemExit('%s: unknown colour character %r' % (where, ch))
            img.px[y * w + x] = pal.by_char[ch]
    return img


def derive(img, words, pal, where):
    """'mirror? a>b c>d ...' applied to a copy of img."""
    out = Image(img.w, img.h)
    out.px = list(img.px)
    swaps = {}
    for word in words:
        if word == 'mirror':
            out.px = [out.px[y * out.w + (out.w - 1 - x)] for y in range(out.h) for x in range(out.w)]
        elif len(word) == 3 and word[1] == '>':
            swaps[pal.by_char[word[0]]] = pal.by_char[word[2]]
        else:
            raise SystemExit('%s: cannot read %r' % (where, word))
    out.px = [swaps.get(c, c) for c in out.px]
    return out


def load_sprites(path, pal, known=None):
    """All grids of a sprite file by name (tiles.txt uses 'tile N name', sprites.txt 'sprite name').
    Derived grids may start from 'known' ones, e.g. sprites made from tiles."""
    sprites = dict(known or {})
    numbered = {}
    head = 'tile' if os.path.basename(path).startswith('tiles') else 'sprite'
    for args, rows, n in read_grids(path, head):
        where = '%s:%d' % (path, n)
        left, _, right = args.partition('=')
        names = left.split()
        if head == 'tile':
            number, name = int(names[0]), names[1]
        else:
            number, name = None, names[0]
        if right.strip():
            words = right.split()
            src = [w for w in words if w != 'mirror' and '>' not in w]
            if len(src) != 1 or src[0] not in sprites:
                raise SystemExit('%s: derive needs one known source' % where)
            img = derive(sprites[src[0]], [w for w in words if w != src[0]], pal, where)
            if rows:
                raise SystemExit('%s: a derived tile has no rows of its own' % where)
        else:
            img = grid_image(rows, pal, where)
        sprites[name] = img
        if number is not None:
            numbered[number] = img
    return sprites, numbered


class Font:
    """The pixel font glyphs, also used to letter the pictures."""

    def __init__(self, path):
        self.glyphs = {}
        for args, rows, n in read_grids(path, 'glyph'):
            ch = ' ' if args == 'space' else args
            if len(ch) != 1:
                raise SystemExit('%s:%d: one character per glyph' % (path, n))
            w = len(rows[0])
            if any(len(r) != w for r in rows) or not 7 <= len(rows) <= 9:
                raise SystemExit('%s:%d: glyph %r has a ragged or odd-sized grid' % (path, n, ch))
            self.glyphs[ch] = rows

    def advance(self, ch):
        return len(self.glyphs[ch][0]) + 1

    def width(self, text):
        return sum(self.advance(c) for c in text) - 1

    def draw(self, img, text, x, y, colour, sx=1, sy=1):
        """y is the top of the capitals."""
        for ch in text:
            rows = self.glyphs[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        img.rect(x + gx * sx, y + gy * sy, sx, sy, colour)
            x += self.advance(ch) * sx


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def snap(c):
    """Round to what survives 16-bit colour, so gradients band the same on screen."""
    return ((c[0] >> 3) << 3 | c[0] >> 5, (c[1] >> 2) << 2 | c[1] >> 6, (c[2] >> 3) << 3 | c[2] >> 5)


def render_recipe(path, pal, sprites, font):
    """Draws a picture from a recipe of simple commands (see assets/pictures/README)."""
    img = None
    for n, line in enumerate(open(path), 1):
        if is_comment(line):
            continue
        where = '%s:%d' % (path, n)
        w = shlex.split(line)
        cmd, a = w[0], w[1:]

        def num(i):
            return int(a[i])
        if cmd == 'size':
            img = Image(num(0), num(1), pal.colour(a[2]) if len(a) > 2 else KEY)
        elif cmd == 'rect':
            img.rect(num(0), num(1), num(2), num(3), pal.colour(a[4]))
        elif cmd in ('vgrad', 'hgrad'):
            x, y, gw, gh = num(0), num(1), num(2), num(3)
            c0, c1 = pal.colour(a[4]), pal.colour(a[5])
            span = gh if cmd == 'vgrad' else gw
            for i in range(span):
                c = snap(lerp(c0, c1, i / max(1, span - 1)))
                if cmd == 'vgrad':
                    img.rect(x, y + i, gw, 1, c)
                else:
                    img.rect(x + i, y, 1, gh, c)
        elif cmd == 'ridge':
            # ridge COLOUR BOTTOM x:y x:y ... : a filled skyline from the points down to BOTTOM
            c, bottom = pal.colour(a[0]), num(1)
            pts = [tuple(int(v) for v in p.split(':')) for p in a[2:]]
            for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
                for x in range(x0, x1 + 1):
                    top = y0 + (y1 - y0) * (x - x0) // max(1, x1 - x0)
                    img.rect(x, top, 1, bottom - top, c)
        elif cmd == 'dots':
            # dots COLOUR X Y W H STEPX STEPY : a regular scatter (stars, grass tufts)
            c = pal.colour(a[0])
            x, y, dw, dh, stx, sty = (int(v) for v in a[1:7])
            for j, yy in enumerate(range(y, y + dh, sty)):
                for xx in range(x + (j * 7919) % stx, x + dw, stx):
                    img.set(xx, yy, c)
        elif cmd == 'sprite':
            # sprite NAME X Y [SCALE] [mirror]
            src = sprites[a[0]]
            if 'mirror' in a:
                src = derive(src, ['mirror'], pal, where)
            scale = int(a[3]) if len(a) > 3 and a[3] != 'mirror' else 1
            img.blit(src, num(1), num(2), scale)
        elif cmd == 'text':
            # text X Y SX SY COLOUR "words" [outline COLOUR] [shadow COLOUR]
            x, y, sx, sy, c, s = num(0), num(1), num(2), num(3), pal.colour(a[4]), a[5]
            if x < 0:  # negative x: centre the words on -x
                x = -x - font.width(s) * sx // 2
            opts = dict(zip(a[6::2], a[7::2]))
            if 'shadow' in opts:
                font.draw(img, s, x + sx, y + sy, pal.colour(opts['shadow']), sx, sy)
            if 'outline' in opts:
                oc = pal.colour(opts['outline'])
                for dx, dy in ((-1, 0), (2 if 'bold' in opts else 1, 0), (0, -1), (0, 1),
                               (1, -1), (1, 1), (-1, -1), (-1, 1)):
                    font.draw(img, s, x + dx, y + dy, oc, sx, sy)
            font.draw(img, s, x, y, c, sx, sy)
            if 'bold' in opts:
                font.draw(img, s, x + 1, y, c, sx, sy)
            if 'shade' in opts:  # the lower part of the letters in a second colour
                lower = pal.colour(opts['shade'])
                for yy in range(y + 4 * sy, y + 9 * sy):
                    for xx in range(x, x + font.width(s) * sx + 1):
                        if img.get(xx, yy) == c:
                            img.set(xx, yy, lower)
        elif cmd == 'frame':
            # frame X Y W H COLOUR : a one pixel outline
            x, y, fw, fh, c = num(0), num(1), num(2), num(3), pal.colour(a[4])
            img.rect(x, y, fw, 1, c)
            img.rect(x, y + fh - 1, fw, 1, c)
            img.rect(x, y, 1, fh, c)
            img.rect(x + fw - 1, y, 1, fh, c)
        elif cmd == 'disc':
            # disc CX CY R COLOUR [clip X0 X1] : a filled circle, optionally only columns X0..X1-1
            cx, cy, r, c = num(0), num(1), num(2), pal.colour(a[3])
            x0, x1 = (num(5), num(6)) if len(a) > 4 and a[4] == 'clip' else (cx - r, cx + r)
            for y in range(cy - r, cy + r):
                for x in range(max(x0, cx - r), min(x1, cx + r)):
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                        img.set(x, y, c)
        elif cmd == 'paste':
            # paste RECIPE X Y : another recipe's picture, keyed
            sub = render_recipe(os.path.join(os.path.dirname(path), a[0]), pal, sprites, font)
            img.blit(sub, num(1), num(2))
        else:
            raise SystemExit('%s: unknown command %r' % (where, cmd))
    return img
