#!/usr/bin/env python3
"""Reads a model file on its own, without the program's code, and prints what it holds.

A model file is a series of sections, each a head of int16 id, int32 length (the payload and its
4-byte tag) and the tag, then the payload. The binary model's payload (tag BREP) starts with 15
int32 counts; its records follow in a fixed order and size, then the fill data and one pixel block
per texture. Every count is checked against the bytes; the output is one line per section:

  ENV5 <payload length> <path>
  PENC <pen count>
  CAME <view count>
  BREP <bodies> <polygons> <polygon edges> <edges> <vertices> <vectors> <extents> <lights> <textures>
       <fills> <materials> <fill bytes>
  BOX <xmin> <ymin> <zmin> <xmax> <ymax> <zmax>      (of every vertex)
  BODY <index> <vertices> <edges> <polygons>

An error prints "ERROR <what>" and ends with status 1.
"""
import struct
import sys

RECORD_BYTES = [76, 28, 4, 20, 24, 24, 36, 64, 60, 44, 100]


def fail(what):
    print("ERROR " + what)
    sys.exit(1)


def read_brep(p):
    if len(p) < 60:
        fail("BREP shorter than its counts")
    c = struct.unpack_from("<15i", p, 0)
    version, counts, fides = c[0], c[2:13], c[13]
    if version != 4012:
        fail("BREP version %d" % version)
    if any(n < 0 for n in counts) or fides < 0:
        fail("negative count")
    if counts[6] not in (0, counts[0]):
        fail("extent count")
    print("BREP " + " ".join(str(n) for n in counts) + " %d" % fides)
    at = 60
    starts = []
    for n, size in zip(counts, RECORD_BYTES):
        starts.append(at)
        at += n * size
    at += fides
    if at > len(p):
        fail("records past the payload")
    textures, tex_at = counts[8], starts[8]
    for t in range(textures):
        w, h = struct.unpack_from("<hh", p, tex_at + 60 * t + 52)
        if at + 4 > len(p):
            fail("pixel block past the payload")
        (n,) = struct.unpack_from("<i", p, at)
        if n not in (0, w * h * 4):
            fail("pixel block size")
        at += 4 + n
    if at != len(p):
        fail("payload holds %d bytes more than its records" % (len(p) - at))
    nverts = counts[4]
    if nverts > 0:
        pts = [struct.unpack_from("<3d", p, starts[4] + 24 * i) for i in range(nverts)]
        lo = [min(q[k] for q in pts) for k in range(3)]
        hi = [max(q[k] for q in pts) for k in range(3)]
        print("BOX " + " ".join("%.4f" % v for v in lo + hi))
    for b in range(counts[0]):
        r = struct.unpack_from("<10i", p, starts[0] + 76 * b + 36)
        sizes = []
        for first, last, total in ((r[6], r[7], counts[4]), (r[4], r[5], counts[3]), (r[0], r[1], counts[1])):
            if last >= first >= 1:
                if last > total:
                    fail("body %d range past its array" % (b + 1))
                sizes.append(last - first + 1)
            else:
                sizes.append(0)
        print("BODY %d %d %d %d" % (b + 1, sizes[0], sizes[1], sizes[2]))


def main():
    data = open(sys.argv[1], "rb").read()
    at = 0
    while at < len(data):
        if at + 10 > len(data):
            fail("section head past the end")
        sid, length = struct.unpack_from("<hi", data, at)
        tag = data[at + 6:at + 10].decode("latin-1")
        if length < 4 or at + 6 + length > len(data):
            fail("section %s length %d" % (tag, length))
        payload = data[at + 10:at + 6 + length]
        if tag == "ENV5":
            if sid != 303:
                fail("ENV5 id")
            path = payload[456:].split(b"\0")[0].decode("latin-1") if len(payload) == 712 else ""
            print("ENV5 %d %s" % (len(payload), path))
        elif tag == "PENC":
            if sid != 302 or len(payload) != 596:
                fail("PENC")
            print("PENC %d" % struct.unpack_from("<h", payload, 0)[0])
        elif tag == "CAME":
            (n,) = struct.unpack_from("<h", payload, 0)
            if sid != 305 or n < 0 or len(payload) != 2 + 240 * n:
                fail("CAME")
            print("CAME %d" % n)
        elif tag == "BREP":
            if sid != 310:
                fail("BREP id")
            read_brep(payload)
        else:
            print("SECTION %d %s %d" % (sid, tag, len(payload)))
        at += 6 + length


main()
