"""A game between two humans, played with the cursor keys: the walk towards the enemy, the
banners, selecting, stepping, attacking and the stats panel."""

import glob
import heapq
import os
import re
import time

from ..board import describe_board, find_cursor, read_board
from ..common import SCREEN_TIMEOUT, Failure, note
from ..pages import check_board_view, check_title_page, panel_line, panel_shown
from ..pictures import COLOUR_SELECTED, count_differences
from ..run import ASAN_OPTIONS
from ..scenario import check_game_log, choose_option, leave_through_option_5, start_to_title


# The longest pause of the rules (an attack's or a clearing's 700 ms, with margin).
LONGEST_PAUSE = 0.8


STEPS = [(-1, -1), (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0)]

# The program makes its battlefield from the clock, read once at start-up. With its clock set to
# start at this second (libfaketime), every run meets the same board, on which the walk below
# reaches an attack in side turn 7. The clock is set, not stopped, since SDL 1.2 counts its ticks
# on it; the reading at start-up comes within milliseconds of the program's start (the seed in
# the recording shows it did).
START_CLOCK = '2024-01-01 00:00:00'
START_SEED = 1704067200  # that second in UTC


def set_clock():
    """The environment that starts a program's clock at START_CLOCK."""
    libraries = sorted(glob.glob('/usr/lib/*/faketime/libfaketime.so.1'))
    if not libraries:
        raise Failure('libfaketime is missing (scripts/install-deps test installs it)')
    return {'LD_PRELOAD': libraries[0], 'FAKETIME': '@' + START_CLOCK, 'TZ': 'UTC',
            'FAKETIME_DONT_FAKE_MONOTONIC': '1',
            # libfaketime is loaded before AddressSanitizer's run-time, which otherwise refuses.
            'ASAN_OPTIONS': ASAN_OPTIONS + ':verify_asan_link_order=0'}


def recorded_seed(run):
    """The seed written in the run's recording of its game."""
    for path in glob.glob(os.path.join(run.files, 'recordings', '*.rec')):
        with open(path, errors='replace') as f:
            found = re.search(r'^seed (\d+)$', f.read(), re.MULTILINE)
        if found:
            return int(found.group(1))
    return None


def side_of(unit):
    return unit // 4


def path_to_enemy(board, start, side):
    """Shortest walk from start to a square next to an enemy unit, over empty Plain and
    Grasslands, or Forest that is to be cleared on the way (dearer: a clearing ends the move and
    may fail); [] when start is next to one already, None when there is no way."""
    def next_to_enemy(square):
        return adjacent_enemy(board, square, side) is not None

    costs = {start: 0}
    came_from = {start: None}
    frontier = [(0, start)]
    while frontier:
        cost, square = heapq.heappop(frontier)
        if cost > costs[square]:
            continue
        if next_to_enemy(square):
            path = []
            while square != start:
                path.append(square)
                square = came_from[square]
            return list(reversed(path))
        for dx, dy in STEPS:
            step = (square[0] + dx, square[1] + dy)
            if step not in board:
                continue
            terrain, unit, _ = board[step]
            if unit is not None or terrain not in (8, 9, 10):
                continue
            new_cost = cost + (3 if terrain == 10 else 1)
            if step not in costs or new_cost < costs[step]:
                costs[step] = new_cost
                came_from[step] = square
                heapq.heappush(frontier, (new_cost, step))
    return None


def adjacent_enemy(board, square, side):
    for dx, dy in STEPS:
        other = (square[0] + dx, square[1] + dy)
        if other in board and board[other][1] is not None and side_of(board[other][1]) != side:
            return other
    return None


