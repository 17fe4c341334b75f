"""Judges the frames the browser tests read off the page's canvas, with the end-to-end tests'
own checks (tests/scripts/e2elib). One request a line on standard input, one answer a line on
standard output: "ok", or what is wrong.

  title CHOICE FILE | credits FILE | panel FILE | board SEED FILE
  data-files        (the answer: the catalogue's files and messages as JSON)

FILE holds 320 x 240 pixels as RGB bytes. The process lives as long as the test does, so that
Data/'s pictures are read once."""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))

from PIL import Image  # noqa: E402

from e2elib.board import describe_board, read_board  # noqa: E402
from e2elib.catalogue import data_files  # noqa: E402
from e2elib.pages import check_credits_page, check_title_page, panel_shown  # noqa: E402
from e2elib.pictures import Pictures, canonical  # noqa: E402


def frame(path):
    with open(path, 'rb') as f:
        return canonical(Image.frombytes('RGB', (320, 240), f.read()))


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
