#!/usr/bin/python3
"""Builds the compiled-in screen font "Kavix Sans" (resources/font/kavixsans.ttf).

The output is a TrueType collection with two faces of the family "Kavix Sans",
Regular and Bold, so that the screen's bold fonts get real bold outlines. It is
put together from freely licensed fonts of Debian packages:

  fonts-liberation2     Liberation Sans: Latin with diacritics, Greek, Cyrillic,
                        digits, punctuation and the symbols it has; its widths
                        are those the screen's layout is measured for
  fonts-dejavu-core     DejaVu Sans: what Liberation Sans lacks of those blocks
                        (arrows, mathematical and other symbols, ballot boxes)
  fonts-tlwg-waree-ttf  Waree: Thai (pulled in by fonts-thai-tlwg)
  fonts-noto-cjk        Noto Sans CJK SC and JP: Chinese and Japanese

and two glyphs drawn here: the limit-alarm mark at U+E000 (a bell) and the
watch U+231A, which none of the sources has. The hyphen-minus of Liberation
Sans gets narrower side bearings (HYPHEN_SIDE_BEARING); nothing else of the
sources' glyphs is changed.

Chinese and Japanese are cut down to the characters that the language files and
the definition use, plus kana and CJK punctuation, to keep the font small. Run
the script again whenever resources/lang/*.xml or resources/mainapplication.xml
change; it fails when a character of those files is not covered.

Needs python3-fonttools. Output is deterministic: an unchanged input gives an
identical file.
"""

import argparse
import math
import os
import shutil
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ElementTree

from fontTools import subset
from fontTools.merge import Merger, Options as MergeOptions
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.ttLib.tables._g_l_y_f import Glyph
from fontTools.ttLib.ttCollection import TTCollection

FAMILY = "Kavix Sans"
VERSION = "1.000"

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUTPUT = os.path.join(HERE, "kavixsans.ttf")

LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-{}.ttf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans{}.ttf"
WAREE = "/usr/share/fonts/truetype/tlwg/Waree{}.ttf"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-{}.ttc"
# Face indices inside the Noto Sans CJK collections.
NOTO_JP = 0
NOTO_SC = 2

LICENCES = {
    "LICENSE.Liberation": "/usr/share/doc/fonts-liberation2/copyright",
    "LICENSE.DejaVu": "/usr/share/doc/fonts-dejavu-core/copyright",
    "LICENSE.Waree": "/usr/share/doc/fonts-tlwg-waree-ttf/copyright",
    "LICENSE.NotoSansCJK": "/usr/share/doc/fonts-noto-cjk/copyright",
}

# Blocks taken whole from Liberation Sans, and what it lacks of them from
# DejaVu Sans, so that texts built at run time (names, numbers, units) find
# their glyphs too.
LATIN_BLOCKS = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x024F),  # Latin-1 Supplement, Latin Extended-A and -B
    (0x02B0, 0x036F),  # spacing modifiers, combining diacritics
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x052F),  # Cyrillic and Cyrillic Supplement
    (0x1E00, 0x1FFF),  # Latin Extended Additional, Greek Extended
    (0x2000, 0x206F),  # General Punctuation
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x20A0, 0x20CF),  # currency
    (0x2100, 0x21FF),  # letterlike symbols, number forms, arrows
    (0x2200, 0x22FF),  # mathematical operators
    (0x2300, 0x23FF),  # miscellaneous technical
    (0x2500, 0x25FF),  # box drawing, blocks, geometric shapes
    (0x2600, 0x26FF),  # miscellaneous symbols
    (0xFB00, 0xFB06),  # Latin ligatures
    (0xFFFD, 0xFFFD),  # replacement character
]
THAI_BLOCK = (0x0E01, 0x0E5B)
KANA_AND_PUNCTUATION = [
    (0x3000, 0x303F),  # CJK symbols and punctuation
    (0x3041, 0x309F),  # Hiragana
    (0x30A0, 0x30FF),  # Katakana
    (0xFF01, 0xFF60),  # full-width forms
    (0xFFE0, 0xFFE6),
]
CJK_RANGES = [
    (0x2E80, 0x2FDF),
    (0x3000, 0x30FF),
    (0x3190, 0x31FF),
    (0x3400, 0x4DBF),
    (0x4E00, 0x9FFF),
    (0xF900, 0xFAFF),
    (0xFE30, 0xFE4F),
    (0xFF00, 0xFFEF),
    (0x20000, 0x3FFFF),
]
LIMIT_ALARM_MARK = 0xE000
WATCH = 0x231A
# The symbols the screen draws; checked like the texts.
REQUIRED_SYMBOLS = "\u2082\u0394\u231a\u25b2\u25bc\u25cf\u25cb\u2610\u2611\ue000"

