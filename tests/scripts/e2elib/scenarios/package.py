"""The Debian package of the build, installed into a fresh root and started through its
launcher."""

import os
import subprocess

from PIL import Image

from ..common import Failure
from ..pages import check_title_page


ICON_SIZES = (16, 32, 48, 64, 128, 256)


def run_tool(command, what, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise Failure('%s failed (status %d):\n%s' % (what, result.returncode,
                                                      result.stdout[-3000:]))
    return result.stdout


def files_under(path):
    return sorted(os.path.relpath(os.path.join(root, name), path)
                  for root, _, names in os.walk(path) for name in names)


def same_bytes(a, b):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        return fa.read() == fb.read()


def check_package_control(deb):
    """The package's name, section and dependencies: every dependency (the first of each choice)
    is a Debian package name this Debian system knows and has installed."""
    fields = {}
    for field in ('Package', 'Version', 'Section', 'Depends'):
        fields[field] = run_tool(['dpkg-deb', '-f', deb, field], 'dpkg-deb -f').strip()
    if fields['Package'] != 'corvanth' or fields['Section'] != 'games':
        raise Failure('the package is %s in section %s' % (fields['Package'], fields['Section']))
    names = [choice.split('|')[0].split('(')[0].strip()
             for choice in fields['Depends'].split(',')]
    wanted = {'libsdl1.2debian', 'libsdl-image1.2', 'libsdl-mixer1.2', 'libsdl-ttf2.0-0'}
    if not wanted <= set(names):
        raise Failure('the package does not depend on %s: %s' % (sorted(wanted - set(names)),
                                                                  fields['Depends']))
    for name in names:
        status = subprocess.run(['dpkg-query', '-W', '-f', '${Status}', name],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                universal_newlines=True).stdout
        if not status.endswith(' installed'):
            raise Failure('the dependency %s is not an installed Debian package here' % name)
    return fields


def check_installed_tree(scenario, usr):
    """Launcher, program, Data/ as in the source tree, the menu entry, its metainfo, the icons and
    the manual page, where a Debian system looks for them."""
    for path in ('bin/corvanth', 'libexec/corvanth/corvanth'):
        if not os.access(os.path.join(usr, path), os.X_OK):
            raise Failure('no program at usr/%s' % path)
    data = os.path.join(usr, 'share/corvanth/Data')
    if files_under(data) != files_under(scenario.data) or not all(
            same_bytes(os.path.join(data, f), os.path.join(scenario.data, f))
            for f in files_under(data)):
        raise Failure('the installed Data/ is not the source tree\'s: %s' % files_under(data))
    entry = os.path.join(usr, 'share/applications/corvanth.desktop')
    run_tool(['desktop-file-validate', entry], 'desktop-file-validate')
    with open(entry) as f:
        lines = f.read().split('\n')
    for line in ('Exec=corvanth %f', 'Icon=corvanth', 'Categories=Game;StrategyGame;',
                 'MimeType=application/x-corvanth-recording;'):
        if line not in lines:
            raise Failure('the menu entry lacks "%s"' % line)
    # What software centres show of it: the metainfo the build made, which the metainfo test
    # validates, where AppStream looks for it.
    metainfo = os.path.join(usr, 'share/metainfo/corvanth.metainfo.xml')
    if not os.path.isfile(metainfo) or not same_bytes(
            metainfo, os.path.join(scenario.build, 'launcher/corvanth.metainfo.xml')):
        raise Failure('no metainfo of this build at usr/share/metainfo/corvanth.metainfo.xml')
    # Recordings open with the game from the file manager: their type, by the name's end.
    mime = os.path.join(usr, 'share/mime/packages/corvanth.xml')
    with open(mime) as f:
        kinds = f.read()
    for part in ('type="application/x-corvanth-recording"', 'pattern="*.rec"'):
        if part not in kinds:
            raise Failure('the recordings\' type lacks %s' % part)
    # The icons: exactly what tools/data/make_icons draws from Data/, at every size.
    drawn = os.path.join(scenario.work, 'icons')
    run_tool([os.path.join(scenario.source, 'tools/data/make_icons'), drawn], 'make_icons')
    for size in ICON_SIZES:
        icon = os.path.join(usr, 'share/icons/hicolor/%dx%d/apps/corvanth.png' % (size, size))
        if not os.path.isfile(icon) or Image.open(icon).size != (size, size):
            raise Failure('no %d x %d icon' % (size, size))
        if not same_bytes(icon, os.path.join(drawn, 'corvanth-%d.png' % size)):
            raise Failure('the %d px icon is not what make_icons draws' % size)
    manual = os.path.join(usr, 'share/man/man6/corvanth.6.gz')
    if not os.path.isfile(manual):
        raise Failure('no manual page in section 6')
    text = run_tool(['sh', '-c', 'gzip -dc "$1" | groff -t -man -ww -z -Tutf8 2>&1', 'sh', manual],
                    'groff')
    if text.strip():
        raise Failure('groff warns about the manual page:\n' + text)


def scenario_package(scenario, flavour):
    """The Debian package of this build, unpacked into a fresh root: its control fields and files,
    then the game started through the installed launcher in a window, to the title page and out
    with Escape. The launcher runs it from the player's state directory, whose Data link an
    earlier installation left pointing elsewhere."""
    if flavour != 'desktop':
        raise Failure('only the desktop program is packaged')
    packages = os.path.join(scenario.work, 'packages')
    # cpack installs the build into a staging directory of its own under -B.
    run_tool(['cpack', '-G', 'DEB', '--config', os.path.join(scenario.build, 'CPackConfig.cmake'),
              '-B', packages], 'cpack', cwd=scenario.work)
    debs = [f for f in os.listdir(packages) if f.endswith('.deb')]
    if len(debs) != 1:
        raise Failure('cpack made %s' % debs)
    deb = os.path.join(packages, debs[0])
    fields = check_package_control(deb)
    root = os.path.join(scenario.work, 'root')
    run_tool(['dpkg-deb', '-x', deb, root], 'dpkg-deb -x')
    usr = os.path.join(root, 'usr')
    check_installed_tree(scenario, usr)
    before = files_under(root)

    home = os.path.join(scenario.work, 'home')
    state = os.path.join(home, '.local/state/corvanth')
    os.makedirs(state)
    os.symlink('/nonexistent/corvanth/Data', os.path.join(state, 'Data'))
    display = scenario.display()
    run = scenario.run('package', flavour, display=display, audio='dummy', data_link=False,
                       program=os.path.join(usr, 'bin/corvanth'),
                       env={'HOME': home, 'XDG_STATE_HOME': ''})
    run.log_path = os.path.join(state, 'logfile.txt')
    run.wait_log('startup_game done')
    run.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0), 'title page')
    run.press('Escape')
    run.check_normal_end(run.wait_exit())
    if os.path.realpath(os.path.join(state, 'Data')) != os.path.realpath(
            os.path.join(usr, 'share/corvanth/Data')):
        raise Failure('the state directory\'s Data is %s' %
                      os.readlink(os.path.join(state, 'Data')))
    if files_under(root) != before:
        raise Failure('the run wrote into the installed tree: %s' %
                      sorted(set(files_under(root)) - set(before)))
    if os.listdir(run.dir):
        raise Failure('the run wrote into the directory it was started from: %s' %
                      os.listdir(run.dir))
    # The launcher hands its options on; the program's version is the package's.
    shown = run_tool([os.path.join(usr, 'bin/corvanth'), '--version'], 'corvanth --version',
                     env=dict(os.environ, HOME=home, XDG_STATE_HOME='',
                              ASAN_OPTIONS='detect_leaks=0'))
    if shown != 'Corvanth %s\n' % fields['Version']:
        raise Failure('corvanth --version says %r; the package is version %s' %
                      (shown, fields['Version']))
    return '%s %s: title page and out with Escape, log in the state directory' % (
        fields['Package'], fields['Version'])
