"""Builds the TrueType pixel font from the glyph grids in assets/font.txt."""
import io

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import ttProgram

# The game opens the font at 10 points, i.e. a 10 pixel em: 100 units is then
# exactly one screen pixel, so every design pixel lands on a whole pixel.
UPEM = 1000
PX = 100
ASCENT = 8     # 7 rows of capitals plus one free row above
DESCENT = 2    # descenders of g, j, p, q, y


def glyph_name(ch):
    return 'space' if ch == ' ' else 'uni%04X' % ord(ch)


def build(font, out_path):
    chars = [chr(c) for c in range(32, 127)]
    missing = [c for c in chars if c not in font.glyphs]
    if missing:
        raise SystemExit('font.txt lacks glyphs for %r' % ''.join(missing))
    order = ['.notdef'] + [glyph_name(c) for c in chars]
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): glyph_name(c) for c in chars})

    glyphs, metrics = {}, {}
    notdef = TTGlyphPen(None)
    for (x0, y0, x1, y1) in ((0, 0, 5, 1), (0, 6, 5, 7), (0, 1, 1, 6), (4, 1, 5, 6)):
        _rect(notdef, x0, y0, x1, y1)
    glyphs['.notdef'] = notdef.glyph()
    metrics['.notdef'] = (6 * PX, 0)
    for ch in chars:
        rows = font.glyphs[ch]
        pen = TTGlyphPen(None)
        for gy, row in enumerate(rows):
            base = 6 - gy  # row 7 (index 6) sits on the baseline
            gx = 0
            while gx < len(row):
                if row[gx] != '#':
                    gx += 1
                    continue
                start = gx
                while gx < len(row) and row[gx] == '#':
                    gx += 1
                _rect(pen, start, base, gx, base + 1)
        glyphs[glyph_name(ch)] = pen.glyph()
        metrics[glyph_name(ch)] = (font.advance(ch) * PX, 0)
    fb.setupGlyf(glyphs)
    glyf = fb.font['glyf']
    hmtx = {}
    for name, (adv, _) in metrics.items():
        g = glyf[name]
        g.recalcBounds(glyf)
        hmtx[name] = (adv, getattr(g, 'xMin', 0))
    fb.setupHorizontalMetrics(hmtx)
    fb.setupHorizontalHeader(ascent=ASCENT * PX, descent=-DESCENT * PX, lineGap=0)
    fb.setupNameTable({'familyName': 'Arcade Pi', 'styleName': 'Regular',
                       'uniqueFontIdentifier': 'Corvanth Arcade Pi 1.0',
                       'fullName': 'Arcade Pi', 'version': 'Version 1.000',
                       'psName': 'ArcadePi-Regular',
                       'copyright': 'Drawn for Corvanth'})
    fb.setupOS2(sTypoAscender=ASCENT * PX, sTypoDescender=-DESCENT * PX, sTypoLineGap=0,
                usWinAscent=ASCENT * PX, usWinDescent=DESCENT * PX,
                sxHeight=5 * PX, sCapHeight=7 * PX, achVendID='CRVN',
                fsType=0, usWeightClass=400)
    fb.setupPost(isFixedPitch=0, underlinePosition=-PX, underlineThickness=PX)
    fb.setupHead(unitsPerEm=UPEM, created=0, modified=0, fontRevision=1.0)
    # A font with no programs at all is handed to FreeType's auto-hinter, which
    # nudges the pixel squares about. A tiny 'prep' keeps the plain outlines.
    prep = newTable('prep')
    prep.program = ttProgram.Program()
    prep.program.fromAssembly(['PUSHW[ ]', '511', 'SCANCTRL[ ]', 'PUSHB[ ]', '4', 'SCANTYPE[ ]'])
    fb.font['prep'] = prep
    fb.font.recalcTimestamp = False  # the same glyphs must give the same bytes
    buf = io.BytesIO()
    fb.font['head'].flags |= 1 << 3  # whole-pixel advances
    fb.save(buf)
    data = buf.getvalue()
    with open(out_path, 'wb') as f:
        f.write(data)


def _rect(pen, x0, y0, x1, y1):
    # Clockwise outer contour, as TrueType expects.
    pen.moveTo((x0 * PX, y0 * PX))
    pen.lineTo((x0 * PX, y1 * PX))
    pen.lineTo((x1 * PX, y1 * PX))
    pen.lineTo((x1 * PX, y0 * PX))
    pen.closePath()
