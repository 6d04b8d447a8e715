/*
 * Draws linear dimension chains and radial dimensions to the current draw target. For a chain,
 * DrwDim reads the linked elements into points, LayoutDimChain turns them into pieces in a local
 * frame (u along the dimension line, v to its left), and DrwDimSeg maps each piece to model
 * coordinates and draws it with its markers. Drawing, recording and removal share one path,
 * steered by the global recording and removing flags, so a removal must retrace the same points
 * and keys. Display-list groups are opened before the pieces and closed after them, and the white
 * pen set for a removal is turned back to black at the end.
 */
#include "plandraw/dim_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "dimensions/dim_markers.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/basic_elems.h"
#include "plandraw/drawn_box.h"
#include "plandraw/export_sinks.h"
#include "plandraw/line_markers.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"

namespace {

// The factor from paper millimetres to model lengths, read at each call so that sizes follow the
// current drawing scale.
double MMLen() { return CurDrawScale().factor; }

// The low four bits hold the kind; LayoutDimChain takes the text placement from the high four.
// 0x13 is kind 3 with placement 1.
int16_t KindOf(uint8_t markerByte) { return static_cast<int16_t>(markerByte & 0x0F); }

// What an end overshoot or a witness gap is made of, by marker kind.
enum class KindGroup { kPlain, kTick, kShiftedTick, kArrow };
// The three tests cover separate kinds, so their order does not matter; what is left, such as 0, 2
// and 6, is plain.
KindGroup GroupOf(int16_t kind) {
  if (IsDimArrowKind(kind)) return KindGroup::kArrow;
  if (IsDimTickKind(kind)) return KindGroup::kTick;
  if (IsDimShiftedTickKind(kind)) return KindGroup::kShiftedTick;
  return KindGroup::kPlain;
}

// Adding and removing build the same key and pixel point, so a removal asks for exactly what the
// drawing registered.
void RegisterPoint(Coord pt, uint8_t kind, int16_t sub, int32_t index) {
  const SnapKey key{kind, 0, sub};
  if (gRemoving() != 0) {
    RemoveSnapPoint(CoordToPt(pt), key, index);
  } else {
    AddSnapPoint(CoordToPt(pt), key, index);
  }
}

// Opens the display-list group of an element (removes its old one instead when removing); the offset
// of the opened group, or -1.
int32_t OpenGroup(uint8_t opcode, int32_t key) {
  // The -1 returned when not recording, when removing or when the record could not be added makes
  // CloseGroup do nothing, so callers may pair the two without a test.
  if (gRecording() == 0) return -1;
  if (gRemoving() != 0) {
    RemoveDispRecs(opcode, key);
    return -1;
  }
  DispGroupRec g{};
  g.opcode = opcode;
  g.key = key;
  g.size = sizeof g;
  DispList& list = DispListOf(opcode);
  if (AddDispRec(&list, &g, sizeof g, true) != 0) return -1;
  return list.openGroup;
}

// A pen of a record's int16 pen field as the pen byte of a line record.
uint8_t LinePen(int16_t pen) { return static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255)); }

void CloseGroup(uint8_t opcode, int32_t at) {
  if (at < 0) return;
  CloseDispGroup(&DispListOf(opcode), nullptr, 0, at);
}

}  // namespace

// Kinds outside 0..13 give 0, which DimMarkerRec reads as no marker. Kinds 1 and 7 share type 20;
// they differ in how LayoutDimChain cuts the lines around the marker.
int16_t DimMarkerType(int16_t kind) {
  static const int16_t kTypes[14] = {0, 20, 35, 24, 25, 26, 31, 20, 32, 33, 34, 22, 40, 41};
  return kind >= 0 && kind <= 13 ? kTypes[kind] : 0;
}

bool IsDimArrowKind(int16_t kind) {
  return kind == 3 || kind == 4 || kind == 5 || kind == 8 || kind == 9 || kind == 10 || kind == 13;
}
bool IsDimTickKind(int16_t kind) { return kind == 1 || kind == 11; }
bool IsDimShiftedTickKind(int16_t kind) { return kind == 7 || kind == 12; }

