"""What a whole screen must show: the loading screen, the title page, the credits, a panel,
the board view. Each check gives None when all is well, or what is wrong."""

from PIL import Image, ImageChops

from .pictures import BLACK, WHITE, differing_pixels


def check_loading_screen(shot):
    """Black, with "Loading" centred at y 110 and "This might take a while..." centred at y 140,
    in white; nothing else."""
    colours = {c for _, c in shot.getcolors(1 << 16)}
    if not colours <= {BLACK, WHITE} or WHITE not in colours:
        return 'the loading screen is not white text on black: colours %s' % sorted(colours)[:6]
    for top, bottom in ((110, 126), (140, 156)):
        line = shot.crop((0, top, 320, bottom))
        box = ImageChops.difference(line, Image.new('RGB', line.size, BLACK)).getbbox()
        if box is None:
            return 'no text at y %d' % top
        left, right = box[0], box[2] - 1
        if abs((left + right) - 319) > 3:
            return 'the text at y %d is not centred on x 160 (%d..%d)' % (top, left, right)
    outside = [shot.crop((0, 0, 320, 110)), shot.crop((0, 126, 320, 140)),
               shot.crop((0, 156, 320, 240))]
    for part in outside:
        if ImageChops.difference(part, Image.new('RGB', part.size, BLACK)).getbbox():
            return 'white pixels outside the two lines of text'
    return None


def check_title_page(shot, pictures, choice):
    """The title picture, the title text and band `choice` of the options; the hint line below
    y 230 is text and is only looked for."""
    bad = differing_pixels(shot, pictures.title_page(choice), (0, 0, 320, 230))
    if bad > 0:
        return 'the title page with option %d differs in %d pixels' % (choice, bad)
    hint = shot.crop((0, 230, 320, 240))
    if hint.getcolors(1 << 16) is None or not any(c == BLACK for _, c in hint.getcolors(1 << 16)):
        return 'no hint text at the bottom of the title page'
    return None


def check_credits_page(shot, pictures):
    page = pictures.credits_page()
    bad = differing_pixels(shot, page, (0, 0, 320, 118))
    if bad > 0:
        return 'the credits picture differs in %d pixels' % bad
    for top in (120, 135, 150, 200):
        line = shot.crop((0, top, 320, top + 13))
        colours = {c for _, c in line.getcolors(1 << 16)}
        if colours != {BLACK, WHITE}:
            return 'the credits line at y %d is not black text on white' % top
        box = ImageChops.difference(line, Image.new('RGB', line.size, WHITE)).getbbox()
        if abs((box[0] + box[2] - 1) - 319) > 3:
            return 'the credits line at y %d is not centred' % top
    for top, bottom in ((165, 198), (215, 240)):
        part = shot.crop((0, top, 320, bottom))
        if ImageChops.difference(part, Image.new('RGB', part.size, WHITE)).getbbox():
            return 'the credits page is not white between y %d and %d' % (top, bottom)
    return None


def panel_shown(shot):
    """The white panel with its black border, (80, 80) to (240, 160)."""
    px = shot.load()
    for x in range(80, 241, 8):
        if px[x, 80] != BLACK or px[x, 160] != BLACK:
            return False
    for y in range(80, 161, 8):
        if px[80, y] != BLACK or px[240, y] != BLACK:
            return False
    for x in range(82, 239, 4):
        for y in (81, 82, 158, 159):
            if px[x, y] != WHITE:
                return False
    return True


def panel_line(shot, top):
    return shot.crop((81, top, 240, top + 13))


def check_board_view(shot):
    """The in-game screen: the white top bar, the black line at row 13."""
    px = shot.load()
    if any(px[x, 13] != BLACK for x in range(0, 320, 4)):
        return 'no black line under the top bar'
    if any(px[x, 0] != WHITE for x in range(0, 320, 4)):
        return 'no white top bar'
    return None
