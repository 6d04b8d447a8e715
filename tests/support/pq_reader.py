#!/usr/bin/env python3
"""Reads a Pagemonde drawing file and prints what it holds, one fact per line, for the tests.

Written from the file format alone: the 88-byte header (bytes 2..79 scrambled with the creation time,
the check word over bytes 0..83), then sections {int16 id, int32 length} up to the end mark (id -2,
length 0). Sections must come in the layout's order. Every length is checked: records of fixed size fill their sections exactly, heaped sections
match their formula, and every offset table entry points at its item in its heap. A fault prints
"error ..." and the reader stops with status 1.

Output: "header ok", "name N", "clock T", "fixed a b c ...", then "section ID LENGTH" per section in
file order, and per record: "line pen layer inner outer linetype arrow x1 y1 x2 y2", "arrow kind",
"text flags anchor font lines x y text", "fill pen contour_pen fill_pen fill points contours heap3",
"fillrgb r g b" (a fill in its own colour), "fillpts x y ...", "fillends 0 end1 ... npts" (where each contour ends), "group own outer enclosing name", "hot x y", "circle x y r", "arc cx cy",
"font NUMBER NAME", "viewinfo flag zoom", "winrect t l b r", "drawinfo k=v ...", and "end".
"""
import struct
import sys

HEADER = 88
FIXED = {151: 32, 152: 64, 153: 56, 154: 80, 115: 72}
HEAPED = {  # id: (record size, heaps, table entries per item, constant)
    156: (176, 1, 1, 16),
    158: (112, 3, 3, 24),
    160: (64, 1, 1, 16),
    162: (40, 2, 2, 20),
    164: (56, 1, 1, 16),
}


# The file's layout: drawing information, the primitive sections, the fonts, the attribute sections,
# the view section and the window rectangle, each group in this order (a section may be absent, and
# only fonts repeat).
ORDER = [140, 151, 152, 153, 154, 156, 115, 158, 160, 162, 164, 1004, 1021, 1022, 1020, 1023, 1024, 123, 121]


class Bad(Exception):
    pass


def need(cond, text):
    if not cond:
        raise Bad(text)


def header(data, out):
    need(len(data) >= HEADER, "header short")
    need(data[0] == 1 and data[1] == 51, "header bytes 0, 1 are %d %d" % (data[0], data[1]))
    words = struct.unpack_from("<21I", data, 0)
    check = 0
    for w in words:
        check ^= w
    stored = struct.unpack_from("<I", data, 84)[0]
    need(check == stored, "check word %08x, stored %08x" % (check, stored))
    key = data[80:84]
    plain = bytearray(data[:HEADER])
    for i in range(78):
        plain[2 + i] = (~plain[2 + i] & 0xFF) ^ key[i % 4]
    need(plain[2] == 1 and plain[3] == 1, "unscrambled bytes 2, 3 are %d %d" % (plain[2], plain[3]))
    need(struct.unpack_from("<i", plain, 4)[0] == 200, "version word")
    need(struct.unpack_from("<I", plain, 8)[0] == 0x504C4F54, "file type")
    need(bytes(plain[16:20]) == b"2.0\0", "version text")
    need(all(b == 0 for b in plain[20:48]), "reserved bytes")
    name = bytes(plain[48:80])
    need(0 in name, "name not terminated")
    out.append("header ok")
    out.append("name " + name[: name.index(0)].decode("latin-1"))
    out.append("clock %d" % struct.unpack_from("<I", data, 80)[0])
    out.append("fixed " + " ".join(str(b) for b in plain[:20]))


