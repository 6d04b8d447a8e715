#!/usr/bin/env python3
"""Writes the reference plotter driver file: a keyed record file of type 'CVPD' and creator 'Pldt'
(big-endian header, directory and records) with one maker and two models, fixed pens in eight
carousels of eight (with a switch panel) and programmable pens with widths and colours. Each model has an 'info' record
naming its settings records by id; the code record 'Plcd' 4 names the driver linked into the
program that serves them.

With a second file name it also writes the reference digitizer driver file (type 'CVDD', creator
'Dgdt'): one model whose 'info' record (version 400) names its port settings `Dgdt` and its switch panel, and the code
record 'Dgcd' 4 naming the digitizer driver linked into the program.

usage: make_plot_drivers.py OUTPUT_FILE [DIGITIZER_FILE]
"""
import struct
import sys

MAKER = b"Murvidax Reference"
DRIVER = b"hpglplot.drv"

CIRCLES, ARCS, FILLS, SHADES = 0x1, 0x2, 0x4, 0x8
PROG_PENS, PEN_WIDTHS, PEN_COLOURS = 0x40, 0x80, 0x100
CAROUSELS, COPIES, ATTRS_FIRST = 0x1000, 0x4000, 0x10000


def text(b, n):
    assert len(b) < n
    return b + b"\0" * (n - len(b))


def plds(flags, pens, code):
    margins = [5.0, 10.0, 5.0, 10.0, 5.0, 10.0, 12.0, 17.0]
    rec = struct.pack(">hhfiiff8fhhfbbh", pens, 0, 40.0, flags, code, 841.0, 594.0, *margins,
                      0x43, 254, 0.0, 3, 0, 0)
    rec += text(b"IN;", 128) + text(b"PG;", 32)
    rec += text(b"\x1b.I81;;17:\x1b.N;19:", 32) + text(b"\x1b.P1:", 32)
    assert len(rec) == 292
    return rec


def pldt(info_button, media_b, media_a):
    # COM1, 9600 baud, no parity, one stop bit, 8 data bits, no handshake; the media option choices
    # (0: none); driver options (the second above 0 offers the driver information dialog, which
    # edits the third to sixth).
    return struct.pack(">9h6B8x", 1, 6, 1, 1, 2, 0, 0, media_b, media_a, 0, 1 if info_button else 0, 1, 0, 0, 0)


def plpa():
    # ISO A2 (the sides are replaced by the paper table's when read), landscape, margin set 1.
    return struct.pack(">hhfffhh12x", 1, 3, 594.0, 420.0, 1.0, 1, 1)


def plpn():
    return b"\0" * 32 + struct.pack(">if3f3i", 0, 0.35, 0.0, 0.0, 0.0, 0, 0, 0)


def plcr(carousels):
    return b"".join(text(b"Carousel %d" % (c + 1) if c < carousels else b"", 32) for c in range(8))


def swtc():
    """The fixed-pen plotter's switch panel: a bank of eight line switches (baud on 0-3, parity on
    4-5, data bits on 6, stop bits on 7), a bank of two handshake switches and a margin-set wheel."""
    rec = bytearray(108)
    blocks = [(1, 8, 0), (1, 2, 0), (2, 0, 0), (0, 0, 0)]
    struct.pack_into(">12h", rec, 0, *[v for b in blocks for v in b])

    def setting(mask_at, masks, value_base, values):
        struct.pack_into(">4H", rec, mask_at, *masks)
        for choice, value in values.items():
            rec[value_base + choice] = value

    setting(24, (0x000F, 0, 0, 0), 31, {i: i for i in range(1, 10)})  # baud choice i as its number
    setting(42, (0x0030, 0, 0, 0), 49, {1: 0, 2: 1, 3: 3})            # none, even, odd
    setting(54, (0x0040, 0, 0, 0), 61, {1: 0, 2: 1})                  # 7 or 8 data bits
    setting(64, (0x0080, 0, 0, 0), 71, {1: 0, 2: 1, 3: 1})            # one, one and a half, two
    setting(76, (0, 0x0003, 0, 0), 83, {1: 1, 2: 2})                  # hardware, XON/XOFF (none: 0)
    setting(88, (0, 0, 0x0003, 0), 95, {1: 1, 2: 2})                  # margin set 1 or 2
    # The labels run left to right, the leftmost switch the highest bit.
    texts = [b"Line", b"S", b"D", b"P2", b"P1", b"B8", b"B4", b"B2", b"B1", b"Flow", b"X", b"H", b"Margins"]
    for t in texts:
        rec += bytes([len(t)]) + t
    return bytes(rec)


def strs(items):
    return struct.pack(">h", len(items)) + b"".join(i + b"\0" for i in items)


def info(model, description, ids, version=401):
    return text(MAKER, 32) + text(model, 32) + text(description, 32) + struct.pack(">hh", version, len(ids)) + \
        struct.pack(">%dh" % len(ids), *ids)


DIGITIZER_DRIVER = b"dgdref.drv"