TARGET_UPEM = 2048
# Side bearings of the hyphen-minus, in font units (Liberation Sans has about
# 80): a negative axis number of the curves, "-200" in 18-pixel bold, then fits
# the 35 pixels the screen gives it.
HYPHEN_SIDE_BEARING = 40


def expand(ranges):
    return {cp for first, last in ranges for cp in range(first, last + 1)}


def in_ranges(cp, ranges):
    return any(first <= cp <= last for first, last in ranges)


def xml_characters(path):
    """Every character of the element texts and attribute values of an XML file."""
    chars = set()
    for element in ElementTree.parse(path).iter():
        for text in [element.text, element.tail, *element.attrib.values()]:
            if text:
                chars.update(ord(c) for c in text)
    return {cp for cp in chars if unicodedata.category(chr(cp)) not in ("Cc", "Cs")}


def collect_texts(root):
    """Characters of the definition and of each language file, by language code."""
    sources = {}
    definition = os.path.join(root, "resources", "mainapplication.xml")
    if os.path.exists(definition):
        sources["definition"] = xml_characters(definition)
    lang_dir = os.path.join(root, "resources", "lang")
    if os.path.isdir(lang_dir):
        for name in sorted(os.listdir(lang_dir)):
            if name.endswith(".xml"):
                sources[name[:-4]] = xml_characters(os.path.join(lang_dir, name))
    return sources


def subset_font(path, font_number, unicodes, keep_layout, hinting=False):
    options = subset.Options()
    options.hinting = hinting
    options.notdef_outline = True
    options.recalc_timestamp = False
    options.glyph_names = True
    options.desubroutinize = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.drop_tables += ["vhea", "vmtx", "VORG", "BASE", "MATH", "kern", "FFTM", "gasp", "DSIG"]
    if not keep_layout:
        options.drop_tables += ["GSUB", "GPOS", "GDEF"]
    font = TTFont(path, fontNumber=font_number, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    return font


def cff_to_glyf(font):
    """Replaces the cubic CFF outlines by quadratic TrueType ones."""
    glyph_set = font.getGlyphSet()
    order = font.getGlyphOrder()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(None)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    del font["CFF "]
    font.sfntVersion = "\x00\x01\x00\x00"
    font["head"].glyphDataFormat = 0
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for attr in (
        "maxZones",
        "maxTwilightPoints",
        "maxStorage",
        "maxFunctionDefs",
        "maxInstructionDefs",
        "maxStackElements",
        "maxSizeOfInstructions",
        "maxComponentElements",
        "maxComponentDepth",
        "maxPoints",
        "maxContours",
        "maxCompositePoints",
        "maxCompositeContours",
    ):
        setattr(maxp, attr, 0)
    maxp.maxZones = 1
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = order


class Outline:
    """Draws closed contours of straight lines and circles into a TrueType glyph.

    Outer contours run clockwise, holes counter-clockwise (y grows upwards)."""

    def __init__(self):
        self.pen = TTGlyphPen(None)

    def polygon(self, points):
        self.pen.moveTo(points[0])
        for point in points[1:]:
            self.pen.lineTo(point)
        self.pen.closePath()

    def rect(self, x0, y0, x1, y1):
        self.polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)])

    def circle(self, cx, cy, r, hole=False):
        # Eight off-curve points; the implied on-curve points lie on the circle.
        reach = r / math.cos(math.pi / 8)
        angles = [math.pi / 8 + k * math.pi / 4 for k in range(8)]
        if not hole:
            angles.reverse()
        points = [(round(cx + reach * math.cos(a)), round(cy + reach * math.sin(a))) for a in angles]
        self.pen.qCurveTo(*points, None)
        self.pen.closePath()

    def quadratic_path(self, segments):
        """segments: a start point, then (point,) for lines and (control, point) for curves."""
        self.pen.moveTo(segments[0])
        for segment in segments[1:]:
            if len(segment) == 1:
                self.pen.lineTo(segment[0])
            else:
                self.pen.qCurveTo(*segment)
        self.pen.closePath()

    def glyph(self):
        return self.pen.glyph()