def heaps_and_table(body, nheaps, per_item):
    """The two item counts, the heaps and the offset table of a heaped section; checks the table
    against the heaps and gives (items, heap images, table, position of the records)."""
    need(len(body) >= 8, "item counts missing")
    n1, n2 = struct.unpack_from("<ii", body, 0)
    need(n1 == n2 and n1 >= 0, "item counts %d %d" % (n1, n2))
    at = 8
    heaps = []
    for k in range(nheaps):
        need(at + 4 <= len(body), "heap size missing")
        size = struct.unpack_from("<i", body, at)[0]
        at += 4
        need(size >= 8 + 264 and at + size <= len(body), "heap %d size %d" % (k, size))
        image = body[at : at + size]
        s2, number, one, zero = struct.unpack_from("<iBBH", image, 0)
        need(s2 == size and one == 1 and zero == 0, "heap head")
        # Item 0: 256 zero bytes.
        num0, len0 = struct.unpack_from("<ii", image, 8)
        need(num0 == 0 and len0 == 264 and not any(image[16:272]), "heap item 0")
        heaps.append((number, image))
        at += size
    need(at + 4 <= len(body), "table size missing")
    tsize = struct.unpack_from("<i", body, at)[0]
    at += 4
    need(tsize == 4 * per_item * (n1 + 1) and at + tsize <= len(body), "table size %d" % tsize)
    table = struct.unpack_from("<%di" % (per_item * (n1 + 1)), body, at)
    at += tsize
    for item in range(n1 + 1):
        for h in range(per_item):
            entry = table[item * per_item + h]
            if item == 0:
                need(entry == 0, "item 0 entry")
                continue
            if entry == -1:
                continue
            need(h < len(heaps), "entry for a heap the section lacks")
            image = heaps[h][1]
            need(entry >= 8 + 8 and entry <= len(image), "offset %d outside heap" % entry)
            num, length = struct.unpack_from("<ii", image, entry - 8)
            need(num == item and length >= 8 and entry - 8 + length <= len(image), "item %d at %d" % (item, entry))
    return n1, heaps, table, at


def item_data(heaps, table, per_item, item, h):
    entry = table[item * per_item + h]
    if entry <= 0:
        return None
    image = heaps[h][1]
    length = struct.unpack_from("<i", image, entry - 4)[0]
    return image[entry : entry - 8 + length]


def prim_head(rec):
    pen, flags, layer, inner, outer = struct.unpack_from("<bBhii", rec, 0)
    return pen, flags, layer, inner, outer


