"""Reading the battle board off a screenshot: what stands on each square, and where the
cursor is."""

from PIL import Image, ImageChops, ImageStat

from .pictures import COLOUR_THREAT, KEY


def board_square_box(col, row):
    return (col * 16, row * 16 + 14, col * 16 + 16, row * 16 + 30)


def read_board(shot, pictures):
    """The board on the screen: {(col, row): (terrain, unit, how)}. Most squares show one of their
    possible looks exactly; the others (under and beside the cursor, faded units, whose blending
    may round differently) are matched to the look they are nearest to."""
    board = {}
    for row in range(12):
        for col in range(20):
            square = shot.crop(board_square_box(col, row))
            exact = pictures.exact_looks.get(square.tobytes())
            if exact is not None:
                board[(col, row)] = exact
                continue
            best = None
            for picture, terrain, unit, how in pictures.candidates:
                score = sum(ImageStat.Stat(ImageChops.difference(square, picture)).sum)
                if best is None or score < best[0]:
                    best = (score, terrain, unit, how)
            board[(col, row)] = best[1:]
    return board


def threatened_squares(shot):
    """The squares that show the highlight of a threatened enemy."""
    found = set()
    for row in range(12):
        for col in range(20):
            colours = shot.crop(board_square_box(col, row)).getcolors(256) or []
            if any(c == COLOUR_THREAT and n >= 16 for n, c in colours):
                found.add((col, row))
    return found


def cursor_mismatch(shot, square, picture, mask, threatened=frozenset()):
    """Pixels of the cursor picture, under mask, that the screen does not show around square.
    The picture's outer ring lies on the edges of the neighbouring squares: where one of them is
    a threatened enemy, its highlight and sprite, painted after the cursor, cover that part."""
    col, row = square
    x, y = col * 16 - 1, row * 16 + 13
    region = Image.new('RGB', (18, 18), KEY)
    region.paste(shot.crop((max(x, 0), y, x + 18, y + 18)), (max(-x, 0), 0))
    diff = ImageChops.difference(region, picture)
    r, g, b = diff.split()
    differs = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    mask = mask.copy()
    for dc in (-1, 0, 1):
        for dr in (-1, 0, 1):
            if (dc or dr) and (col + dc, row + dr) in threatened:
                left, right = {-1: (0, 1), 0: (1, 17), 1: (17, 18)}[dc]
                top, bottom = {-1: (0, 1), 0: (1, 17), 1: (17, 18)}[dr]
                mask.paste(0, (left, top, right, bottom))
    return ImageChops.multiply(differs, mask).histogram()[255]


def find_cursor(shot, pictures, expected=None):
    """The square around which one of the two cursor pictures shows, and which; the expected
    square is looked at first."""
    squares = [expected] if expected else []
    squares += [(c, r) for r in range(12) for c in range(20)]
    threatened = threatened_squares(shot)
    for square in squares:
        for name, picture in (('cursor', pictures.cursor), ('move', pictures.move_cursor)):
            masks = pictures.cursor_masks[name][square[1]]
            if any(cursor_mismatch(shot, square, picture, mask, threatened) <= 2
                   for mask in masks):
                return square, name
    return None, None


def describe_board(board):
    letters = 'skamSKAM'
    terrain_letters = 'PGFWRNDL'
    lines = []
    for row in range(12):
        cells = []
        for col in range(20):
            terrain, unit, how = board[(col, row)]
            t = terrain_letters[terrain - 8] if terrain is not None else '*'
            u = letters[unit] if unit is not None else '.'
            mark = 'f' if how.startswith('faded') else ('s' if 'selected' in how else ' ')
            cells.append(t + u + mark)
        lines.append(' '.join(cells))
    return '\n'.join(lines)
