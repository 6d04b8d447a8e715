#!/usr/bin/python3
# Writes the DXF drawings the tests read, with ezdxf (an independent writer of the format): the same
# drawing as version 12 and as version 2000, and a small one of three lines for the program's test.
#   make_fixtures.py FOLDER
# The drawing: 4 lines, 2 arcs, a circle, a polyline (LWPOLYLINE in 2000, a 2D POLYLINE in 12), 2 texts
# and a block "part_1" (two lines) inserted twice. A drawing of a line and two inserts of an external
# reference "FLOOR" (to floor_plan.dxf), the second turned by 90 degrees and mirrored.
import sys

import ezdxf


def drawing(version):
    doc = ezdxf.new(version)
    doc.layers.add("WALLS", color=1)
    msp = doc.modelspace()
    for a, b in [((0, 0), (4, 0)), ((4, 0), (4, 3)), ((4, 3), (0, 3)), ((0, 3), (0, 0))]:
        msp.add_line(a, b, dxfattribs={"layer": "WALLS"})
    msp.add_arc((2, 1.5), 1.0, 0, 90)
    msp.add_arc((2, 1.5), 0.5, 180, 270)
    msp.add_circle((6, 1), 0.75)
    points = [(8, 0), (10, 0), (10, 2), (8, 2)]
    if version == "R12":
        msp.add_polyline2d(points, close=True)
    else:
        msp.add_lwpolyline(points, close=True)
    msp.add_text("Ground floor", dxfattribs={"height": 0.25, "insert": (0, 4)})
    msp.add_text("Scale 1:100", dxfattribs={"height": 0.2, "insert": (0, 4.5), "rotation": 0})
    part = doc.blocks.new(name="part_1")
    part.add_line((0, 0), (1, 0))
    part.add_line((1, 0), (1, 1))
    msp.add_blockref("part_1", (12, 0))
    msp.add_blockref("part_1", (14, 0), dxfattribs={"rotation": 90})
    return doc


def three_lines():
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    for a, b in [((1, 1), (6, 1)), ((6, 1), (6, 4)), ((1, 4), (6, 4))]:
        msp.add_line(a, b)
    return doc


def xrefs():
    doc = ezdxf.new("R12")
    doc.add_xref_def("floor_plan.dxf", "FLOOR")
    msp = doc.modelspace()
    msp.add_line((0, 0), (4, 0))
    msp.add_blockref("FLOOR", (2, 3))
    msp.add_blockref("FLOOR", (10, 3), dxfattribs={"rotation": 90, "xscale": -1})
    return doc


def main():
    folder = sys.argv[1]
    xrefs().saveas(folder + "/xrefs.dxf")
    drawing("R12").saveas(folder + "/drawing_r12.dxf")
    drawing("R2000").saveas(folder + "/drawing_r2000.dxf")
    three_lines().saveas(folder + "/three_lines.dxf")


main()