// A pen of 0 or less, or two types of 0, leaves head.state 0, which the callers take as no markers
// at all. Otherwise bit 1 stands for the begin marker and bit 2 for the end one, so both together
// give 3.
Arrow DimMarkerRec(int16_t pen, int16_t begType, int16_t endType, double sizeMM) {
  Arrow a{};
  if (pen <= 0) return a;
  const auto p = static_cast<uint8_t>(std::min<int16_t>(pen, 255));
  if (begType > 0) {
    a.end1.kind = p;
    a.end1.bytes1[0] = static_cast<uint8_t>(begType);
    a.end1.vals[0] = sizeMM;
  }
  if (endType > 0) {
    a.end2.kind = p;
    a.end2.bytes1[0] = static_cast<uint8_t>(endType);
    a.end2.vals[0] = sizeMM;
  }
  a.head.state = static_cast<int8_t>((begType > 0 ? 1 : 0) | (endType > 0 ? 2 : 0));
  return a;
}

// The marker size is in paper millimetres, the results are model lengths. With a factor of 50 and
// a size of 2, s is 100, t is 20 and margin is 75, the reach of a short witness line on either
// side. A size that is not finite makes them all collapse to 0.
DimSizes CalcDimSizes(double markerSizeMM, int16_t kind) {
  DimSizes sz{};
  sz.s = markerSizeMM * MMLen();
  if (!std::isfinite(sz.s)) sz.s = 0.0;
  sz.t = 0.2 * sz.s;
  sz.e = DimMarkerOvershoot(kind) * sz.s + sz.t;
  sz.margin = 0.75 * sz.s;
  return sz;
}

// For dir (0, 1), u = 3 and v = 1 the offset from origin is (-1, 3). dir has to be of unit length,
// because the layout passes true distances as u and v.
Coord DimLocalToModel(Coord origin, Coord dir, double u, double v) {
  return Coord{origin.x + u * dir.x - v * dir.y, origin.y + u * dir.y + v * dir.x};
}

void ReadDimChain(int32_t first, std::vector<DimChainPoint>* out) {
  out->clear();
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  const int32_t notes = GetElemCount(kNoteType, nullptr, false);
  int32_t e = first;
  // At most as many steps as there are elements, so links that form a loop cannot keep the walk
  // going; an index out of range or an element with state 0 or less ends it too.
  for (int32_t steps = 0; steps < count && e >= 1 && e <= count; ++steps) {
    DimElem de;
    std::memcpy(&de, GetElemRec(kDimElemType, e), sizeof de);
    if (de.head.state <= 0) break;
    DimChainPoint p{};
    p.index = e;
    p.pt = de.pt;
    p.measured = de.measuredPt;
    p.witness = de.witnessStyle;
    p.note1 = de.note1;
    p.note2 = de.note2 >= 1 && de.note2 <= notes ? de.note2 : 0;
    // A first note out of range leaves noteWidth at 0, and so does a width that is not finite.
    if (de.note1 >= 1 && de.note1 <= notes) {
      const auto* n = reinterpret_cast<const Note*>(GetElemRec(kNoteType, de.note1));
      p.noteWidth = std::isfinite(n->width) ? n->width : 0.0;
    }
    out->push_back(p);
    e = de.nextLink;
  }
}

// The gap is written only on success. For len 100, w 30, e 10 and t 2, mode 0 centres it at
// 33..67, with t to spare on both sides; the other modes set it against the end, at 60..90.
bool DimTextFits(double len, double w, const DimSizes& sz, int16_t chainMode, double* gapStart, double* gapEnd) {
  // Written as a negated comparison so that a NaN length or width counts as not fitting.
  if (!(len - 2.0 * sz.e > w)) return false;
  if (chainMode == 0) {
    *gapStart = (len - w) / 2.0 - sz.t;
    *gapEnd = (len + w) / 2.0 + sz.t;
  } else {
    *gapEnd = len - sz.e;
    *gapStart = len - sz.e - w;
  }
  return true;
}

