"""A network game between two desktop programs on 127.0.0.1, each in its own X server and
folder, played with real key presses: the host's waiting panel, a move of each side with the
two boards the same picture after it, then the guest killed: the host says so on a panel,
keeps the save and goes back to its title page. The save is continued by a new host with a new
guest (which the host then leaves), and alone in a new program."""

import os
import signal
import socket

from ..common import SCREEN_TIMEOUT, Failure
from ..pages import check_board_view, check_title_page, panel_shown
from ..pictures import BLACK, WHITE, differing_pixels
from ..scenario import leave_through_option_5, wait_started
from .humans import Humans, play_side_turn, set_clock

# The meeting's panel, wider than the game's other panels: its black border's corners.
MEETING_BOX = (40, 64, 280, 176)
WHOLE_SCREEN = (0, 0, 320, 240)


def free_port():
    """A port nothing listens on now, for this test alone."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def meeting_panel(shot):
    px = shot.load()
    left, top, right, bottom = MEETING_BOX
    border = [(x, y) for x in range(left, right + 1, 8) for y in (top, bottom)] + \
        [(x, y) for y in range(top, bottom + 1, 8) for x in (left, right)]
    if any(px[x, y] != BLACK for x, y in border):
        return 'no meeting panel'
    if any(px[x, top + 2] != WHITE for x in range(left + 2, right - 1, 4)):
        return 'the meeting panel is not white inside'
    return None


def start_program(scenario, name, flavour, args):
    run = scenario.run(name, flavour, display=scenario.display(), args=args, env=set_clock())
    wait_started(run, flavour)
    run.focus()
    return run


def check_same_screens(scenario, host, guest, what):
    """The two screens, shot one after the other, the same picture (each side's move ends with
    the next side's banner, which stays until a press)."""
    def as_host(shot):
        differing = differing_pixels(shot, host.display.shot(), WHOLE_SCREEN)
        return None if differing == 0 else '%d pixels differ from the host\'s screen' % differing

    scenario.keep(guest.wait_screen(as_host, 'the host\'s screen ' + what), what)


def saved_game(run):
    """The saved game's lines but for those that the host, leaving after the drop, moved on:
    the phase (the banner dismissed) and the checksum over it."""
    with open(os.path.join(run.files, 'savegame.txt')) as f:
        return ''.join(line for line in f if not line.startswith(('phase ', 'check ')))


def start_with_save(scenario, name, flavour, save_text, args=()):
    """A program whose folder holds save_text as its saved game, on its own X server."""
    run = scenario.run(name, flavour, display=scenario.display(), args=args, start=False)
    with open(os.path.join(run.files, 'savegame.txt'), 'w', newline='') as f:
        f.write(save_text)
    run.start()
    wait_started(run, flavour)
    run.focus()
    return run


def continue_hosted(scenario, flavour, save_text):
    """--host with the save offers it; (A) continues it with a guest that has no save: the two
    screens the same picture after a move of the cursor. Escape on the host leaves the game: the guest says so."""
    port = free_port()
    host = start_with_save(scenario, 'host-again', flavour, save_text, ['--host', str(port)])
    host.wait_screen(lambda s: None if panel_shown(s) else 'no panel', 'the saved game offered')
    host.press('z', shows=meeting_panel, what='the waiting panel after (A)')
    guest = scenario.run('guest-again', flavour, display=scenario.display(),
                         args=['--join', '127.0.0.1:%d' % port])
    wait_started(guest, flavour)
    guest.focus()
    for run in (host, guest):
        run.wait_log('Saved game continued.', SCREEN_TIMEOUT)
    # The guest draws the continued board once the stream has passed its first poll: a move of
    # the host's cursor.
    before = host.display.shot()
    host.press('Right', shows=host.changed_from(before), what='the cursor moved')
    check_same_screens(scenario, host, guest, 'as the game is continued')
    host.press('Escape', shows=lambda s: check_title_page(s, scenario.pictures, 0),
               what='the host\'s title page after Escape')
    guest.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                      'the guest\'s panel of the host leaving')
    guest.wait_game_ran()
    guest.press('z')
    guest.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0),
                      'the guest\'s title page after the panel')


def scenario_network(scenario, flavour):
    port = free_port()
    host = start_program(scenario, 'host', flavour, ['--host', str(port)])
    host.wait_log('Network game: waiting for the other player on port %d.' % port)
    scenario.keep(host.wait_screen(meeting_panel, 'the waiting panel'), 'waiting panel')
    guest = start_program(scenario, 'guest', flavour, ['--join', '127.0.0.1:%d' % port])
    for run, side in ((host, 'the Dark'), (guest, 'the Light')):
        run.wait_log('Network game: this program plays %s.' % side, SCREEN_TIMEOUT)
        run.wait_log('New game started.', SCREEN_TIMEOUT)

    # The Dark's turn, played on the host; the Light's on the guest, from where the Dark left
    # the cursor and with the Dark's Tab still the action (it outlives its release, in the game
    # both programs play). Each ends with Tab, the next side's banner on both screens.
    dark = Humans(host)
    dark.dismiss_banner()
    play_side_turn(dark, 0)
    check_same_screens(scenario, host, guest, 'after the Dark moved')
    light = Humans(guest)
    light.cursor = dark.cursor
    light.after_tab = dark.after_tab
    light.dismiss_banner()
    play_side_turn(light, 1)
    check_same_screens(scenario, host, guest, 'after the Light moved')

    # The guest killed mid-game, both programs past the start of the Dark's second turn: the
    # host's panel says so and (A) takes it to its title page. The host keeps its save of that
    # turn, the game the guest saved there too.
    os.killpg(guest.process.pid, signal.SIGKILL)
    guest.process.wait()
    host.wait_log("Network game: The other player's program closed the connection.",
                  SCREEN_TIMEOUT)
    scenario.keep(host.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                                   'the panel of the lost connection'), 'connection lost')
    # The panel forgets what came before it was waiting: the press comes once it waits.
    host.wait_game_ran()
    host.press('z')
    host.wait_screen(lambda s: check_title_page(s, scenario.pictures, 0),
                     'the title page after the panel')
    host_save = saved_game(host)
    if 'turn 2\nside 0\n' not in host_save or host_save != saved_game(guest):
        raise Failure('the host did not keep the save of the Dark\'s second turn that the '
                      'guest saved:\n%s' % host_save)
    status = leave_through_option_5(host)
    with open(os.path.join(host.files, 'savegame.txt'), newline='') as f:
        save_text = f.read()
    continue_hosted(scenario, flavour, save_text)

    # The host's save, continued alone as two players from the panel at start-up.
    again = start_with_save(scenario, 'alone', flavour, save_text)
    again.wait_screen(lambda s: None if panel_shown(s) else 'no panel', 'the saved game offered')
    again.press('z', shows=lambda s: 'the panel stays' if panel_shown(s) else check_board_view(s),
                what='the continued game')
    again.wait_log('Saved game continued.', SCREEN_TIMEOUT)
    os.kill(again.process.pid, signal.SIGTERM)
    again.check_normal_end(again.wait_exit())
    return 'a move of each side, the same screens; the guest killed, the host\'s panel, ' \
        'status %d; the save continued with a new guest, then alone' % status
