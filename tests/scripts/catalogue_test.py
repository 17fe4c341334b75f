#!/usr/bin/python3
"""The end-to-end tests' reader of the game's catalogue of Data/ (e2elib/catalogue.py): on the
source tree itself, and on small trees that have the tables where start-up had them, where the
catalogue's own module has them, or not at all.

    catalogue_test.py SOURCE_DIR"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree clean

from e2elib.catalogue import data_files  # noqa: E402
from e2elib.common import Failure  # noqa: E402

HEADER = 'constexpr const char* font_path = "Data/f.ttf";\n'
# Start-up's loader before the catalogue had the font's message.
LOADER = '''void load_font() {
    game_font = TTF_OpenFont(font_path, font_point_size);
    if (game_font == nullptr) {
        exit_with_error("No font!");
    }
}
'''
# The catalogue's module and start-up's loader with it.
CATALOGUE_HEADER = HEADER + 'constexpr const char* font_message = "No font!";\n'
CATALOGUE_LOADER = '''void load_font() {
    if (!open_game_font(font_path, font_point_size)) {
        exit_with_error("%s", font_message);
    }
}
'''
TABLES = '''const picture_entry catalogue_pictures[2] = {
    {"Data/a.png", &a, true, "No a!"},
    // A comment "with quotes" is no entry.
    {"Data/b.bmp", &b, false,
     "No "
     "b!"},
};
const sound_entry catalogue_sounds[1] = {
    {"Data/c.wav", &c, "No c.wav"},
};
const tune_entry catalogue_tunes[1] = {
    {"Data/d.ogg", &d, "No d!"},
};
'''
FOUND = [('f.ttf', 'No font!'), ('a.png', 'No a!'), ('b.bmp', 'No b!'), ('c.wav', 'No c.wav'),
         ('d.ogg', 'No d!')]

# (what, {file: text}, the list read, or a part of the failure's message)
CASES = [
    ('tables in start-up', {'app/startup.h': HEADER, 'app/startup.cpp': LOADER + TABLES}, FOUND),
    ("tables in the catalogue, start-up's loader beside it",
     {'resources/catalogue.h': CATALOGUE_HEADER, 'resources/catalogue.cpp': TABLES,
      'app/startup.cpp': CATALOGUE_LOADER}, FOUND),
    ('a font_path of the tests or tools is not the game\'s',
     {'app/startup.h': HEADER, 'app/startup.cpp': LOADER + TABLES,
      'tests/fixture.h': 'constexpr const char* font_path = "Data/other.ttf";\n'}, FOUND),
    ('no catalogue file', {'app/startup.h': HEADER, 'app/main.cpp': LOADER + TABLES},
     'no catalogue of Data/'),
    ('no tables in the files there', {'app/startup.h': HEADER, 'app/startup.cpp': LOADER,
                                      'resources/catalogue.cpp': '// empty\n'},
     'no catalogue of Data/'),
    ('a table missing', {'app/startup.h': HEADER,
                         'app/startup.cpp': LOADER + TABLES.replace('catalogue_tunes', 'tunes')},
     'defines only'),
    ('an empty table', {'app/startup.h': HEADER, 'app/startup.cpp': LOADER + TABLES.replace(
        '{"Data/c.wav", &c, "No c.wav"},', '')}, 'the table catalogue_sounds is empty'),
    ('an entry without its message', {'app/startup.h': HEADER, 'app/startup.cpp': LOADER +
                                      TABLES.replace(', "No c.wav"', '')}, 'an entry of'),
    ('no font_path', {'app/startup.cpp': LOADER + TABLES}, 'defines font_path as nothing'),
    ('no message for the font', {'app/startup.h': HEADER, 'app/startup.cpp': TABLES},
     'defines font_message as nothing'),
    ('two messages for the font', {'resources/catalogue.h': CATALOGUE_HEADER,
                                   'resources/catalogue.cpp': TABLES,
                                   'app/startup.cpp': CATALOGUE_LOADER,
                                   'app/other.h': 'const char* font_message = "Other!";\n'},
     "defines font_message as ['No font!', 'Other!']"),
]


def read(files):
    with tempfile.TemporaryDirectory() as source:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
            with open(os.path.join(source, name), 'w') as f:
                f.write(text)
        try:
            return data_files(source)
        except Failure as failure:
            return str(failure)


def main(source):
    failed = []
    for what, files, wanted in CASES:
        got = read(files)
        if isinstance(wanted, list) and got != wanted or \
                isinstance(wanted, str) and not (isinstance(got, str) and wanted in got):
            failed.append('%s: read %r, not %r' % (what, got, wanted))
    # The game's own: the font first, each entry a file of Data/, none twice.
    game = data_files(source)
    names = [name for name, _ in game]
    if game[0] != ('arcadepi.ttf', 'Unable to load font!') or len(set(names)) != len(names) or \
            not all(os.path.isfile(os.path.join(source, 'Data', name)) for name in names):
        failed.append('the game\'s catalogue reads %r' % game)
    for failure in failed:
        print('FAIL: ' + failure)
    print('%d of %d cases read as they should' % (len(CASES) + 1 - len(failed), len(CASES) + 1))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
