#!/usr/bin/python3
"""Runs the Windows program under Debian's wine64, each test in a wine prefix of its own.

    wine.py make-prefix DIR    makes the prefix that the tests copy (kept while wine's version
                               stays the same)

A prefix made by wineboot is about 700 MB in under a thousand files, nearly all of them the
Windows side of wine's DLLs, which nothing writes. A test's copy hard-links those and copies the
registry files, which the wine server rewrites, so that parallel tests share nothing wine changes
and a copy costs a moment."""

import os
import pwd
import shutil
import subprocess
import sys

WINE = '/usr/lib/wine/wine64'
WINESERVER = '/usr/lib/wine/wineserver'
VERSION_FILE = '.corvanth-wine-version'

# An ALSA configuration whose default device takes the sound and throws it away: the machine has
# no sound card, and wine's sound drivers go through ALSA.
NULL_ALSA = 'pcm.!default { type null }\n'


def wine_env(prefix, home):
    env = {
        'WINEPREFIX': prefix,
        'WINEDEBUG': '-all',
        # No menu entries or file associations in the test's home; no Mono or Gecko prompts.
        'WINEDLLOVERRIDES': 'winemenubuilder.exe=d;mscoree=d;mshtml=d',
        'HOME': home,
        # Names outside ASCII (a recording's path on the command line) reach wine as UTF-8.
        'LANG': 'C.UTF-8',
    }
    return env


def wine_version():
    return subprocess.run([WINE, '--version'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=True, text=True).stdout.strip()


def make_prefix(prefix):
    """The prefix the tests copy; made again only when wine's version changed."""
    version = wine_version()
    marker = os.path.join(prefix, VERSION_FILE)
    if os.path.exists(marker):
        with open(marker) as f:
            if f.read().strip() == version:
                return 'kept the prefix of %s' % version
    shutil.rmtree(prefix, ignore_errors=True)
    home = prefix + '.home'
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ)
    env.update(wine_env(prefix, home))
    env.pop('DISPLAY', None)
    subprocess.run([WINE, 'wineboot', '--init'], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    subprocess.run([WINESERVER, '-w'], env=env, check=True, timeout=600)
    shutil.rmtree(home, ignore_errors=True)
    with open(marker, 'w') as f:
        f.write(version + '\n')
    return 'made a prefix for %s' % version


def copy_prefix(template, prefix):
    """A copy of the template for one test: links for what wine only reads, real copies of the
    registry files."""
    if not os.path.exists(os.path.join(template, VERSION_FILE)):
        raise RuntimeError('no wine prefix in %s (the wine_prefix test makes it)' % template)

    def link_or_copy(source, dest):
        if source.endswith('.reg'):
            return shutil.copy2(source, dest)
        try:
            os.link(source, dest)
        except OSError:
            shutil.copy2(source, dest)
        return dest

    # The template's own server state (a file naming its server's folder) stays behind.
    shutil.copytree(template, prefix, symlinks=True, copy_function=link_or_copy,
                    ignore=lambda folder, names: ['wineserver'] if folder == template else [])


def local_app_data(prefix, name):
    """The Unix path of the folder NAME in the local application data of the prefix's user,
    whom wine names after the Unix user."""
    return os.path.join(prefix, 'drive_c', 'users', pwd.getpwuid(os.getuid()).pw_name,
                        'AppData', 'Local', name)


def stop_prefix(prefix):
    """Ends the wine server of the prefix and every wine process in it."""
    env = dict(os.environ)
    env['WINEPREFIX'] = prefix
    subprocess.run([WINESERVER, '-k'], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def make_home(home, null_sound=True):
    os.makedirs(home, exist_ok=True)
    if null_sound:
        with open(os.path.join(home, '.asoundrc'), 'w') as f:
            f.write(NULL_ALSA)


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] != 'make-prefix':
        sys.stderr.write(__doc__)
        sys.exit(2)
    if not os.access(WINE, os.X_OK):
        print('SKIPPED: %s is missing (scripts/install-deps windows installs it)' % WINE)
        sys.exit(77)
    print(make_prefix(os.path.abspath(sys.argv[2])))