// Mode 0 draws full segments marked at their points, mode 1 a line with its own begin marker and
// then a marker at each segment's end, mode 2 just a short stub before each point after the first.
// Each piece keeps its segment's first point as origin, so u runs from 0 to L within the segment.
// Fewer than two points give no pieces.
void LayoutDimChain(const Dim& dim, const std::vector<DimChainPoint>& pts, std::vector<DimPiece>* out) {
  out->clear();
  const int32_t n = static_cast<int32_t>(pts.size());
  if (n < 2) return;
  const int16_t kind = KindOf(dim.markerByte);
  const int16_t placement = static_cast<int16_t>(dim.markerByte >> 4);
  const int16_t mode = dim.chainMode;
  const int16_t begKind = mode == 0 ? kind : static_cast<int16_t>(dim.firstMarkerKind & 0x0F);
  const int16_t kindType = DimMarkerType(kind);
  const int16_t begKindType = DimMarkerType(begKind);
  const DimSizes sz = CalcDimSizes(dim.markerSize, kind);
  const double s = sz.s, t = sz.t, e = sz.e;
  const Coord dir = dim.dir;
  const double k = MMLen();

  auto line = [&](Coord origin, double a, double b, int16_t beg, int16_t end) {
    out->push_back(DimPiece{origin, false, 0.0, a, b, beg, end});
  };
  // A witness line at u of a point; tick kinds leave out -t..t.
  auto witness = [&](Coord origin, double u, const DimChainPoint& p, int16_t gapKind) {
    if (p.witness == 0) return;
    double low = -0.75 * s, high = 0.75 * s;
    // Style 1 keeps the short line of 0.75 s either way; the other non-zero styles stretch it to
    // the measured point. d is that point's distance along the left normal of dir: with s = 100
    // and d = 500 the line covers -75..500.
    if (p.witness != 1) {
      const double d = (p.measured.x - p.pt.x) * -dir.y + (p.measured.y - p.pt.y) * dir.x;
      if (std::isfinite(d)) {
        low = std::min(low, d);
        high = std::max(high, d);
      }
    }
    // Both halves have length, since the line reaches at least 0.75 s each way and t is only 0.2
    // s.
    if (IsDimTickKind(gapKind)) {
      out->push_back(DimPiece{origin, true, u, low, -t, 0, 0});
      out->push_back(DimPiece{origin, true, u, t, high, 0, 0});
    } else {
      out->push_back(DimPiece{origin, true, u, low, high, 0, 0});
    }
  };

  for (int32_t i = 1; i < n; ++i) {
    const DimChainPoint& P = pts[static_cast<size_t>(i - 1)];
    const DimChainPoint& Q = pts[static_cast<size_t>(i)];
    const Coord o = P.pt;
    const double L = std::hypot(Q.pt.x - P.pt.x, Q.pt.y - P.pt.y);
    const bool first = i == 1, last = i == n - 1;
    const bool outside = mode == 0 && 2.0 * e > L;  // arrows too long for the segment go outside

    // Begin overshoot.
    if (first && mode != 2) {
      // Arrow kinds get an overshoot only when the arrows sit outside, and the arrow is then at
      // its inner end, on the first point. In mode 1 outside is false, so an arrow there has no
      // overshoot.
      switch (GroupOf(begKind)) {
        case KindGroup::kPlain: line(o, -e, 0.0, 0, 0); break;
        case KindGroup::kTick: line(o, -e, -t, 0, 0); break;
        case KindGroup::kShiftedTick: line(o, -e, t, 0, 0); break;
        case KindGroup::kArrow:
          if (outside) line(o, -e, 0.0, 0, kindType);
          break;
      }
    }

    // The segment's extent.
    double u1 = 0.0, u2 = L;
    // An inner segment of a tick kind stops t short of its end point and one of a shifted tick
    // kind runs t past it. The last segment stops at L, where the end overshoot takes over.
    if (mode == 0) {
      if (IsDimTickKind(kind) && !last) u2 = L - t;
      if (IsDimShiftedTickKind(kind) && !last) u2 = L + t;
    }
    // Its markers.
    int16_t beg = 0, end = 0;
    // An inner point is shared by two segments, so in mode 0 each segment marks only its begin and
    // the last one its end as well. Arrows need both ends, as two heads meet at a point. Outside
    // arrows are dropped here, and the overshoots at the chain's two ends carry them.
    if (mode == 0) {
      beg = kindType;
      if (last || IsDimArrowKind(kind)) end = kindType;
      if (IsDimArrowKind(kind) && outside) beg = end = 0;
    } else {
      end = kindType;
      if (mode == 1 && first) beg = begKindType;
    }
    // The stub of mode 2 is e long, plus the note's width unless placement is 1. In mode 1 a
    // segment shorter than e is extended backwards: with L = 10 and e = 12, u1 becomes -2.
    if (mode == 2) {
      u1 = L - e;
      if (placement != 1) u1 -= Q.noteWidth * k;
      beg = 0;
    } else if (mode == 1 && u2 - u1 < e) {
      u1 = u2 - e;
    }
    double gapStart = 0.0, gapEnd = 0.0;
    // The line is broken for the text only for placement 1 with a single note, outside mode 2 and
    // for kinds other than 13. Of the two parts the first then carries the begin marker and the
    // second the end marker.
    if (placement == 1 && mode != 2 && Q.note2 == 0 && kind != 13 &&
        DimTextFits(L, Q.noteWidth * k, sz, mode, &gapStart, &gapEnd)) {
      line(o, u1, gapStart, beg, 0);
      line(o, gapEnd, u2, 0, end);
    } else {
      line(o, u1, u2, beg, end);
    }

    // End overshoot.
    if (last) {
      // Mirrors the begin overshoot, but goes by the main kind in each mode, since only the begin
      // can have a kind of its own.
      switch (GroupOf(kind)) {
        case KindGroup::kPlain: line(o, L, L + e, 0, 0); break;
        case KindGroup::kTick: line(o, L + t, L + e, 0, 0); break;
        case KindGroup::kShiftedTick: line(o, L - t, L + e, 0, 0); break;
        case KindGroup::kArrow:
          if (outside) line(o, L, L + e, kindType, 0);
          break;
      }
    }

    // Witness lines: P on the first segment, Q on every one.
    if (first && mode != 2) witness(o, 0.0, P, mode == 0 ? kind : begKind);
    witness(o, L, Q, kind);
  }
}

