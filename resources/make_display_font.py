#!/usr/bin/python3
"""Builds resources/SADE-ExtraBold.ttf, the editor's embedded display face.

Source: M PLUS 1 ExtraBold from Debian's fonts-mplus package (SIL Open Font Licence 1.1,
see OFL.txt beside this script). The face is cut down to the glyphs the editor draws
(Latin, Latin-1, common punctuation and the few CJK characters of the faceplates),
converted from CFF to TrueType outlines, given a drawn up-down arrow (U+21C5), which the
source lacks, and renamed. Run once by hand; the build only uses the committed file.
"""
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

SOURCE = "/usr/share/fonts/opentype/mplus/Mplus1-ExtraBold.otf"
TARGET = sys.argv[1] if len(sys.argv) > 1 else "SADE-ExtraBold.ttf"

UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
            + list(range(0x2010, 0x2027)) + [0x2030, 0x2032, 0x2033, 0x2039, 0x203A, 0x20AC, 0x2122]
            + [0x2190, 0x2191, 0x2192, 0x2193]
            + [ord(c) for c in "森左右"])


def cut(path):
    opts = subset.Options()
    opts.layout_features = ["kern", "liga"]
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    opts.hinting = False
    font = TTFont(path)
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=UNICODES)
    sub.subset(font)
    return font


def to_truetype(font):
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    glyf = font["glyf"] = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = glyphs
    del font["CFF "]
    for tag in ("VORG", "vhea", "vmtx"):
        if tag in font:
            del font[tag]
    maxp = font["maxp"] = newTable("maxp")
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs",
                  "maxInstructionDefs", "maxStackElements", "maxSizeOfInstructions",
                  "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order
    font.sfntVersion = "\x00\x01\x00\x00"


def add_updown_arrow(font):
    # An up arrow beside a down arrow, drawn in the face's cap height and stem weight.
    up = [(180, 760), (335, 500), (228, 500), (228, -60), (132, -60), (132, 500), (25, 500)]
    down = [(x + 380, 700 - y) for (x, y) in reversed(up)]
    pen = TTGlyphPen(None)
    for contour in (up, down):
        pen.moveTo(contour[0])
        for pt in contour[1:]:
            pen.lineTo(pt)
        pen.closePath()
    name = "uni21C5"
    order = font.getGlyphOrder() + [name]
    font["glyf"].glyphs[name] = pen.glyph()
    font["glyf"].glyphOrder = order
    font.setGlyphOrder(order)
    font["post"].glyphOrder = order
    font["hmtx"].metrics[name] = (740, 25)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0x21C5] = name


def fix_metrics_and_names(font):
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        g = glyf[name]
        g.recalcBounds(glyf)
        adv, _ = font["hmtx"].metrics[name]
        font["hmtx"].metrics[name] = (adv, getattr(g, "xMin", 0) if g.numberOfContours else 0)
    names = font["name"]
    names.names = [n for n in names.names if n.nameID in (0, 13, 14)]
    for nid, text in ((1, "Sade ExtraBold"), (2, "Regular"), (3, "Sade-ExtraBold"),
                      (4, "Sade ExtraBold"), (5, "Version 1.000"), (6, "Sade-ExtraBold"),
                      (16, "Sade"), (17, "ExtraBold")):
        names.setName(text, nid, 3, 1, 0x409)
    names.setName("Copyright 2002-2022 The M+ FONTS Project Authors. Subset with an added "
                  "arrow glyph, licensed under the SIL Open Font License 1.1.", 0, 3, 1, 0x409)
    font["OS/2"].usWeightClass = 800


def main():
    font = cut(SOURCE)
    to_truetype(font)
    add_updown_arrow(font)
    fix_metrics_and_names(font)
    font.save(TARGET)
    check = TTFont(TARGET)
    cmap = check.getBestCmap()
    missing = [hex(c) for c in [ord(c) for c in "森左右⇅Ø"] if c not in cmap]
    print(TARGET, "glyphs:", len(check.getGlyphOrder()), "missing:", missing)


if __name__ == "__main__":
    main()