def draw_bell():
    """The limit-alarm mark: a bell with its clapper."""
    outline = Outline()
    outline.quadratic_path(
        [
            (130, 300),
            ((130, 400),),
            ((330, 460), (360, 700)),
            ((360, 1000),),
            ((360, 1380), (750, 1400)),
            ((1140, 1380), (1140, 1000)),
            ((1140, 700),),
            ((1170, 460), (1370, 400)),
            ((1370, 300),),
        ]
    )
    outline.circle(750, 1440, 100)
    outline.circle(750, 210, 140)
    return outline.glyph(), 1500


def draw_watch(bold):
    """U+231A: a watch face with two hands, strap and crown."""
    cx, cy, outer = 800, 700, 470
    ring = 150 if bold else 110
    hand = 70 if bold else 55
    outline = Outline()
    outline.circle(cx, cy, outer)
    outline.circle(cx, cy, outer - ring, hole=True)
    # Strap ends stop inside the ring so they don't cover the dial.
    outline.rect(cx - 220, cy + 400, cx + 220, cy + 780)
    outline.rect(cx - 220, cy - 700, cx + 220, cy - 400)
    outline.rect(cx + outer - 20, cy - 60, cx + outer + 90, cy + 60)
    outline.rect(cx - hand, cy - hand, cx + hand, cy + 250)
    outline.rect(cx - hand, cy - hand, cx + 200, cy + hand)
    return outline.glyph(), 1600


def set_side_bearings(font, codepoint, side_bearing):
    """Moves the outline of a character's glyph and sets its advance so that both side bearings are side_bearing."""
    glyf = font["glyf"]
    name = font.getBestCmap()[codepoint]
    glyph = glyf[name]
    if glyph.isComposite() or glyph.numberOfContours <= 0:
        sys.exit(f"U+{codepoint:04X}: no simple outline to move")
    glyph.recalcBounds(glyf)
    glyph.coordinates.translate((side_bearing - glyph.xMin, 0))
    glyph.recalcBounds(glyf)
    font["hmtx"][name] = (glyph.xMax + side_bearing, glyph.xMin)