// A witness piece holds u fixed and runs from a to b across the line; the others run from a to b
// along it at v = 0.
void DrwDimSeg(const Dim& dim, const DimPiece& piece) {
  const uint8_t target = gDrawTarget();
  if (target == kTargetNone) return;
  const Coord beg = piece.witness ? DimLocalToModel(piece.origin, dim.dir, piece.u, piece.a)
                                  : DimLocalToModel(piece.origin, dim.dir, piece.a, 0.0);
  const Coord end = piece.witness ? DimLocalToModel(piece.origin, dim.dir, piece.u, piece.b)
                                  : DimLocalToModel(piece.origin, dim.dir, piece.b, 0.0);
  const Line line = MakeLineRec(LinePen(dim.pen), dim.head.layer, beg, end, 1);
  // The markers of the piece as a marker record: the dimension's pen, the types asked, the kind's
  // length.
  const Arrow markers = DimMarkerRec(dim.head.state, piece.begType, piece.endType,
                                     DimMarkerLenFactor(KindOf(dim.markerByte)) * dim.markerSize);
  // This target gets the line at full length together with the marker record, so the shortening
  // below must not come first.
  if (target == kTargetPagemonde) {
    GetPagemondeSinks().putPQMarkerLine(&line, &markers);
    return;
  }
  MarkerGeom gb{}, ge{};
  // When LineMarkers succeeds the line ends at the marker bases instead of the true end points;
  // the markers themselves are still placed with beg and end.
  const bool withMarkers = markers.head.state != 0 && LineMarkers(markers, &gb, beg, end, &ge);
  Line drawn = line;
  if (withMarkers) {
    drawn.beg = gb.base;
    drawn.end = ge.base;
  }
  DrwLineRec(&drawn, -1, false, GetPenPixWidth(line.head.state));
  if (!withMarkers) return;
  if (HasEndMarker(markers, 1)) DrwMarker(ArrowEndDesc(markers, 1), gb, dim.head.layer, beg, -1, 37, 41);
  if (HasEndMarker(markers, 2)) DrwMarker(ArrowEndDesc(markers, 2), ge, dim.head.layer, end, -1, 38, 42);
}

