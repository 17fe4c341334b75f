"""The files of Data/ with the message that ends start-up when one cannot be loaded, in the
order of loading, read from the game's own catalogue so that the tests follow it: the font
first, then the tables catalogue_pictures, catalogue_sounds and catalogue_tunes."""

import codecs
import glob
import os
import re

from .common import Failure

# Where the tables may be, first match wins: the catalogue's own module, or start-up's before it
# had one.
CATALOGUE_FILES = ('resources/catalogue.cpp', 'app/startup.cpp')
TABLES = ('catalogue_pictures', 'catalogue_sounds', 'catalogue_tunes')
# Folders of the source tree that hold no code of the game itself.
NOT_THE_GAME = ('bench', 'build', 'dist', 'tests', 'tools')

LITERALS = r'(?:"(?:[^"\\\n]|\\.)*"\s*)+'


def strings(text):
    """The string literals of a piece of C++, adjacent ones joined as the compiler joins them."""
    return [codecs.decode(''.join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', group)), 'unicode_escape')
            for group in re.findall(LITERALS, text)]


def without_comments(text):
    return '\n'.join(line for line in text.split('\n') if not line.strip().startswith('//'))


def table(text, name, where):
    """The entries of the table `name`: (file name under Data/, message), or None when the text
    defines no such table."""
    found = re.search(r'\b%s\s*\[[^\]]*\]\s*=\s*\{(.*?)\n\s*\};' % name, text, re.S)
    if found is None:
        return None
    entries = []
    for entry in re.findall(r'\{([^{}]*)\}', without_comments(found.group(1))):
        texts = strings(entry)
        if len(texts) < 2 or not texts[0].startswith('Data/'):
            raise Failure('%s: an entry of %s is not a path in Data/ and a message: {%s}' %
                          (where, name, entry.strip()))
        entries.append((texts[0][len('Data/'):], texts[-1]))
    if not entries:
        raise Failure('%s: the table %s is empty' % (where, name))
    return entries


def game_sources(source, pattern):
    return sorted(path for path in glob.glob(os.path.join(source, '*', pattern))
                  if os.path.relpath(path, source).split(os.sep)[0] not in NOT_THE_GAME)


def defined(texts, name):
    """The values given to the string constant `name` in the texts."""
    return {strings(value)[0] for text in texts
            for value in re.findall(r'\b%s\s*=\s*(%s)' % (name, LITERALS), text)}


def font(source):
    """The font's file and message, from the definitions of font_path and font_message; where
    there is no font_message, the message is the first exit_with_error after the loader's
    TTF_OpenFont(font_path, ...), as start-up had it."""
    texts = []
    for path in game_sources(source, '*.h') + game_sources(source, '*.cpp'):
        with open(path) as f:
            texts.append(f.read())
    paths = defined(texts, 'font_path')
    messages = defined(texts, 'font_message')
    if not messages:
        for text in texts:
            opened = re.search(r'\bTTF_OpenFont\(\s*font_path\b.*?\bexit_with_error\(\s*(%s)' %
                               LITERALS, text, re.S)
            if opened:
                messages = {strings(opened.group(1))[0]}
                break
    if len(paths) != 1 or not next(iter(paths)).startswith('Data/'):
        raise Failure('the game source under %s defines font_path as %s, not once as a path in '
                      'Data/' % (source, sorted(paths) or 'nothing'))
    if len(messages) != 1:
        raise Failure('the game source under %s defines font_message as %s, not once, nor has '
                      'exit_with_error("...") after TTF_OpenFont(font_path, ...)' %
                      (source, sorted(messages) or 'nothing'))
    return next(iter(paths))[len('Data/'):], next(iter(messages))


def data_files(source):
    """[(file name, message)] in the order start-up loads them; fails when the catalogue is not
    found (an empty list would leave the fault tests checking nothing)."""
    looked = []
    for name in CATALOGUE_FILES:
        path = os.path.join(source, name)
        if not os.path.isfile(path):
            continue
        looked.append(path)
        with open(path) as f:
            text = f.read()
        tables = [table(text, t, path) for t in TABLES]
        if all(tables):
            return [font(source)] + [entry for entries in tables for entry in entries]
        if any(tables):
            raise Failure('%s defines only %s of the tables %s' % (
                path, [t for t, entries in zip(TABLES, tables) if entries], ', '.join(TABLES)))
    raise Failure('no catalogue of Data/ (the tables %s) in %s' % (
        ', '.join(TABLES), ', '.join(looked) if looked else
        'any of %s under %s' % (', '.join(CATALOGUE_FILES), source)))