def dgdt():
    """The digitizer's port settings: 9600 baud, no parity, one stop bit, 8 data bits; both framings
    offered, packets whose first byte has bit 7 set, five bytes long, raw units as they come. The
    driver data holds the start and stop texts (40 bytes each)."""
    rec = struct.pack(">8hHhhh", 0, 6, 0, 1, 0, 1, 0, 2, 0x3, 2, 1, 0)
    rec += struct.pack(">6i", 0, 0, 0, 0, 0, 0)
    rec += text(b"\x1bS", 40) + text(b"\x1bE", 40)
    rec += struct.pack(">BB2x", 0x80, 5)
    assert len(rec) == 132
    return rec


def digitizer_swtc():
    """The digitizer's switch panel: the line bank as the plotter's (baud on 0-3, parity on 4-5, data
    bits on 6, stop bits on 7) and a one-switch bank for the packet framing (the seventh setting: off
    for a sync byte, on for a sync bit)."""
    rec = bytearray(108)
    blocks = [(1, 8, 0), (1, 1, 0), (0, 0, 0), (0, 0, 0)]
    struct.pack_into(">12h", rec, 0, *[v for b in blocks for v in b])

    def setting(mask_at, masks, value_base, values):
        struct.pack_into(">4H", rec, mask_at, *masks)
        for choice, value in values.items():
            rec[value_base + choice] = value

    setting(24, (0x000F, 0, 0, 0), 31, {i: i for i in range(1, 10)})
    setting(42, (0x0030, 0, 0, 0), 49, {1: 0, 2: 1, 3: 3})
    setting(54, (0x0040, 0, 0, 0), 61, {1: 0, 2: 1})
    setting(64, (0x0080, 0, 0, 0), 71, {1: 0, 2: 1, 3: 1})
    setting(98, (0, 0x0001, 0, 0), 105, {1: 0, 2: 1})
    texts = [b"Line", b"S", b"D", b"P2", b"P1", b"B8", b"B4", b"B2", b"B1", b"Packets", b"Bit"]
    for t in texts:
        rec += bytes([len(t)]) + t
    return bytes(rec)


def digitizer_file():
    records = [
        (b"info", 128, info(b"Five-byte tablet", b"Button, two 14-bit coordinates", [128, 129], 400)),
        (b"Dgdt", 128, dgdt()),
        (b"swtc", 129, digitizer_swtc()),
        (b"Dgcd", 4, DIGITIZER_DRIVER + b"\0"),
    ]
    return record_file(records, b"CVDD", b"Dgdt")


def record_file(records, kind, creator):
    capacity = max(20, len(records))
    data_start = 20 + 20 * capacity
    header = struct.pack(">4s4siii", kind, creator, 100, capacity, len(records))
    directory = b""
    data = b""
    for rtype, rid, body in records:
        directory += struct.pack(">4siiii", rtype, rid, data_start + len(data), len(body), 0)
        data += body
    directory += b"\0" * (20 * capacity - len(directory))
    return header + directory + data


def main():
    models = [
        (b"Fixed pens", b"Eight carousels of eight pens",
         CIRCLES | ARCS | FILLS | SHADES | CAROUSELS | COPIES, 1),
        (b"Programmable pens", b"Pens of any width and colour",
         CIRCLES | ARCS | FILLS | SHADES | PROG_PENS | PEN_WIDTHS | PEN_COLOURS | CAROUSELS | COPIES | ATTRS_FIRST, 2),
    ]
    records = []
    for k, (model, description, flags, code) in enumerate(models):
        rid = 128 + k
        media_a, media_b = 200 + 2 * k, 201 + 2 * k
        # Plds, Pldt, Plpa, three not used, media lists A and B, swtc, Plpn, Plcr.
        ids = [rid, rid, rid, 0, 0, 0, media_a, media_b, rid if k == 0 else 0, rid, rid]
        records.append((b"info", 128 + k, info(model, description, ids)))
        records.append((b"Plds", rid, plds(flags, 8, code)))
        # The programmable-pen model plots on film (media A choice 2) by default.
        records.append((b"Pldt", rid, pldt(flags & PROG_PENS, 0, 2 if flags & PROG_PENS else 0)))
        records.append((b"Plpa", rid, plpa()))
        records.append((b"Plpn", rid, plpn()))
        records.append((b"Plcr", rid, plcr(8 if flags & CAROUSELS else 1)))
        if k == 0:
            records.append((b"swtc", rid, swtc()))
        records.append((b"str#", media_a, strs([b"0", b"Plain paper", b"", b"1", b"Film", b""])))
        records.append((b"str#", media_b, strs([b"", b"Normal quality", b"", b"0", b"Draft", b""])))
    records.append((b"Plcd", 4, DRIVER + b"\0"))
    with open(sys.argv[1], "wb") as out:
        out.write(record_file(records, b"CVPD", b"Pldt"))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as out:
            out.write(digitizer_file())


if __name__ == "__main__":
    main()
