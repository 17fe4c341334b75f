"""The window at a whole-number scale and full screen, against the scale-1 pictures blown up."""

import glob
import os
import time

from PIL import Image

from ..common import SCREEN_TIMEOUT, Failure
from ..pages import check_credits_page, check_loading_screen, check_title_page
from ..pictures import BLACK, count_differences
from ..scenario import choose_option


SCALE_SCREEN = (1280, 1024)


def sdl_libraries():
    """The SDL 1.2 libraries Debian ships: the classic one the program is linked with, and
    sdl12-compat (libsdl1.2-compat) from its own directory."""
    libraries = [('SDL 1.2.15', {})]
    for directory in sorted(glob.glob('/usr/lib/*/sdl12-compat')):
        if os.path.exists(os.path.join(directory, 'libSDL-1.2.so.0')):
            libraries.append(('sdl12-compat', {'LD_LIBRARY_PATH': directory}))
            break
    return libraries


def blown_up(picture, scale):
    return picture.resize((picture.width * scale, picture.height * scale), Image.NEAREST)


def same_picture(expected):
    def check(shot):
        if shot.size != expected.size:
            return 'the picture is %d x %d, not %d x %d' % (shot.size + expected.size)
        bad = count_differences(shot, expected)
        return 'differs in %d pixels' % bad if bad else None
    return check


def follow_window(run, size):
    """Waits until the program's window has the size (width, height); the display's shots are
    then cut to it."""
    display = run.display
    deadline = time.time() + SCREEN_TIMEOUT
    while True:
        box = display.window_box()
        if box and (box[2] - box[0], box[3] - box[1]) == size:
            display.box = box
            # With no window manager, a window made anew under a pointer that stays still gets no
            # keys until the pointer moves (SDL waits to see it enter); a person moves it.
            display.xdotool('mousemove', str(box[0] + 100), str(box[1] + 100))
            display.xdotool('mousemove', str(box[0] + 160), str(box[1] + 120))
            return
        if time.time() > deadline:
            raise Failure('the window is %s, not %d x %d' % (box, size[0], size[1]))
        time.sleep(0.1)


def start_scaled(scenario, name, env, args, window, loading_check=None):
    """Starts the desktop program with args on a 1280 x 1024 screen and follows it to the title
    page: in a window of the given size, whose shots the display then gives; or full screen
    (window None). Returns the run, and the loading screen when a check for it is given."""
    display = scenario.display('%dx%dx16' % SCALE_SCREEN)
    run = scenario.run(name, 'desktop', display=display, env=env, args=args)
    run.wait_log('Starting up mixer')
    if window:
        follow_window(run, window)
    loading = None
    if loading_check:
        # Start-up now waits for the audio device, with the loading screen up.
        loading = run.wait_screen(loading_check, 'loading screen')
    run.start_listening()
    run.wait_log('startup_game done')
    return run, loading


