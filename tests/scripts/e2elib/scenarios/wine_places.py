"""Where the Windows program finds Data/ and keeps its files, under wine: started from another
folder, it finds Data/ beside itself and keeps the log in the user's local application data, or
beside itself when portable.txt is there; in a read-only folder a portable copy says once, on a
panel, that no game can be kept, and plays on."""

import os

from ..common import STARTUP_TIMEOUT, WINE_SCREEN, Failure
from ..pages import check_title_page, panel_shown
from ..scenario import choose_option, directory_listing, wait_started

# A read-only folder as root sees it too: a read-only bind mount of the program's folder, in a
# mount namespace of the run's own, where wine and its server run.
READ_ONLY_AS_ROOT = ['unshare', '--mount', 'sh', '-c',
                     'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"']

# name, portable.txt beside the program, its folder read-only; where the log is ('program',
# 'local' for the local application data, None for nowhere); the panel shown.
CASES = [
    ('another folder', False, False, 'local', False),
    ('portable copy', True, False, 'program', False),
    ('read-only program folder', False, True, 'local', False),
    ('read-only portable copy', True, True, None, True),
]


def make_read_only(run):
    if os.geteuid() == 0:
        run.command = READ_ONLY_AS_ROOT + [run.dir] + run.command
    else:
        os.chmod(run.dir, 0o555)


def one_case(scenario, flavour, name, portable, read_only, log_in, panel):
    display = scenario.display(WINE_SCREEN)
    # The dummy sound driver: the disk driver warns on standard error, into stderr.txt.
    run = scenario.run('%s-%s' % (flavour, name.replace(' ', '-')), flavour, display=display,
                       start=False, portable=portable, audio='dummy',
                       cwd=os.path.join(scenario.work, name.replace(' ', '-') + '-elsewhere'))
    os.makedirs(run.cwd)
    if read_only:
        make_read_only(run)
    run.start()
    pictures = scenario.pictures
    if log_in is None:
        # No log to follow: the panel is the sign of a finished start-up.
        run.find_window()
    else:
        wait_started(run, flavour)
    if panel:
        run.wait_screen(lambda s: None if panel_shown(s) else 'no panel', 'the unkept panel',
                        timeout=STARTUP_TIMEOUT)
        run.focus()
        # The panel waits for a fresh press: it goes with the release.
        run.press('z')
        run.wait_screen(lambda s: check_title_page(s, pictures, 0),
                        'the title page after the panel')
    else:
        run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page option 0',
                        timeout=STARTUP_TIMEOUT)
        run.focus()
    choose_option(run, 5)
    status = run.wait_exit()
    run.check_no_sanitizer_report()
    if status != 0:
        raise Failure('%s: status %s, not 0' % (name, status))
    problems = []
    beside = sorted(['Data', 'corvanth.exe'] + (['portable.txt'] if portable else []) +
                    (['logfile.txt'] if log_in == 'program' else []))
    if directory_listing(run.dir) != beside:
        problems.append('the program\'s folder holds %s, not %s' %
                        (directory_listing(run.dir), beside))
    local = run.files if not portable else None
    if local is not None and directory_listing(local) != ['logfile.txt']:
        problems.append('the local application data holds %s' % directory_listing(local))
    if os.listdir(run.cwd):
        problems.append('the current folder holds %s' % os.listdir(run.cwd))
    if log_in is not None:
        run.check_normal_end(status)
    if problems:
        raise Failure('%s: %s' % (name, '; '.join(problems)))


def scenario_wine_places(scenario, flavour):
    if flavour != 'windows':
        raise Failure('wine_places tests the Windows program (flavour windows)')
    for case in CASES:
        one_case(scenario, flavour, *case)
    return '; '.join(case[0] for case in CASES)