void DrwDimChainNotes(int32_t first) {
  if (gDrawTarget() == kTargetNone) return;
  std::vector<DimChainPoint> pts;
  ReadDimChain(first, &pts);
  // Starts at 1 because a note belongs to the segment that ends at its point; the first point has
  // no segment before it.
  for (size_t i = 1; i < pts.size(); ++i) {
    DrwDimNote(pts[i].note1);
    if (pts[i].note2 > 0) DrwDimNote(pts[i].note2);
  }
}

void DrwDim(int32_t index) {
  Dim dim;
  if (!BeginElemDraw(kDimType, index, &dim, sizeof dim, nullptr)) return;
  std::vector<DimChainPoint> pts;
  ReadDimChain(dim.firstDimElem, &pts);
  // A miniature shows the chain as one plain line from first to last point, with its notes, and
  // records neither group nor snap points here.
  if (gMiniature() != 0) {
    if (pts.size() >= 2) {
      const Line line = MakeLineRec(LinePen(dim.pen), dim.head.layer, pts.front().pt, pts.back().pt, 1);
      DrwLineRec(&line, 0, false, 1);
    }
    DrwDimChainNotes(dim.firstDimElem);
    return;
  }
  const int16_t kind = KindOf(dim.markerByte);
  const DimSizes sz = CalcDimSizes(dim.markerSize, kind);
  if (IsScreenTarget() && gPlotPass() == 0) {
    // Done before the view test, so a dimension outside the view still counts in the drawn box.
    if (gRecording() != 0 && gRemoving() == 0) AddToDrawnBox(&dim.box);
    // The notes are drawn even when the chain is out of view, since they can lie apart from it.
    if (!IsDimInView(dim.firstDimElem, sz.margin)) {
      DrwDimChainNotes(dim.firstDimElem);
      return;
    }
  }
  const uint8_t target = gDrawTarget();
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();
  if (gRemoving() != 0) PenPatWhite();
  const int32_t group = OpenGroup(kDispDimGroup, index);

  std::vector<DimPiece> pieces;
  LayoutDimChain(dim, pts, &pieces);
  for (const DimPiece& p : pieces) DrwDimSeg(dim, p);

  if (gRecording() != 0) {
    for (size_t i = 1; i < pts.size(); ++i) {
      const DimChainPoint& P = pts[i - 1];
      const DimChainPoint& Q = pts[i];
      // The first point is registered once and each later one as Q, so no point is entered twice.
      // These keys carry the index of the chain element, while the segment below carries the index
      // of the whole dimension.
      if (i == 1) RegisterPoint(P.pt, kSnapKindDimPoint, 1, P.index);
      RegisterPoint(Q.pt, kSnapKindDimPoint, 1, Q.index);
      const tb::Point a = CoordToPt(P.pt), b = CoordToPt(Q.pt);
      tb::Point mid{};
      SetPixPt(&mid, (int32_t{a.h} + b.h) / 2, (int32_t{a.v} + b.v) / 2);
      const SnapKey key{kSnapKindDimMid, 0, 1};
      if (gRemoving() != 0) {
        RemoveSnapPoint(mid, key, Q.index);
      } else {
        AddSnapPoint(mid, key, Q.index);
      }
    }
    if (pts.size() >= 2) {
      // One segment spans the whole chain from first to last point, however many points lie
      // between.
      const SnapRef ref{kSnapKindDimChain, 0, 0, index};
      if (gRemoving() != 0) {
        ForgetSnapElem(ref);
      } else {
        AddSnapSegment(CoordToPt(pts.front().pt), CoordToPt(pts.back().pt), pts.front().pt, pts.back().pt, ref);
      }
    }
  }
  // The group is closed before the notes, which keeps their drawing out of it; the white pen of a
  // removal stays on until they are done.
  CloseGroup(kDispDimGroup, group);
  DrwDimChainNotes(dim.firstDimElem);
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  if (gRemoving() != 0) PenPatBlack();
}