class Humans:
    """A game between two humans, played with the cursor keys from where the cursor starts."""

    def __init__(self, run):
        self.run = run
        self.pictures = run.scenario.pictures
        self.cursor = (10, 6)
        self.board = None
        self.last_shot = None
        self.banner_lines = []
        self.banner_presses = []
        # Whether the turn was ended with Tab, whose action outlives its release.
        self.after_tab = False

    def shot_board(self):
        shot = self.run.wait_screen(lambda s: None if not panel_shown(s) and
                                    check_board_view(s) is None else 'no board view',
                                    'board view')
        self.board = read_board(shot, self.pictures)
        return self.board

    def settle(self):
        """Waits until the screen has stayed the same for longer than any single pause of the
        rules (a step, capture or attack has finished), then reads the board. The pauses run on
        the clock, but a starved game draws late after one: so the game must also have run on
        after the longest pause would have ended, with the screen still unchanged."""
        last = None
        steady_since = None
        ran_from = None
        deadline = time.time() + SCREEN_TIMEOUT
        while time.time() < deadline:
            taken = time.time()
            shot = self.run.display.shot()
            if last is not None and count_differences(shot, last) == 0 and not panel_shown(shot):
                if ran_from is None and taken - steady_since >= LONGEST_PAUSE:
                    ran_from = self.run.main_thread_ran()
                if ran_from is not None and taken - steady_since >= LONGEST_PAUSE + 0.4 and \
                        self.run.game_ran_since(ran_from):
                    self.board = read_board(shot, self.pictures)
                    self.last_shot = shot
                    return shot
            else:
                steady_since = taken
                ran_from = None
            last = shot
            time.sleep(0.2)
        raise Failure('the screen never settled (screenshot %s)' %
                      self.run.scenario.keep(last, 'unsettled'))

    def dismiss_banner(self):
        """The banner waits for a fresh press: no action first, then a press, then its release.
        Tab's end action outlives its release, so after a Tab the first press only clears it
        (its release ends the first stage) and a second one dismisses the banner."""
        shot = self.run.wait_screen(lambda s: None if panel_shown(s) else 'no panel',
                                    'turn banner')
        self.banner_lines.append((panel_line(shot, 96), panel_line(shot, 120)))
        presses = 2 if self.after_tab else 1
        self.after_tab = False
        for press in range(1, presses + 1):
            self.run.press('z')
            if press < presses:
                self.run.wait_game_ran()
                if not panel_shown(self.run.display.shot()):
                    raise Failure('after Tab the first press of z dismissed the banner')
        self.run.wait_screen(lambda s: None if not panel_shown(s) else 'the banner stays',
                             'board after the banner (a press of z was lost?)')
        return presses

    def move_cursor(self, target):
        """The arrow keys act on their press, each moving the cursor by one square: each is held
        until the cursor shows on its next square."""
        while self.cursor != target:
            dx = target[0] - self.cursor[0]
            dy = target[1] - self.cursor[1]
            if dx:
                key, square = ('Right', 1) if dx > 0 else ('Left', -1)
                square = (self.cursor[0] + square, self.cursor[1])
            else:
                key, square = ('Down', 1) if dy > 0 else ('Up', -1)
                square = (self.cursor[0], self.cursor[1] + square)
            self.run.press(key, shows=lambda s, q=square: self.cursor_check(s, q),
                           what='cursor at %s' % (square,))
            self.cursor = square

    def cursor_check(self, shot, square):
        seen, _ = find_cursor(shot, self.pictures, square)
        return None if seen == square else 'the cursor is at %s' % (seen,)

    def select(self, square):
        self.move_cursor(square)
        self.run.press('z', shows=lambda s: None if s.getpixel((319, 239)) == COLOUR_SELECTED
                       else 'the status line is not on the selection colour',
                       what='a unit selected')
        self.settle()
        terrain, unit, how = self.board[square]
        if 'selected' not in how:
            raise Failure('the unit at %s was not shown selected:\n%s' %
                          (square, describe_board(self.board)))
        if not self.selected():
            raise Failure('the status line is not on the selection colour')

    def confirm_with_effect(self, what):
        """(A) on the cursor's square, held until the screen changes (a step redraws the board, a
        clearing or an attack first shows its flash), then the screen left to settle."""
        before = self.run.display.shot()
        self.run.press('z', shows=self.run.changed_from(before), what=what)
        self.settle()

    def selected(self):
        """Whether a unit is selected: the status line, redrawn on every pass, lies on the
        selection colour then (the highlight on the board outlives a selection)."""
        return self.last_shot.getpixel((319, 239)) == COLOUR_SELECTED

    def attack(self, attacker, target):
        unit = self.board[attacker][1]
        enemy = self.board[target][1]
        self.move_cursor(target)
        self.confirm_with_effect('the attack')
        at_attacker = self.board[attacker]
        at_target = self.board[target]
        if at_target[1] == unit and at_attacker[1] is None:
            outcome = 'killed the enemy and moved in'
            now = at_target
        elif at_attacker[1] == unit and at_target[1] == enemy:
            outcome = 'missed'
            now = at_attacker
        else:
            raise Failure('after the attack from %s on %s the board reads:\n%s' %
                          (attacker, target, describe_board(self.board)))
        if not now[2].startswith('faded'):
            raise Failure("the attacker's move is not over after its attack:\n" +
                          describe_board(self.board))
        return outcome


