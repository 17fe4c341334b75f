"""The pictures of Data/ in the colours of the 16-bit screen, and comparing pictures."""

import os

from PIL import Image, ImageChops


def canonical(img):
    """The image as the 16-bit screen holds it: 5 bits of red, 6 of green, 5 of blue."""
    r, g, b = img.convert('RGB').split()
    return Image.merge('RGB', (r.point(lambda v: v & 0xF8), g.point(lambda v: v & 0xFC),
                               b.point(lambda v: v & 0xF8)))


def canonical_colour(rgb):
    return (rgb[0] & 0xF8, rgb[1] & 0xFC, rgb[2] & 0xF8)


KEY = canonical_colour((174, 105, 174))
WHITE = canonical_colour((255, 255, 255))
BLACK = (0, 0, 0)
COLOUR_THREAT = canonical_colour((86, 87, 194))
COLOUR_SELECTED = canonical_colour((170, 170, 255))


def key_mask(img):
    """L mask: 255 where the picture is opaque, 0 where it has the key colour."""
    mask = Image.new('L', img.size, 0)
    mask.putdata([0 if p == KEY else 255 for p in img.getdata()])
    return mask


def paste_keyed(dest, src, at):
    dest.paste(src, at, key_mask(src))


def count_differences(a, b):
    """Pixels that differ between two images of one size."""
    diff = ImageChops.difference(a, b)
    r, g, b2 = diff.split()
    any_band = ImageChops.lighter(ImageChops.lighter(r, g), b2)
    return any_band.point(lambda v: 255 if v else 0).histogram()[255]


def differing_pixels(shot, expected, box):
    return count_differences(shot.crop(box), expected.crop(box))


def cursor_masks(picture):
    """What of the cursor picture must show, by board row: all of it, or only its outer ring,
    since the highlight of a threatened enemy is painted over the square after the cursor (and
    its neighbours' highlights may cover parts of the ring, see cursor_mismatch). On
    board row 0 the black line under the top bar covers the picture's top row; on row 11 the
    balance bar, drawn after the cursor, covers its bottom row."""
    whole = key_mask(picture)
    ring = whole.copy()
    ring.paste(0, (1, 1, 17, 17))

    def covered(box):
        masks = []
        for mask in (whole, ring):
            masked = mask.copy()
            masked.paste(0, box)
            masks.append(masked)
        return tuple(masks)

    masks = {row: (whole, ring) for row in range(12)}
    masks[0] = covered((0, 0, 18, 1))
    masks[11] = covered((0, 17, 18, 18))
    return masks


class Pictures:
    """The pictures of Data/, in screen colours."""

    def __init__(self, data):
        def load(name):
            return canonical(Image.open(os.path.join(data, name)))

        self.title = load('title.png')
        self.title_text = load('title_text.png')
        self.options = load('options.png')
        self.tiles = load('tiles.bmp')
        self.cursor = load('cursor.png').crop((0, 0, 18, 18))
        self.move_cursor = load('cmove.png').crop((0, 0, 18, 18))
        self.cursor_masks = {'cursor': cursor_masks(self.cursor),
                             'move': cursor_masks(self.move_cursor)}
        self.tile_images = [self.tile(n) for n in range(16)]
        self.candidates = self.board_candidates()
        self.exact_looks = {}
        for picture, terrain, unit, how in self.candidates:
            self.exact_looks.setdefault(picture.tobytes(), (terrain, unit, how))

    def tile(self, n):
        x, y = (n // 4) * 16, (n % 4) * 16
        return self.tiles.crop((x, y, x + 16, y + 16))

    def title_page(self, choice):
        page = self.title.copy()
        paste_keyed(page, self.title_text.crop((0, 0, 160, 72)), (80, 0))
        paste_keyed(page, self.options.crop((0, choice * 20, 160, choice * 20 + 20)), (80, 210))
        return page

    def credits_page(self):
        page = Image.new('RGB', (320, 240), WHITE)
        paste_keyed(page, self.tiles.crop((81, 0, 81 + 205, 64)), (60, 20))
        return page

    def board_candidates(self):
        """Every way a square of the board can look: (picture, terrain, unit, how), where how is
        '' for a unit drawn plainly, 'faded' for one whose move is over, 'selected' or 'threat'
        for one on a highlight (the terrain is then hidden)."""
        found = []
        for terrain in range(8, 16):
            found.append((self.tile_images[terrain], terrain, None, ''))
        for unit in range(8):
            sprite = self.tile_images[unit]
            mask = key_mask(sprite)
            faded_mask = mask.point(lambda v: 96 if v else 0)
            grounds = [(self.tile_images[t], t, '') for t in range(8, 16)]
            grounds.append((Image.new('RGB', (16, 16), COLOUR_SELECTED), None, 'selected'))
            grounds.append((Image.new('RGB', (16, 16), COLOUR_THREAT), None, 'threat'))
            for ground, terrain, how in grounds:
                plain = ground.copy()
                plain.paste(sprite, (0, 0), mask)
                found.append((plain, terrain, unit, how))
                if how != 'threat':
                    faded = ground.copy()
                    faded.paste(sprite, (0, 0), faded_mask)
                    found.append((canonical(faded), terrain, unit, 'faded ' + how if how else
                                  'faded'))
        return found