def check_full_screen(run, title, library):
    """The window fills the screen, the title page at the largest whole scale centred in it,
    black around."""
    display = run.display
    deadline = time.time() + SCREEN_TIMEOUT
    while True:
        box = display.window_box()
        if box and (box[2] - box[0], box[3] - box[1]) == SCALE_SCREEN:
            break
        if time.time() > deadline:
            raise Failure('%s: the full screen window is %s' % (library, box))
        time.sleep(0.1)
    if box[:2] != (0, 0):
        # With no window manager nothing moves a window gone full screen into the corner of the
        # screen (sdl12-compat leaves it where the window was); a window manager does.
        display.xdotool('search', '--name', '^Corvanth$', 'windowmove', '0', '0')
    display.box = None
    width, height = SCALE_SCREEN
    scale = min(width // 320, height // 240)
    left, top = (width - 320 * scale) // 2, (height - 240 * scale) // 2
    framed = Image.new('RGB', SCALE_SCREEN, BLACK)
    framed.paste(blown_up(title, scale), (left, top))
    run.wait_screen(same_picture(framed), 'full screen title page, %s' % library)


def back_to_window_and_out(run, title, scale, library):
    """From full screen, F11: the window at the scale, showing the title page; Escape leaves."""
    run.press('F11')
    follow_window(run, (320 * scale, 240 * scale))
    run.wait_screen(same_picture(blown_up(title, scale)),
                    'the window at scale %d again, %s' % (scale, library))
    run.press('Escape')
    run.check_normal_end(run.wait_exit())
    run.display.stop()


def scenario_scale(scenario, flavour):
    """The same pictures at scale 1 and blown up: the loading screen, the title page and the
    credits in a window at the scale fitted to a 1280 x 1024 screen (3), F11 to full screen
    (scale 4, centred, black around) and back; --fullscreen with --scale 2, and F11 to a window at
    scale 2. On both SDL 1.2 libraries."""
    if flavour != 'desktop':
        raise Failure('only the desktop program has a scaled window')
    pictures = scenario.pictures
    results = []
    for library, env in sdl_libraries():
        # Scale 1: the pictures every other end-to-end test checks, taken as the reference.
        run, loading = start_scaled(scenario, 'scale-1', env, ['--scale', '1'], (320, 240),
                                    check_loading_screen)
        title = run.wait_screen(lambda s: check_title_page(s, pictures, 0), 'title page')
        choose_option(run, 4)
        credits = run.wait_screen(lambda s: check_credits_page(s, pictures), 'credits page')
        run.press('z')
        run.wait_screen(same_picture(title), 'title page after the credits')
        run.press('Escape')
        run.check_normal_end(run.wait_exit())
        run.display.stop()

        # The fitted window: 85 % of 1024 lines holds 3 x 240, not 4 x 240.
        run, _ = start_scaled(scenario, 'scale-fitted', env, [], (960, 720),
                              same_picture(blown_up(loading, 3)))
        run.wait_screen(same_picture(blown_up(title, 3)), 'title page at scale 3, ' + library)
        for step in range(1, 5):
            run.press('x')
            run.wait_screen(lambda s, c=step: check_title_page(
                s.resize((320, 240), Image.NEAREST), pictures, c),
                'title page option %d at scale 3' % step)
        run.press('z')
        run.wait_screen(same_picture(blown_up(credits, 3)), 'credits at scale 3, ' + library)
        run.press('z')
        run.wait_screen(same_picture(blown_up(title, 3)), 'title page again at scale 3')
        run.press('F11')
        check_full_screen(run, title, library)
        back_to_window_and_out(run, title, 3, library)

        # Starting full screen; F11 gives the window at the scale asked for.
        run, _ = start_scaled(scenario, 'scale-fullscreen', env, ['--fullscreen', '--scale', '2'],
                              None)
        check_full_screen(run, title, library)
        back_to_window_and_out(run, title, 2, library)
        results.append(library)
    return 'scale 3 and full screen match scale 1 blown up, on ' + ', '.join(results)


# Screens that cannot hold the picture at scale 1: too short, too narrow.
SMALL_SCREENS = ((640, 200), (300, 240))


def title_in_sight(pictures, screen, box):
    """The title page, as far as the screen shows the window at box (the display's shots are
    cut to the window, black beyond the screen; sdl12-compat centres a window taller than the
    screen, its top above the screen's)."""
    sight = (max(0, -box[0]), max(0, -box[1]), min(320, screen[0] - box[0]),
             min(230, screen[1] - box[1]))
    expected = pictures.title_page(0).crop(sight)

    def check(shot):
        bad = count_differences(shot.crop(sight), expected)
        return 'the title page in sight differs in %d pixels' % bad if bad else None
    return check


def scenario_small_screen(scenario, flavour):
    """--fullscreen on screens smaller than the picture (640 x 200, 300 x 240): the program starts
    in a window at scale 1 instead, shows the title page in it, says so in the log, leaves F11
    alone there, and ends normally with Escape. On both SDL 1.2 libraries."""
    if flavour != 'desktop':
        raise Failure('only the desktop program goes full screen')
    results = []
    for library, env in sdl_libraries():
        for screen in SMALL_SCREENS:
            size = '%d x %d' % screen
            display = scenario.display('%dx%dx16' % screen)
            run = scenario.run('small-%dx%d' % screen, 'desktop', display=display, env=env,
                               audio='dummy', args=['--fullscreen'])
            run.wait_log('The desktop, %s, cannot hold the picture full screen: a window '
                         'instead' % size)
            follow_window(run, (320, 240))
            run.wait_log('startup_game done')
            in_sight = title_in_sight(scenario.pictures, screen, display.box)
            run.wait_screen(in_sight, 'title page on a %s screen, %s' % (size, library))
            run.press('F11')
            run.wait_log('The desktop, %s, cannot hold the picture full screen' % size)
            follow_window(run, (320, 240))
            run.wait_screen(in_sight, 'title page after F11 on a %s screen' % size)
            run.press('Escape')
            run.check_normal_end(run.wait_exit())
            display.stop()
            results.append('%s on %s' % (size, library))
    return 'a window at scale 1 instead of full screen: ' + ', '.join(results)