// Draws the line from pt1 to pt2 with the marker at pt1, then the line on to pt3, and a small
// cross at pt4 when there is one. A miniature gets nothing, not even the note.
void DrwRadDim(int32_t index) {
  RadDim rd;
  if (!BeginElemDraw(kRadDimType, index, &rd, sizeof rd, nullptr)) return;
  if (gMiniature() != 0) return;
  if (IsScreenTarget() && gPlotPass() == 0) {
    const Box view = GetVisibleModelBox();
    if (IsBoxOutside(&rd.box, &view)) {
      DrwDimNote(rd.note);
      return;
    }
  }
  const uint8_t target = gDrawTarget();
  if (gRemoving() != 0) PenPatWhite();
  const int32_t group = OpenGroup(kDispRadDimGroup, index);
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQBegAutoGroup();

  const int16_t kind = static_cast<int16_t>(rd.markerKind & 0x0F);
  const double markerLen = DimMarkerLenFactor(kind) * rd.markerSize;  // paper millimetres
  // One line record serves all the strokes: only its ends change, so the pen and layer stay the
  // same.
  Line line = MakeLineRec(LinePen(rd.pen), rd.head.layer, rd.pt1, rd.pt2, 1);
  const Arrow marker = DimMarkerRec(rd.head.state, DimMarkerType(kind), 0, markerLen);
  DrwLineWithMarkers(&line, marker.head.state != 0 ? &marker : nullptr, -index);
  line.beg = rd.pt2;
  line.end = rd.pt3;
  DrwLineWithMarkers(&line, nullptr, -index);
  if (rd.hasPt4 != 0) {
    // The marker length is in paper millimetres but the cross is built in model coordinates, hence
    // the factor: a length of 3 at a factor of 50 gives arms of 75.
    const double half = 0.5 * markerLen * MMLen();
    const Coord c = rd.pt4;
    const int16_t w = GetPenPixWidth(line.head.state);
    line.beg = Coord{c.x - half, c.y};
    line.end = Coord{c.x + half, c.y};
    DrwLineRec(&line, -index, false, w);
    line.beg = Coord{c.x, c.y - half};
    line.end = Coord{c.x, c.y + half};
    DrwLineRec(&line, -index, false, w);
  }
  tb::PenNormal();
  if (gRecording() != 0) {
    // The sub-index tells the points apart: 0 for pt4, 1 for pt1 and 2 for pt2. pt3 is not
    // registered.
    if (rd.hasPt4 != 0) RegisterPoint(rd.pt4, kSnapKindRadDim, 0, index);
    RegisterPoint(rd.pt1, kSnapKindRadDim, 1, index);
    RegisterPoint(rd.pt2, kSnapKindRadDim, 2, index);
  }
  if (target == kTargetPagemonde) GetPagemondeSinks().putPQEndAutoGroup();
  CloseGroup(kDispRadDimGroup, group);
  DrwDimNote(rd.note);
  if (gRemoving() != 0) PenPatBlack();
}

// The drawer table passes a second argument, which both drawers ignore.
void InstallDimDrawers() {
  SetElemDrawer(kDimType, [](int32_t index, int16_t) { DrwDim(index); });
  SetElemDrawer(kRadDimType, [](int32_t index, int16_t) { DrwRadDim(index); });
}
