#!/usr/bin/env python3
"""Writes the program's two built-in vector fonts as resource text ('GVEC' 1 and 2, compiled by rescomp).

Each 'GVEC' resource is the image of a whole keyed record file (type 'CVVF', creator 'CVFN', version
100) holding one font: its character table 'WICT', glyph table 'BXFN', width table 'CVFW' and the
records 'VERS', 'MACT' and 'CVFS' that the program keeps but does not read. All numbers are
big-endian.

The glyphs are converted from the public-domain Hershey stroke fonts (Debian's hershey-fonts-data,
/usr/share/hershey-fonts): font 512 from the simplex sans serif set, font 800 from the simplex roman
set. A Hershey glyph is a list of points on a grid with y downwards, the capitals 21 units from top
(-12) to baseline (9), pen-up marks between strokes and its left and right bounds as the first pair.
The glyph's stroke bytes: coordinates x, y (0..185, or 186..250 for -1..-65), 252 pen up, 253 pen
down, 255 the end of the glyph and an advance by its width.

Font 512's 'A' is the program's own: three lines (0,0)-(25,80), (25,80)-(50,0) and (7,25)-(42,25),
50 units wide.

usage: make_vector_fonts.py OUTPUT.txt [HERSHEY_FOLDER]
"""
import struct
import sys
import unicodedata

PEN_UP, PEN_DOWN, END_ADVANCE = 252, 253, 255

FONTS = [
    # resource id, record id, name, height units, width units, width percent, default flag, source
    (1, 512, "Pagemonde", 80, 80, 90, 1, "futural.jhf"),
    (2, 800, " binFEX-0", 120, 151, 75, 0, "rowmans.jhf"),
]
A_512 = [[(0, 0), (25, 80), (50, 0)], [(7, 25), (42, 25)]]


def read_hershey(path):
    """The glyphs of a .jhf file in file order: (left, right, strokes of (x, y) points)."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    glyphs = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip():
            continue
        count = int(line[5:8])
        data = line[8:]
        while len(data) < 2 * count and i < len(lines):
            data += lines[i]
            i += 1
        if len(data) < 2 * count:
            raise SystemExit("%s: a glyph is cut short" % path)
        left, right = ord(data[0]) - 82, ord(data[1]) - 82
        strokes, cur = [], []
        for k in range(1, count):
            a, b = data[2 * k], data[2 * k + 1]
            if a == " " and b == "R":
                if cur:
                    strokes.append(cur)
                cur = []
            else:
                cur.append((ord(a) - 82, ord(b) - 82))
        if cur:
            strokes.append(cur)
        glyphs.append((left, right, strokes))
    return glyphs


def coord(v):
    v = int(round(v))
    if v > 185:
        v = 185
    if v < -65:
        v = -65
    return v if v >= 0 else 185 - v


def glyph_bytes(strokes):
    out = bytearray()
    for stroke in strokes:
        out.append(PEN_UP)
        out += bytes((coord(stroke[0][0]), coord(stroke[0][1])))
        out.append(PEN_DOWN)
        for x, y in stroke[1:]:
            out += bytes((coord(x), coord(y)))
    out.append(END_ADVANCE)
    return bytes(out)


def font_glyphs(hershey, record, hu, wu):
    """Glyph strokes and widths for the codes 32..126, in font units (y upwards from the baseline)."""
    scale_y = hu / 21.0
    scale_x = wu * scale_y / hu
    glyphs = {}
    for code, (left, right, strokes) in zip(range(32, 127), hershey):
        pts = [[((x - left) * scale_x, (9 - y) * scale_y) for x, y in s] for s in strokes]
        glyphs[code] = (pts, max(0, min(255, int(round((right - left) * scale_x)))))
    if record == 512:
        glyphs[ord("A")] = (A_512, 50)
    return glyphs


def character_table(glyphs):
    """Glyph index of each character code 0..255: the code itself when it has a glyph, a Latin-1
    letter with an accent its base letter, else the space."""
    table = []
    for c in range(256):
        if c in glyphs:
            table.append(c)
            continue
        base = unicodedata.normalize("NFD", bytes([c]).decode("latin-1"))[:1] if c >= 0xC0 else ""
        table.append(ord(base) if base and ord(base) in glyphs else 32)
    return table


def glyph_table(glyphs, hu, wu):
    head = bytes((0, hu, wu))
    entries = bytearray()
    strokes = bytearray()
    start = 3 + 256 * 5
    empty = None
    for c in range(256):
        if c in glyphs:
            pts, width = glyphs[c]
            offset = start + len(strokes)
            strokes += glyph_bytes(pts)
        else:
            if empty is None:
                empty = start + len(strokes)
                strokes.append(END_ADVANCE)
            offset, width = empty, 0
        entries += struct.pack(">IB", offset, width)
    table = head + bytes(entries) + bytes(strokes)
    if len(table) >= 32768:
        raise SystemExit("glyph table too large")
    return table


def record_file(records):
    """A keyed record file image: header, directory, then the records' data."""
    head = 20 + 20 * len(records)
    out = bytearray(struct.pack(">4s4siii", b"CVVF", b"CVFN", 100, len(records), len(records)))
    data = bytearray()
    for rtype, rid, body in records:
        out += struct.pack(">4siiii", rtype, rid, head + len(data), len(body), 0)
        data += body
    return bytes(out + data)


def font_image(record, name, hu, wu, percent, default, hershey):
    glyphs = font_glyphs(hershey, record, hu, wu)
    chars = character_table(glyphs)
    tail = struct.pack(">h", record) + name.encode("latin-1") + b"\0"
    wict = struct.pack(">256h", *chars) + tail
    mact = struct.pack(">256h", *range(256)) + tail
    widths = struct.pack(">hhhhh", 0, 0, default, 1, percent) + b"\0"
    return record_file([
        (b"VERS", 1, b"1.0\0"),
        (b"WICT", record, wict),
        (b"MACT", record, mact),
        (b"BXFN", record, glyph_table(glyphs, hu, wu)),
        (b"CVFW", record, widths),
        (b"CVFS", record, widths),
    ])


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/hershey-fonts"
    lines = ["# The built-in vector fonts, written by tools/make_vector_fonts.py from the Hershey fonts."]
    for res, record, name, hu, wu, percent, default, source in FONTS:
        image = font_image(record, name, hu, wu, percent, default, read_hershey(folder + "/" + source))
        lines.append('GVEC %d "%s" purgeable' % (res, name.strip()))
        for k in range(0, len(image), 48):
            lines.append("    hex " + image[k:k + 48].hex())
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