def play_side_turn(game, side):
    """One human side's turn: a unit next to an enemy attacks it; otherwise the unit with the
    shortest way walks towards the enemy (a Soldier two steps, the others one) and Tab ends the
    turn. Returns the attack's outcome, or None."""
    run = game.run
    board = game.shot_board()
    own = sorted(square for square, (_, unit, how) in board.items()
                 if unit is not None and side_of(unit) == side and not how.startswith('faded'))
    for square in own:
        target = adjacent_enemy(board, square, side)
        if target:
            game.select(square)
            return game.attack(square, target)
    best = None
    for square in own:
        path = path_to_enemy(board, square, side)
        if path and (best is None or len(path) < len(best[1])):
            best = (square, path)
    if best is None:
        end_turn(game)
        return None
    mover, path = best
    unit = board[mover][1]
    game.select(mover)
    steps = 2 if unit % 4 == 0 else 1
    # The board the way was planned on: a square beside the cursor is read by its nearest look,
    # so a later read may not know a forest the plan went through.
    planned = board
    while path and steps > 0:
        step = path[0]
        forest = 10 in (planned[step][0], game.board[step][0])
        game.move_cursor(step)
        game.confirm_with_effect('a step to %s' % (step,))
        steps -= 1
        if game.board[step][1] == unit and game.board[mover][1] is None:
            mover = step
        elif forest and game.board[mover][1] == unit:
            note('a forest clearing at %s failed' % (step,))
        else:
            raise Failure('the unit did not step from %s to %s:\n%s' %
                          (mover, step, describe_board(game.board)))
        if forest:
            if game.board[step][1] == unit and game.board[step][0] is not None and \
                    game.board[step][0] != 8:
                raise Failure('the cleared forest at %s is not Plain' % (step,))
            break
        target = adjacent_enemy(game.board, mover, side)
        if target:
            if not game.selected():
                game.select(mover)
            return game.attack(mover, target)
        if not game.selected():
            break
        planned = game.board
        path = path_to_enemy(planned, mover, side)
    if game.selected():
        # Still selected with no way on: (B) ends its move. Held on into the next pass, it then
        # opens the stats panel of the unit under the cursor (the one it ended); a fresh press
        # closes it.
        run.press('x', shows=lambda s: None if panel_shown(s) else 'no panel',
                   what='stats panel after (B) ended the move')
        run.press('z')
        run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                        'board after the stats panel (the press of z was lost?)')
        game.settle()
        if game.selected():
            raise Failure('(B) did not end the move of the unit at %s' % (mover,))
    end_turn(game)
    return None


def end_turn(game):
    """Tab, with nothing selected, ends the turn: held until the next side's banner shows."""
    game.run.press('Tab', shows=lambda s: None if panel_shown(s) else 'no banner',
                   what='banner after Tab')
    game.after_tab = True


def scenario_humans(scenario, flavour):
    """Two humans: banners, a unit selected, stepped and attacking, turns ended with Tab, the
    stats panel, and Escape back to the title page."""
    pictures = scenario.pictures
    run = start_to_title(scenario, flavour + '-humans', flavour, env=set_clock())
    choose_option(run, 0)
    run.wait_log('New game started.', 30)
    check_game_log(run, False, False)
    game = Humans(run)
    game.dismiss_banner()
    board = game.shot_board()
    seen, _ = find_cursor(run.display.shot(), pictures, (10, 6))
    if seen != (10, 6):
        raise Failure('the cursor starts at %s, not (10, 6)' % (seen,))
    dark = sorted(s for s, (_, u, _) in board.items() if u is not None and u < 4)
    light = sorted(s for s, (_, u, _) in board.items() if u is not None and u >= 4)
    if len(dark) != 8 or len(light) != 8 or any(c > 2 for c, _ in dark) or \
            any(c < 17 for c, _ in light):
        raise Failure('the armies do not stand at their edges:\n' + describe_board(board))
    home_dark = min(r for _, r in dark)
    home_light = min(r for _, r in light)
    if board[(1, home_dark + 1)][0] != 14 or board[(18, home_light + 1)][0] != 15:
        raise Failure('the home castles are not beside the armies:\n' + describe_board(board))

    # The stats panel of an enemy unit, opened with (B) and closed with a fresh press.
    game.move_cursor((17, home_light))
    run.press('x', shows=lambda s: None if panel_shown(s) else 'no panel', what='stats panel')
    run.press('z')
    run.wait_screen(lambda s: None if not panel_shown(s) else 'the panel stays',
                    'board after the stats panel (the press of z was lost?)')

    # The Dark's turn 1 began with the banner above. Each side walks the unit nearest to the
    # enemy towards it, ends its turn with Tab, until a unit stands next to an enemy and attacks.
    outcome = None
    side = 0
    for turn in range(30):
        if turn > 0:
            game.banner_presses.append(game.dismiss_banner())
        outcome = play_side_turn(game, side)
        if outcome is not None:
            break
        side = 1 - side
    if outcome is None:
        raise Failure('no attack after 30 side turns:\n' + describe_board(game.board))
    # "** The Dark **" and "-- The Light --" take turns; "Turn: 1" twice, then "Turn: 2". Should
    # the attack have come early, Tab ends turns until three banners were seen.
    while len(game.banner_lines) < 3:
        end_turn(game)
        game.banner_presses.append(game.dismiss_banner())
    banners = game.banner_lines
    if count_differences(banners[0][0], banners[1][0]) == 0 or \
            count_differences(banners[0][0], banners[2][0]) != 0:
        raise Failure('the banners do not name the sides in turn')
    if count_differences(banners[0][1], banners[1][1]) != 0 or \
            count_differences(banners[0][1], banners[2][1]) == 0:
        raise Failure('the banners do not count the turns')

    # Escape leaves the game for the title page.
    run.press('Escape', shows=lambda s: check_title_page(s, pictures, 0),
              what='title page after Escape')
    leave_through_option_5(run)
    seed = recorded_seed(run)
    if seed != START_SEED:
        raise Failure('the game was made from seed %s, not from the set clock (%d)' %
                      (seed, START_SEED))
    return 'an attack in side turn %d: %s; %d banners, presses to dismiss after Tab: %s' % (
        turn + 1, outcome, len(banners), game.banner_presses)
