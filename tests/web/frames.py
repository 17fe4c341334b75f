"""Judges the frames the browser tests read off the page's canvas, with the end-to-end tests'
own checks (tests/scripts/e2elib). One request a line on standard input, one answer a line on
standard output: "ok", or what is wrong.

  title CHOICE FILE | credits FILE | panel FILE | board SEED FILE
  board-view FILE   (the board with no panel over it)
  dark-unit FILE    (the answer: "COL ROW" of the Dark unit nearest the cursor's start)
  cursor COL ROW FILE | selected COL ROW FILE
  as-played PLAYED FILE   (the board and the status line as in the frame PLAYED)
  shown SCALE LEFT TOP FILE SHOT   (the page's screenshot SHOT, a PNG in screen pixels, holds
                                    FILE at LEFT, TOP, each pixel a square of SCALE x SCALE)
  data-files        (the answer: the catalogue's files and messages as JSON)

FILE holds 320 x 240 pixels as RGB bytes. The process lives as long as the test does, so that
Data/'s pictures are read once."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))

from PIL import Image, ImageChops  # noqa: E402

from e2elib.board import describe_board, find_cursor, read_board  # noqa: E402
from e2elib.catalogue import data_files  # noqa: E402
from e2elib.pages import (check_board_view, check_credits_page, check_title_page,  # noqa: E402
                          panel_shown)
from e2elib.pictures import COLOUR_SELECTED, Pictures, canonical, differing_pixels  # noqa: E402
from e2elib.scenarios.humans import side_of  # noqa: E402
from e2elib.scenarios.saves import BOARD_BOX  # noqa: E402

# Where the cursor starts on a new board.
CURSOR_START = (10, 6)


def frame(path):
    with open(path, 'rb') as f:
        return canonical(Image.frombytes('RGB', (320, 240), f.read()))


def shown_on_page(scale, left, top, picture_path, shot_path):
    """'ok' when the screenshot holds the frame's pixels exactly, each as a square of
    scale x scale screen pixels from (left, top)."""
    with open(picture_path, 'rb') as f:
        picture = Image.frombytes('RGB', (320, 240), f.read())
    size = (320 * scale, 240 * scale)
    with Image.open(shot_path) as shot:
        if shot.width < left + size[0] or shot.height < top + size[1]:
            return 'the picture (%d x %d at %d, %d) goes beyond the page (%d x %d)' % (
                size + (left, top, shot.width, shot.height))
        shown = shot.convert('RGB').crop((left, top, left + size[0], top + size[1]))
    differences = ImageChops.difference(shown, picture.resize(size, Image.NEAREST)).convert('L')
    differing = sum(differences.point(lambda v: 1 if v else 0).histogram()[1:])
    return 'ok' if differing == 0 else '%d screen pixels differ from the picture at scale %d' % (
        differing, scale)


def replayed_board(source, seed):
    """The squares of tests/replays/board-SEED.txt, what the Linux program made of the seed, in
    describe_board's letters (the replay's moves left are not on the screen)."""
    with open(os.path.join(source, 'tests', 'replays', 'board-%s.txt' % seed)) as f:
        lines = f.read().split('\n')
    rows = []
    for line in lines[4:16]:
        cells = line.split()[1:]
        rows.append(' '.join(cell[0] + cell[1] + ' ' for cell in cells).rstrip())
    return rows


def judge(request, source, pictures):
    words = request.split()
    kind = words[0]
    if kind == 'data-files':
        return json.dumps(data_files(source))
    if kind == 'title':
        return check_title_page(frame(words[2]), pictures, int(words[1])) or 'ok'
    if kind == 'credits':
        return check_credits_page(frame(words[1]), pictures) or 'ok'
    if kind == 'panel':
        return 'ok' if panel_shown(frame(words[1])) else 'no panel'
    if kind == 'board-view':
        shot = frame(words[1])
        return 'a panel shows' if panel_shown(shot) else check_board_view(shot) or 'ok'
    if kind == 'dark-unit':
        board = read_board(frame(words[1]), pictures)
        dark = min((square for square, (_, unit, _) in board.items()
                    if unit is not None and side_of(unit) == 0),
                   key=lambda q: (abs(q[0] - CURSOR_START[0]) + abs(q[1] - CURSOR_START[1]), q))
        return '%d %d' % dark
    if kind == 'cursor':
        square = (int(words[1]), int(words[2]))
        seen, _ = find_cursor(frame(words[3]), pictures, square)
        return 'ok' if seen == square else 'the cursor is at %s' % (seen,)
    if kind == 'selected':
        square = (int(words[1]), int(words[2]))
        shot = frame(words[3])
        how = read_board(shot, pictures)[square][2]
        if 'selected' not in how or shot.getpixel((319, 239)) != COLOUR_SELECTED:
            return 'the unit at %s is %s' % (square, how)
        return 'ok'
    if kind == 'as-played':
        differing = differing_pixels(frame(words[2]), frame(words[1]), BOARD_BOX)
        return 'ok' if differing == 0 else '%d pixels differ from the board played' % differing
    if kind == 'shown':
        return shown_on_page(int(words[1]), int(words[2]), int(words[3]), words[4], words[5])
    if kind == 'board':
        shown = [line.rstrip() for line in describe_board(read_board(frame(words[2]), pictures))
                 .split('\n')]
        expected = replayed_board(source, words[1])
        wrong = [row for row in range(12) if shown[row] != expected[row]]
        if not wrong:
            return 'ok'
        row = wrong[0]
        return 'the board differs in %d rows; row %d shows %r, the replay %r' % (
            len(wrong), row, shown[row], expected[row])
    return 'unknown request %r' % request


def main():
    source = os.path.abspath(sys.argv[1])
    pictures = Pictures(os.path.join(source, 'Data'))
    print('ready', flush=True)
    for line in sys.stdin:
        if line.strip():
            print(judge(line.strip(), source, pictures).replace('\n', ' '), flush=True)


if __name__ == '__main__':
    main()
