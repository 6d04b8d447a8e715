#!/usr/bin/python3
# Reads a DXF file with ezdxf (an independent reader of the format) and prints what the tests
# compare, one fact a line:
#   version AC1009 / audit_errors N / created JULIAN_DAY (as the file holds it) / count KIND N (entities of model space, by kind)
#   line X1 Y1 X2 Y2 / text "CHARS" / block NAME / insert NAME X Y / inserton NAME LAYER
#   layer NAME (the layer table) / on LAYER KIND (the layer of each model-space entity)
#   view NAME CX CY WIDTH HEIGHT (the view table)
#   ltype NAME N D1 D2 ... (the line type table: its dash count and dashes, gaps negative)
#   blockx NAME XMIN XMAX (the x range of the block's line and polyline points)
#   blockinsert NAME INSERTED / blocktext NAME "CHARS" (the inserts and texts inside a block)
#   blockinserton NAME INSERTED LAYER (the layer of each insert inside a block)
#   place NAME X Y ROTATION XSCALE YSCALE (each model-space insert) / xref NAME PATH (external references)
#   place NAME X Y ROTATION XSCALE YSCALE (each model-space insert) / xref NAME PATH (external references)
#   style "NAME" "FONT FILE" (the text style table) / textstyle "CHARS" "STYLE" (each model-space text's style)
#   resolved KIND N: the lines, arcs, circles and texts a reader that resolves every insert and splits
#   polylines into their segments (bulged ones arcs) and solids into their edges finds
#   resolvedline X1 Y1 X2 Y2: each LINE found so inside an insert, where the inserts place it
#   blockname2 NAME SECOND: each BLOCK's second name (group 3) as the file holds it (ezdxf's
#   drawing keeps none of its own)
# Exits 2 with "unreadable ..." when ezdxf cannot read the file.
import sys

import ezdxf
from ezdxf import recover


def raw_header_value(path, name):
    # The value as the file holds it: ezdxf sets $TDCREATE to its own time when it loads a drawing.
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"AutoCAD Binary DXF"):
        return 0.0
    lines = [l.strip() for l in data.decode("cp1252", errors="replace").splitlines()]
    for i in range(0, len(lines) - 3):
        if lines[i] == "9" and lines[i + 1] == name:
            return float(lines[i + 3])
    return 0.0


def raw_second_names(path):
    # (name, second name) of every BLOCK: its groups 2 and 3 before its next entity, read with ezdxf's
    # own tag loaders (text or binary).
    from ezdxf.lldxf.tagger import ascii_tags_loader, binary_tags_loader
    import io
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"AutoCAD Binary DXF"):
        tags = binary_tags_loader(data)
    else:
        tags = ascii_tags_loader(io.StringIO(data.decode("cp1252", errors="replace").replace("\r\n", "\n")))
    out = []
    groups = None
    for tag in tags:
        if tag.code == 0:
            if groups is not None:
                out.append((groups.get(2, ""), groups.get(3, "")))
            groups = {} if str(tag.value).strip() == "BLOCK" else None
        elif groups is not None:
            groups.setdefault(tag.code, str(tag.value).strip())
    return out


def resolved_counts(entities, counts, depth=0, placed=None):
    for e in entities:
        t = e.dxftype()
        if t == "INSERT" and depth < 16:
            resolved_counts(list(e.virtual_entities()), counts, depth + 1, placed)
        elif t in ("LINE", "ARC", "CIRCLE", "TEXT"):
            counts[t] += 1
            if t == "LINE" and depth > 0 and placed is not None:
                s, u = e.dxf.start, e.dxf.end
                placed.append("resolvedline %.6f %.6f %.6f %.6f" % (s.x, s.y, u.x, u.y))
        elif t in ("POLYLINE", "LWPOLYLINE"):
            if t == "POLYLINE":
                pts = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in e.vertices]
            else:
                pts = [(p[0], p[1], p[2]) for p in e.get_points("xyb")]
            n = len(pts)
            if n < 2:
                continue
            for i in range(n if e.is_closed else n - 1):
                a, b = pts[i], pts[(i + 1) % n]
                if abs(a[2]) < 1e-9:
                    counts["LINE"] += 1
                elif abs(a[0] - b[0]) + abs(a[1] - b[1]) > 0:
                    counts["ARC"] += 1
        elif t == "SOLID":
            c = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3]
            counts["LINE"] += 3 if (c[2].x == c[3].x and c[2].y == c[3].y) else 4


