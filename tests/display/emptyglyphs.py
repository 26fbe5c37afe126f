#!/usr/bin/python3
"""Writes emptyglyphs.ttf: a font of the family "Kavix Sans" whose printable ASCII
characters all map to one glyph without outline or advance, the way a font that did not
load measures. Needs python3-fonttools."""

import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

names = [".notdef", "empty"]
builder = FontBuilder(1000, isTTF=True)
builder.setupGlyphOrder(names)
builder.setupCharacterMap({cp: "empty" for cp in range(0x20, 0x7F)})
builder.setupGlyf({name: TTGlyphPen(None).glyph() for name in names})
builder.setupHorizontalMetrics({".notdef": (500, 0), "empty": (0, 0)})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "Kavix Sans", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
builder.setupPost()
# Fixed dates, so that the file only changes with this script.
builder.font["head"].created = builder.font["head"].modified = 0
builder.font.recalcTimestamp = False
builder.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "emptyglyphs.ttf"))