def add_glyph(font, codepoint, name, glyph, advance):
    glyf = font["glyf"]
    order = list(font.getGlyphOrder())
    order.append(name)
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    glyf.glyphs[name] = glyph
    glyph.recalcBounds(glyf)
    font["hmtx"].metrics[name] = (advance, glyph.xMin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[codepoint] = name


def debian_licence_text(copyright_file, name):
    """The text of one licence stanza of a machine-readable Debian copyright file."""
    lines = []
    inside = False
    with open(copyright_file, encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if not inside:
                inside = line == f"License: {name}"
                continue
            if not line.startswith(" "):
                # A "License:" line of a Files paragraph carries no text.
                if lines:
                    break
                inside = line == f"License: {name}"
                continue
            lines.append("" if line.strip() == "." else line[1:])
    if not lines:
        sys.exit(f"{copyright_file}: no text for licence {name}")
    return "\n".join(lines).rstrip() + "\n"


def debian_copyright_field(copyright_file):
    """The "Copyright:" field of the "Files: *" paragraph of a Debian copyright file."""
    lines = []
    paragraph = None
    with open(copyright_file, encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if line.startswith("Files:"):
                paragraph = line[len("Files:") :].strip()
            elif paragraph == "*" and line.startswith("Copyright:"):
                lines.append(line[len("Copyright:") :].strip())
            elif lines and line.startswith(" "):
                lines.append(line.strip())
            elif lines:
                break
    lines = [line for line in lines if line]
    if not lines:
        sys.exit(f"{copyright_file}: no copyright of the fonts")
    return "\n".join(lines) + "\n"


def licence_text(vera_notices, noto_notice):
    """The licence description: the font's licence and every notice its sources carry."""
    ofl = debian_licence_text(LICENCES["LICENSE.NotoSansCJK"], "SIL-1.1")
    liberation = debian_copyright_field(LICENCES["LICENSE.Liberation"])
    return (
        "This Font Software is licensed under the SIL Open Font License, Version 1.1 (below). "
        "It is made of glyphs of these fonts:\n\n"
        "Liberation Sans, under the SIL Open Font License, Version 1.1:\n"
        + liberation
        + "\nNoto Sans CJK, under the SIL Open Font License, Version 1.1:\n"
        + noto_notice.strip()
        + "\n\nDejaVu Sans and Waree, under the Bitstream Vera and Arev notices below; "
        "DejaVu and TLWG changes are in the public domain.\n\n"
        + vera_notices.strip()
        + "\n\n"
        + ofl
    )


def notice(font):
    """The copyright record of a font, one line per statement."""
    text = font["name"].getDebugName(0) or ""
    return "\n".join(line.strip() for line in text.splitlines() if line.strip())


def set_names(font, style, copyright_text, licence):
    name = font["name"]
    name.names = []
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    postscript = FAMILY.replace(" ", "") + "-" + style
    records = {
        0: copyright_text,
        1: FAMILY,
        2: style,
        3: f"{VERSION};{postscript}",
        4: full,
        5: f"Version {VERSION}",
        6: postscript,
        13: licence,
        14: "https://openfontlicense.org",
    }
    for name_id, text in records.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def larger_line_spacing(latin, fallback):
    """Ascent, descent and gap that hold the glyphs of both Latin sources.

    Liberation Sans is a little lower than DejaVu Sans; the larger of the two
    leaves the fallback's symbols, the Thai marks and CJK the room they have in
    DejaVu Sans's line."""
    result = {}
    for table, ascent, descent, gap in (
        ("hhea", "ascent", "descent", "lineGap"),
        ("OS/2", "sTypoAscender", "sTypoDescender", "sTypoLineGap"),
        ("OS/2", "usWinAscent", "usWinDescent", None),
    ):
        sources = [source[table] for source in (latin, fallback)]
        up = max(getattr(source, ascent) for source in sources)
        down = max(abs(getattr(source, descent)) for source in sources)
        line = max(
            getattr(source, ascent) + abs(getattr(source, descent)) + (getattr(source, gap) if gap else 0)
            for source in sources
        )
        result[ascent] = up
        result[descent] = down
        if gap:
            result[gap] = line - up - down
    return result


def finish(font, latin, fallback, style, copyright_text, licence):
    """Family names, style bits and vertical metrics; latin is the Latin source, fallback DejaVu Sans."""
    bold = style == "Bold"
    # The sources' notices travel inside every copy of the font, as their licences ask.
    set_names(font, style, copyright_text, licence)

    font.recalcTimestamp = False
    head = font["head"]
    head.created = latin["head"].created
    head.modified = latin["head"].created
    head.fontRevision = float(VERSION)
    head.macStyle = 1 if bold else 0

    spacing = larger_line_spacing(latin, fallback)
    hhea = font["hhea"]
    hhea.ascent = spacing["ascent"]
    hhea.descent = -spacing["descent"]
    hhea.lineGap = spacing["lineGap"]
    os2 = font["OS/2"]
    latin_os2 = latin["OS/2"]
    if os2.version < 4:
        os2.version = 4
        os2.sxHeight = latin_os2.sxHeight
        os2.sCapHeight = latin_os2.sCapHeight
        os2.usDefaultChar = 0
        os2.usBreakChar = 32
        os2.usMaxContext = 0
    os2.sTypoAscender = spacing["sTypoAscender"]
    os2.sTypoDescender = -spacing["sTypoDescender"]
    os2.sTypoLineGap = spacing["sTypoLineGap"]
    os2.usWinAscent = spacing["usWinAscent"]
    os2.usWinDescent = spacing["usWinDescent"]
    os2.usWeightClass = 700 if bold else 400
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b100000 if bold else 0b1000000)
    os2.fsType = 0
    os2.achVendID = "NONE"

    # Glyph names are not needed at run time and cost space.
    font["post"].formatType = 3.0
    font["post"].underlinePosition = latin["post"].underlinePosition
    font["post"].underlineThickness = latin["post"].underlineThickness

    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        advance, _ = hmtx[name]
        hmtx[name] = (advance, glyph.xMin if glyph.numberOfContours != 0 else 0)


def build_face(style, sources, work_dir):
    suffix = "" if style == "Regular" else "-Bold"
    texts = set().union(*sources.values()) if sources else set()
    zh = set().union(*(chars for code, chars in sources.items() if code.startswith("ZH")))
    drawn = {LIMIT_ALARM_MARK, WATCH}

    latin = (expand(LATIN_BLOCKS) | {cp for cp in texts if not in_ranges(cp, CJK_RANGES)}) - drawn
    # Liberation Sans keeps its TrueType hinting, so that its glyphs keep their
    # designed advances at every hinting setting; under full hinting FreeType's
    # auto-hinter, which it uses for unhinted fonts, widens the hyphen by a pixel.
    base = subset_font(LIBERATION.format(style), 0, latin, True, hinting=True)
    set_side_bearings(base, ord("-"), HYPHEN_SIDE_BEARING)
    covered = set(base.getBestCmap())

    # DejaVu Sans only for what Liberation Sans lacks, so that no character has two glyphs.
    fallback = subset_font(DEJAVU.format(suffix), 0, latin - covered, True)
    covered |= set(fallback.getBestCmap())

    thai = subset_font(WAREE.format(suffix), 0, expand([THAI_BLOCK]) - covered, True)
    covered |= set(thai.getBestCmap())

    # Everything else comes from Noto Sans CJK: what the Chinese texts use in
    # the Chinese forms, the rest (kana, Japanese-only characters) in the
    # Japanese forms.
    wanted = (texts | expand(KANA_AND_PUNCTUATION)) - covered - drawn
    chinese = {cp for cp in wanted if cp in zh}
    japanese = wanted - chinese
    noto = NOTO_CJK.format(style)
    cjk_fonts = []
    for face, chars in ((NOTO_SC, chinese), (NOTO_JP, japanese)):
        font = subset_font(noto, face, chars, False)
        cff_to_glyf(font)
        scale_upem(font, TARGET_UPEM)
        cjk_fonts.append(font)

    bell, bell_advance = draw_bell()
    add_glyph(base, LIMIT_ALARM_MARK, "uniE000", bell, bell_advance)
    watch, watch_advance = draw_watch(style == "Bold")
    add_glyph(base, WATCH, "uni231A", watch, watch_advance)

    parts = [base, fallback, thai, *cjk_fonts]
    paths = []
    for index, font in enumerate(parts):
        if font["head"].unitsPerEm != TARGET_UPEM:
            sys.exit(f"{style}: part {index} has {font['head'].unitsPerEm} units per em")
        path = os.path.join(work_dir, f"{style}-{index}.ttf")
        font.save(path)
        paths.append(path)
    merged = Merger(options=MergeOptions(drop_tables=["name"])).merge(paths)
    merged["name"] = base["name"]

    # Each statement once, in the order of the sources.
    statements = [line for f in (base, fallback, thai, cjk_fonts[0]) for line in notice(f).splitlines()]
    copyright_text = "\n".join(dict.fromkeys(statements))
    fallback_source = TTFont(DEJAVU.format(suffix))
    licence = licence_text(fallback_source["name"].getDebugName(13), notice(cjk_fonts[0]))
    finish(merged, TTFont(LIBERATION.format(style)), fallback_source, style, copyright_text, licence)

    missing = (texts | {ord(c) for c in REQUIRED_SYMBOLS}) - set(merged.getBestCmap())
    missing = {cp for cp in missing if unicodedata.category(chr(cp)) not in ("Zl", "Zp")}
    if missing:
        listing = ", ".join(f"U+{cp:04X}" for cp in sorted(missing))
        sys.exit(f"{style}: no glyph for {listing}")
    return merged


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=OUTPUT)
    parser.add_argument("--root", default=ROOT, help="repository whose texts are covered")
    args = parser.parse_args()

    sources = collect_texts(args.root)
    if not any(code != "definition" for code in sources):
        print("note: no language files found; building with the fixed character set", file=sys.stderr)

    with tempfile.TemporaryDirectory() as work_dir:
        faces = [build_face(style, sources, work_dir) for style in ("Regular", "Bold")]
        collection = TTCollection()
        collection.fonts = faces
        collection.save(args.output, shareTables=True)

    for target, source in LICENCES.items():
        shutil.copyfile(source, os.path.join(HERE, target))

    print(f"{args.output}: {os.path.getsize(args.output)} bytes, texts of {len(sources)} files")


if __name__ == "__main__":
    main()