def main():
    path = sys.argv[1]
    try:
        doc = ezdxf.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("unreadable", e)
        sys.exit(2)
    auditor = doc.audit()
    print("version", doc.dxfversion)
    print("audit_errors", len(auditor.errors))
    for e in auditor.errors:
        print("audit_error", e.message)
    print("created", raw_header_value(path, "$TDCREATE"))
    print("updated", raw_header_value(path, "$TDUPDATE"))
    for layer in doc.layers:
        print("layer", layer.dxf.name)
    for view in doc.views:
        c = view.dxf.center
        print("view %s %.6f %.6f %.6f %.6f" % (view.dxf.name, c[0], c[1], view.dxf.width, view.dxf.height))
    for lt in doc.linetypes:
        dashes = [float(t.value) for t in lt.pattern_tags.tags if t.code == 49]
        print("ltype %s %d%s" % (lt.dxf.name, len(dashes), "".join(" %.6f" % d for d in dashes)))
    for style in doc.styles:
        print('style "%s" "%s"' % (style.dxf.name, style.dxf.font))
    counts = {}
    for e in doc.modelspace():
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
        print("on", e.dxf.layer, e.dxftype())
        if e.dxftype() == "LINE":
            s, t = e.dxf.start, e.dxf.end
            print("line %.6f %.6f %.6f %.6f" % (s.x, s.y, t.x, t.y))
        elif e.dxftype() == "TEXT":
            print('text "%s"' % e.dxf.text)
            print('textstyle "%s" "%s"' % (e.dxf.text, e.dxf.style))
        elif e.dxftype() == "INSERT":
            print("insert %s %.6f %.6f" % (e.dxf.name, e.dxf.insert.x, e.dxf.insert.y))
            print("inserton %s %s" % (e.dxf.name, e.dxf.layer))
            print("place %s %.6f %.6f %.6f %.6f %.6f" % (e.dxf.name, e.dxf.insert.x, e.dxf.insert.y, e.dxf.rotation,
                                                      e.dxf.xscale, e.dxf.yscale))
        elif e.dxftype() == "POLYLINE":
            print("polyline %d %d" % (len(e.vertices), 1 if e.is_closed else 0))
    for kind in sorted(counts):
        print("count", kind, counts[kind])
    rc = {"LINE": 0, "ARC": 0, "CIRCLE": 0, "TEXT": 0}
    placed = []
    resolved_counts(list(doc.modelspace()), rc, 0, placed)
    for kind in sorted(rc):
        print("resolved", kind, rc[kind])
    for line in placed:
        print(line)
    for b in doc.blocks:
        if not b.name.startswith("*") and not b.name.startswith("$"):
            print("block", b.name, len(b))
            if b.block.dxf.flags & 4:
                print("xref", b.name, b.block.dxf.get("xref_path", ""))
            xs = []
            for e in b:
                if e.dxftype() == "INSERT":
                    print("blockinsert %s %s" % (b.name, e.dxf.name))
                    print("blockinserton %s %s %s" % (b.name, e.dxf.name, e.dxf.layer))
                elif e.dxftype() == "TEXT":
                    print('blocktext %s "%s"' % (b.name, e.dxf.text))
                if e.dxftype() == "LINE":
                    xs += [e.dxf.start.x, e.dxf.end.x]
                elif e.dxftype() == "POLYLINE":
                    xs += [v.dxf.location.x for v in e.vertices]
                elif e.dxftype() == "LWPOLYLINE":
                    xs += [p[0] for p in e.get_points()]
            if xs:
                print("blockx %s %.6f %.6f" % (b.name, min(xs), max(xs)))
    for name, second in raw_second_names(path):
        print("blockname2 %s %s" % (name, second))


main()