def read(data):
    out = []
    header(data, out)
    at = HEADER
    rank = -1
    while True:
        need(at + 6 <= len(data), "section head past the end")
        sid, length = struct.unpack_from("<hi", data, at)
        at += 6
        need(length >= 0 and at + length <= len(data), "section %d length %d" % (sid, length))
        body = data[at : at + length]
        at += length
        if sid == -2:
            need(length == 0, "end mark length")
            need(at == len(data), "bytes after the end mark")
            out.append("end")
            return out
        out.append("section %d %d" % (sid, length))
        need(sid in ORDER, "section %d unknown" % sid)
        here = ORDER.index(sid)
        need(here > rank or (here == rank and sid == 1004), "section %d out of order" % sid)
        rank = here
        if sid in FIXED:
            size = FIXED[sid]
            need(length % size == 0 and length > 0, "section %d not whole records" % sid)
            for r in range(length // size):
                rec = body[r * size : (r + 1) * size]
                if sid == 152:
                    pen, flags, layer, inner, outer = prim_head(rec)
                    lt, arrow = struct.unpack_from("<hxxi", rec, 16)
                    x1, y1, x2, y2 = struct.unpack_from("<4d", rec, 24)
                    out.append("line %d %d %d %d %d %d %.3f %.3f %.3f %.3f" % (pen, layer, inner, outer, lt, arrow, x1, y1, x2, y2))
                elif sid == 115:
                    out.append("arrow %d" % rec[0])
                elif sid == 151:
                    out.append("hot %.3f %.3f" % struct.unpack_from("<2d", rec, 16))
                elif sid == 153:
                    out.append("circle %.3f %.3f %.3f" % struct.unpack_from("<3d", rec, 24))
                elif sid == 154:
                    out.append("arc %.3f %.3f" % struct.unpack_from("<2d", rec, 24))
        elif sid in HEAPED:
            size, nheaps, per_item, const = HEAPED[sid]
            n, heaps, table, rat = heaps_and_table(body, nheaps, per_item)
            heap_sum = sum(len(im) for _, im in heaps)
            records = (length - rat) // size
            need((length - rat) % size == 0, "section %d records not whole" % sid)
            # The section length by its formula.
            formula = size * records + 4 * per_item * n + 4 * per_item + heap_sum + const
            need(length == formula, "section %d length %d, formula %d" % (sid, length, formula))
            for r in range(records):
                rec = body[rat + r * size : rat + (r + 1) * size]
                if sid == 156:
                    pen, flags, layer, inner, outer = prim_head(rec)
                    font, lines = struct.unpack_from("<hh", rec, 18)
                    x, y = struct.unpack_from("<2d", rec, 24)
                    number = struct.unpack_from("<i", rec, 160)[0]
                    need(1 <= number <= n, "text item %d" % number)
                    text = item_data(heaps, table, 1, number, 0)
                    need(text is not None, "text item missing")
                    out.append("text %d %d %d %d %.3f %.3f %s" % (flags, rec[17], font, lines, x, y,
                                                                  text.decode("latin-1").replace("\r", "|")))
                elif sid == 158:
                    pen, flags, layer, inner, outer = prim_head(rec)
                    fill = struct.unpack_from("<h", rec, 22)[0]
                    number, npts, ncont = struct.unpack_from("<iii", rec, 96)
                    need(1 <= number <= n, "fill item %d" % number)
                    pts = item_data(heaps, table, 3, number, 0)
                    ends = item_data(heaps, table, 3, number, 1)
                    need(pts is not None and len(pts) == 16 * (npts + 1), "fill points")
                    need(ends is not None and len(ends) == 4 * (ncont + 1), "fill contour ends")
                    e = struct.unpack_from("<%di" % (ncont + 1), ends, 0)
                    need(e[0] == 0 and e[-1] == npts and list(e) == sorted(e), "contour ends")
                    h3 = table[number * 3 + 2]
                    out.append("fill %d %d %d %d %d %d %d %d %d" % (pen, layer, inner, outer, rec[16], rec[17], fill, npts, ncont))
                    out.append("fillheap3 %d" % h3)
                    if flags & 0x40:
                        out.append("fillrgb %d %d %d" % struct.unpack_from("<HHH", rec, 24))
                    coords = struct.unpack_from("<%dd" % (2 * npts), pts, 16)
                    out.append("fillpts " + " ".join("%.3f" % c for c in coords))
                    out.append("fillends " + " ".join("%d" % k for k in e))
                elif sid == 164:
                    own, outer = struct.unpack_from("<ii", rec, 4)
                    name = rec[16:48]
                    enclosing, number = struct.unpack_from("<ii", rec, 48)
                    need(0 in name, "group name")
                    need(number == 0 or 1 <= number <= n, "group item")
                    out.append("group %d %d %d %s" % (own, outer, enclosing, name[: name.index(0)].decode("latin-1")))
        elif sid == 1004:
            need(length >= 3 and body[-1] == 0, "font section")
            out.append("font %d %s" % (struct.unpack_from("<h", body, 0)[0], body[2:-1].decode("latin-1")))
        elif sid == 123:
            need(length == 792, "view section length")
            zoom = struct.unpack_from("<h", body, 784)[0]
            out.append("viewinfo %d %d" % (struct.unpack_from("<b", body, 32)[0], zoom))
        elif sid == 121:
            need(length == 16, "window section length")
            out.append("winrect %d %d %d %d" % struct.unpack_from("<4h", body, 0))
        elif sid == 140:
            need(length >= 4 and struct.unpack_from("<i", body, 0)[0] == 10, "drawing info count")
            texts = body[4:].split(b"\0")
            need(len(texts) == 11 and texts[-1] == b"", "drawing info texts")
            out.append("drawinfo " + " ".join("%s=%s" % (texts[2 * k].decode("latin-1"), texts[2 * k + 1].decode("latin-1"))
                                              for k in range(5)))
        elif sid in (1020, 1021, 1022, 1023, 1024):
            need(length >= 80, "attribute section %d" % sid)
            if sid == 1023:
                # The layer records after the 80-byte block head: {int32 length, char name[32], ...}.
                pos = 80
                names = []
                while pos + 48 <= length:
                    rlen = struct.unpack_from("<i", body, pos)[0]
                    need(48 <= rlen <= length - pos, "layer record length")
                    nm = body[pos + 4 : pos + 36]
                    names.append(nm[: nm.index(0)].decode("latin-1") if 0 in nm else "?")
                    pos += rlen
                out.append("layers " + "|".join(names))


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        for line in read(data):
            print(line)
    except (Bad, struct.error) as e:
        print("error %s" % e)
        sys.exit(1)


if __name__ == "__main__":
    main()
