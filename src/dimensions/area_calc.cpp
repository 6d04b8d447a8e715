/*
 * Writes out a room's area as a calculation that can be checked by hand: a drawing cut into
 * lettered pieces, one formula for each, and a total. Arcs are first replaced by straight edges,
 * the resulting polygon is split into pieces, and the arcs then get formulas of their own for what
 * the straight edges left out. The sheet, the drawing's origin, the rounding and the loss flag are
 * shared variables set up for one room at a time, so rooms must be written one after another.
 * Piece edges, letters and formulas go onto the sheet hidden and are shown once the sums agree
 * with the polygon's own area. A quiet run leaves the sheet alone and only adds up.
 */
#include "dimensions/area_calc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "dimensions/poly_area.h"
#include "dimensions/poly_decomp.h"
#include "dimensions/room_poly_read.h"
#include "dimensions/room_quant.h"
#include "dimensions/room_sort.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/resources.h"
#include "database/shell_services.h"
#include "tools/point_in_poly.h"

namespace {

constexpr int16_t kCalcTexts = 537;   // 1 total, 2 failure, 3..6 header labels, 7 decimals
constexpr int16_t kUnitTexts = 513;   // 2 the area unit
constexpr int32_t kItemGrowth = 10;
constexpr int32_t kCharGrowth = 1024;
constexpr double kRadToDeg = 57.29577951308232;
// Turns r * r * degrees into a sector's area: r 2 and 90 degrees give 3.14.
constexpr double kPiOver360 = 0.008726646259971648;
// Points closer together than this count as one.
constexpr double kSame = 0.0001;

AreaCalcSheet* gSheet = nullptr;
// Set when an item of the current room could not be added to the sheet (a list or the character
// buffer could not grow): the room's drawing or formulas are incomplete, so it is reported as failed.
bool gItemLost = false;
// The first sheet line of the room being written: a duplicate line can only be one of the room's own
// (rooms lie apart on the sheet), so the search for one does not grow with the rooms before it.
int32_t gRoomFirstLine = 0;
// Ten to the power of gDecimals; CalcAreaSteps sets both together, so that rounding and printing
// agree.
double gRoundFactor = 100.0;
int16_t gDecimals = 2;

// The band list lives for the program's life.
std::vector<double> gBreakDist;
// Runs parallel to gBreakDist: one flag for each distance.
std::vector<uint8_t> gBreakFlag;

// Halves go up: at factor 100, 12.346 becomes 1235.1, cut to 1235, so 12.35.
double Round(double x) { return std::floor(x * gRoundFactor + 0.5) / gRoundFactor; }

std::string Num(double x) {
  char text[96];
  RealToStr(gDecimals, text, x);
  return text;
}

std::string CalcText(int16_t list, int16_t item) {
  char text[256] = {0};
  tb::getindstring(text, list, item);
  return text;
}

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---- Sheet items ----

template <typename T>
bool AddItem(tb::Handle* h, int32_t* count, const T& item) {
  // A list starts with space for ten items and is later grown to ten beyond its present count:
  // with 10 items stored, adding one enlarges it to 20. A failure sets gItemLost and leaves the
  // count alone.
  const int32_t need = (*count + 1) * static_cast<int32_t>(sizeof(T));
  if (*h == nullptr) *h = NewHdl(kItemGrowth * static_cast<int32_t>(sizeof(T)));
  if (*h == nullptr) {
    gItemLost = true;
    return false;
  }
  if (GetHdlSize(*h) < need) {
    const int32_t want = (*count + kItemGrowth) * static_cast<int32_t>(sizeof(T));
    if (SetHdlSize(*h, want) != want) {
      gItemLost = true;
      return false;
    }
  }
  // The handle is dereferenced only now, because resizing may have moved the block.
  std::memcpy(**h + static_cast<size_t>(*count) * sizeof(T), &item, sizeof(T));
  ++*count;
  return true;
}

// The pointer holds only until the list grows again.
template <typename T>
T* Items(tb::Handle h) {
  return h != nullptr ? reinterpret_cast<T*>(*h) : nullptr;
}

// Model point to sheet point of the current room.
struct SheetFrame {
  double left = 0.0, top = 0.0;
};
SheetFrame gFrame;

// Sheet y runs downward as negative numbers. With left 10, top 30, scale 2 and blockCursor 5, the
// point (14, 20) lands at (2, -10).
Coord ToSheet(Coord p) {
  return {(p.x - gFrame.left) / gSheet->drawScale, (p.y - gFrame.top) / gSheet->drawScale - gSheet->blockCursor};
}

// Puts the characters, with their terminator, into one shared buffer and keeps their offset in the
// item. Space is made first and charsUsed moves on last, so if a step fails the buffer's used part
// is unchanged and no item points into unwritten text.
void AddText(Coord pos, int16_t anchor, const std::string& text, uint8_t shown) {
  if (gSheet == nullptr) return;
  const int32_t len = static_cast<int32_t>(text.size()) + 1;
  if (gSheet->chars == nullptr) gSheet->chars = NewHdl(0);
  if (gSheet->chars == nullptr) {
    gItemLost = true;
    return;
  }
  if (GetHdlSize(gSheet->chars) < gSheet->charsUsed + len) {
    const int32_t want = gSheet->charsUsed + len + kCharGrowth;
    if (SetHdlSize(gSheet->chars, want) != want) {
      gItemLost = true;
      return;
    }
  }
  SheetText item{};
  item.pen = 1;
  item.anchor = anchor;
  item.textOffs = gSheet->charsUsed;
  item.pos = pos;
  item.size = gSheet->textHeight * 10.0;
  item.shown = shown;
  if (!AddItem(&gSheet->textItems, &gSheet->nTexts, item)) return;
  std::memcpy(*gSheet->chars + gSheet->charsUsed, text.c_str(), static_cast<size_t>(len));
  gSheet->charsUsed += len;
}

void AddLine(Coord a, Coord b, uint8_t style, uint8_t shown) {
  SheetLine line{};
  line.pen = style;
  line.lineType = style;
  line.beg = a;
  line.end = b;
  line.shown = shown;
  // Neighbouring pieces share edges, so without this test a shared edge would be stored twice.
  if (shown == 0) {
    // A hidden line already on the sheet, either way round, is not added again.
    const SheetLine* items = Items<SheetLine>(gSheet->lineItems);
    for (int32_t i = std::max(gRoomFirstLine, 0); i < gSheet->nLines; ++i) {
      const SheetLine& l = items[i];
      if ((Dist(l.beg, a) < kSame && Dist(l.end, b) < kSame) || (Dist(l.beg, b) < kSame && Dist(l.end, a) < kSame)) {
        return;
      }
    }
  }
  AddItem(&gSheet->lineItems, &gSheet->nLines, line);
}

// textCursor counts downward as a positive number, hence the minus sign; each line moves it on by
// text height and gap.
void AddFormulaLine(const std::string& text, uint8_t shown) {
  AddText({gSheet->formulaX, -gSheet->textCursor}, 0, text, shown);
  gSheet->textCursor += gSheet->textHeight + gSheet->lineGap;
}

// Stores the distance from the previous break, not the position: with bandEnd 40, a break at 100
// is kept as 60. A position before the last break or above the bottom of the current drawing is
// ignored, so no break cuts through a drawing.
void AddSheetBreak(double pos, uint8_t flag) {
  if (pos < gSheet->bandEnd || pos < gSheet->drawBottom) return;
  try {
    gBreakDist.push_back(pos - gSheet->bandEnd);
    gBreakFlag.push_back(flag);
  } catch (const std::bad_alloc&) {
    return;
  }
  gSheet->bandEnd = pos;
}

// ---- The room's polygon ----

struct CalcPoly {
  std::vector<Coord> coords;  // 0-based
  std::vector<int32_t> ends;  // ends[0] = 0, then the running point count
  std::vector<PolyArc> arcs;  // begin indices 1-based, as stored
  int32_t nContours() const { return static_cast<int32_t>(ends.size()) - 1; }
  // Gives 0 for a straight edge.
  double ArcAt(int32_t j) const {  // at 0-based point j
    for (const PolyArc& a : arcs) {
      if (a.begInd == j + 1) return a.arcAng;
    }
    return 0.0;
  }
};

bool CopyRoomPoly(const Room* room, CalcPoly* out) {
  RoomPolyData poly;
  if (!ReadRoomPoly(room->poly.poly, &poly)) return false;
  // The points read start at index 1, so the first slot is dropped. ends[k] is then the 0-based
  // index of contour k's first point, and ends[k + 1] is one past its last.
  out->coords.assign(poly.coords.begin() + 1, poly.coords.end());
  out->ends = poly.ends;
  out->arcs = poly.arcs;
  return true;
}

void CalcPolyExtent(const CalcPoly& p, Box* box) {
  // Needs at least one point to start the box from.
  SetBox(box, p.coords[0].x, p.coords[0].y, p.coords[0].x, p.coords[0].y);
  for (const Coord& c : p.coords) AddCoordToBox(box, &c);
  for (const PolyArc& a : p.arcs) {
    const size_t j = static_cast<size_t>(a.begInd) - 1;
    if (j + 1 >= p.coords.size()) continue;
    Coord centre;
    if (!CalcArcCenter(&p.coords[j], &p.coords[j + 1], a.arcAng, &centre)) continue;
    double yMin, yMax, xMin, xMax;
    int16_t d1, d2;
    // The end points alone miss the bulge of an arc, so the arc's own extent widens the box.
    CalcArcExtent(centre, p.coords[j], p.coords[j + 1], a.arcAng, Dist(centre, p.coords[j]), &yMin, &yMax, &xMin,
                  &xMax, &d1, &d2);
    box->xMin = std::min(box->xMin, xMin);
    box->xMax = std::max(box->xMax, xMax);
    box->yMin = std::min(box->yMin, yMin);
    box->yMax = std::max(box->yMax, yMax);
  }
}

// The line through every hole: horizontal through the middle of the y band all holes share, else
// vertical through the middle of their common x band.
void ChooseHoleCutLine(const CalcPoly& p, const Box& box, double* a, double* b, double* c) {
  double y0 = box.yMin, y1 = box.yMax, x0 = box.xMin, x1 = box.xMax;
  bool yShared = true;
  // Contour 0 is the outline; the holes start at 1.
  for (int32_t k = 1; k < p.nContours(); ++k) {
    double hy0 = 1e300, hy1 = -1e300, hx0 = 1e300, hx1 = -1e300;
    for (int32_t i = p.ends[static_cast<size_t>(k)]; i < p.ends[static_cast<size_t>(k) + 1]; ++i) {
      const Coord& q = p.coords[static_cast<size_t>(i)];
      hy0 = std::min(hy0, q.y);
      hy1 = std::max(hy1, q.y);
      hx0 = std::min(hx0, q.x);
      hx1 = std::max(hx1, q.x);
    }
    // Narrows the band to what the holes so far have in common: y ranges 2 to 6 and 4 to 9 leave 4
    // to 6, and the line becomes y = 5. Once the bands part, the x band is used.
    y0 = std::max(y0, hy0);
    y1 = std::min(y1, hy1);
    x0 = std::max(x0, hx0);
    x1 = std::min(x1, hx1);
    if (y0 > y1) yShared = false;
  }
  if (yShared) {
    *a = 0.0;
    *b = 1.0;
    *c = y1 - (y1 - y0) / 2.0;
  } else {
    *a = 1.0;
    *b = 0.0;
    *c = x0 + (x1 - x0) / 2.0;
  }
}

// The tangent of the circle about centre at p, as a segment from p.
LineSeg Tangent(Coord centre, Coord p) {
  // The radius turned by a quarter turn: for centre (0, 0) and p (1, 0) the segment ends at (1,
  // 1).
  LineSeg s;
  s.beg = p;
  s.end = {p.x - (p.y - centre.y), p.y + (p.x - centre.x)};
  return s;
}

Coord TurnAbout(Coord centre, Coord p, double ang) {
  Coord out;
  RotCoordAround(&centre, &p, &out, std::sin(ang), std::cos(ang));
  return out;
}

// A standard contour has the room on its left, so a positive (counter-clockwise) arc bulges to the
// right, away from the room, and adds area to it. In a reversed contour the signs trade places.
bool IsOutwardArc(bool standard, double a) { return (standard && a > 0.0) || (!standard && a < 0.0); }

// One 60-degree step of an inward arc: its two arc points and where their tangents meet.
struct ArcStep {
  Coord from, to, tangentsMeet;
  double angle;
  bool meet;
};

std::vector<ArcStep> InwardSteps(Coord centre, Coord pj, Coord pj1, double a, bool standard) {
  std::vector<ArcStep> steps;
  Coord cur = pj;
  double rest = std::fabs(a);
  const double turn = standard ? -kPi / 3.0 : kPi / 3.0;
  while (rest > 0.0001) {
    ArcStep s{};
    s.from = cur;
    s.angle = std::min(rest, kPi / 3.0);
    // The last step ends at the stored end point instead of a turned one, so rounding leaves no
    // gap. An arc of 150 degrees gives steps of 60, 60 and 30.
    s.to = rest > kPi / 3.0 ? TurnAbout(centre, cur, turn) : pj1;
    const LineSeg t1 = Tangent(centre, s.from), t2 = Tangent(centre, s.to);
    // Stays false when the tangents have no meeting point; both users of the steps then pass over
    // the step.
    s.meet = LineLineInters(&t1, &t2, &s.tangentsMeet);
    steps.push_back(s);
    rest -= kPi / 3.0;
    cur = s.to;
  }
  return steps;
}

// The polygon with every arc replaced: an outward arc by its chord (through the centre when it is
// more than a half turn), an inward one by the polyline of its tangents.
CalcPoly FlattenPolyArcs(const CalcPoly& p) {
  CalcPoly out;
  out.ends.push_back(0);
  for (int32_t k = 0; k < p.nContours(); ++k) {
    // The sign of an arc means outward or inward only together with the contour's orientation, so
    // that is found first.
    const bool standard = IsStdContourOrient(k, p.ends.data(), p.coords.data(), static_cast<int32_t>(p.arcs.size()),
                                             p.arcs.data(), true);
    for (int32_t j = p.ends[static_cast<size_t>(k)]; j < p.ends[static_cast<size_t>(k) + 1]; ++j) {
      const Coord pj = p.coords[static_cast<size_t>(j)];
      out.coords.push_back(pj);
      const double a = p.ArcAt(j);
      // The last point of the list has no edge after it.
      if (a == 0.0 || static_cast<size_t>(j) + 1 >= p.coords.size()) continue;
      const Coord pj1 = p.coords[static_cast<size_t>(j) + 1];
      Coord centre;
      if (!CalcArcCenter(&pj, &pj1, a, &centre)) continue;
      if (IsOutwardArc(standard, a)) {
        // Above a half turn the chord lies on the far side of the centre. Going through the centre
        // lets the arc's formula be a full sector, as PutArcFormulas writes it.
        if (std::fabs(a) > kPi) out.coords.push_back(centre);
        continue;
      }
      // The arc points themselves are left out: the polyline goes from one tangent crossing to the
      // next and touches the arc between them.
      for (const ArcStep& s : InwardSteps(centre, pj, pj1, a, standard)) {
        if (s.meet) out.coords.push_back(s.tangentsMeet);
      }
    }
    out.ends.push_back(static_cast<int32_t>(out.coords.size()));
  }
  return out;
}

// ---- Writing the room ----

struct RoomRun {
  // What is gathered for one room. It refers to the caller's Room, which must outlive it.
  const Room* room;
  CalcPoly poly;
  std::vector<Coord> pieces;  // the piece list
  // sumExact, from unrounded lengths, is checked against the polygon's area; sumRounded adds the
  // printed values, so that the total matches the lines above it.
  double sumExact = 0.0, sumRounded = 0.0;
  // The next letter to give out; arcs go on where the pieces stopped.
  int32_t letters = 0;
  bool quiet;
};

// An edge of the drawing, split at the points of the piece list that lie on it; each part is styled
// by whether it runs inside the room.
void DrawPieceEdge(const RoomRun& run, Coord a, Coord b, uint8_t shown, bool split) {
  std::vector<Coord> cuts{a};
  if (split) {
    std::vector<std::pair<double, Coord>> on;
    for (const Coord& q : run.pieces) {
      if (SegDeviation(q, a, b) < kSame && Dist(q, a) > kSame && Dist(q, b) > kSame) on.push_back({Dist(q, a), q});
    }
    // Cuts must follow each other from a to b, but the piece list is in no such order.
    std::sort(on.begin(), on.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& o : on) {
      if (Dist(o.second, cuts.back()) > kSame) cuts.push_back(o.second);
    }
  }
  cuts.push_back(b);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const Coord p = cuts[i], q = cuts[i + 1];
    // A point a third of the way along stands for the whole part, as the part has no further piece
    // corner on it.
    const Coord third{p.x + (q.x - p.x) / 3.0, p.y + (q.y - p.y) / 3.0};
    const uint8_t style = PtInPolyRef(&run.room->poly, third, nullptr) == kPtInside ? 4 : 1;
    AddLine(ToSheet(p), ToSheet(q), style, shown);
  }
}

std::string Fmt(const char* format, std::initializer_list<std::string> args) {
  std::vector<std::string> a(args);
  // Fills up to eight strings so that each argument of the call below exists, even if the format
  // uses fewer. Text beyond 511 characters is cut.
  a.resize(8);
  char text[512];
  std::snprintf(text, sizeof text, format, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(),
                a[5].c_str(), a[6].c_str(), a[7].c_str());
  return text;
}

// The pieces as closed runs: a run ends at the first point, three or more on, back at its start.
std::vector<std::vector<Coord>> NextPieces(const std::vector<Coord>& list) {
  double len = 0.0;
  for (size_t i = 0; i + 1 < list.size(); ++i) len += Dist(list[i], list[i + 1]);
  // The closing tolerance grows with the total length of the list, so large rooms with larger
  // rounding errors still close.
  const double tol = std::max(0.0001 * len, 0.00001);
  std::vector<std::vector<Coord>> runs;
  size_t at = 0;
  while (at < list.size()) {
    // The smallest closed piece is a triangle with its start repeated, so the search begins three
    // points on. A triangle A B C A ends there with 4 points, a rectangle A B C D A one later with
    // 5.
    size_t end = at + 3;
    while (end < list.size() && Dist(list[end], list[at]) >= tol) ++end;
    // A last run that does not close ends at the end of the list.
    end = std::min(end, list.size() - 1);
    runs.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(at), list.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    at = end + 1;
  }
  return runs;
}

// Adds each triangle or rectangle to both sums and, unless quiet, draws it hidden with its letter.
// Returns the number of runs, which is also the number of letters used.
int32_t PutPieceFormulas(RoomRun* run, const std::string& unit) {
  const auto pieces = NextPieces(run->pieces);
  int32_t n = 0;
  for (const auto& piece : pieces) {
    char letter[4];
    PieceLetter(n, letter);
    if (!run->quiet) {
      Coord mid{0.0, 0.0};
      // The closing point repeats the first one and would pull the letter toward it.
      const size_t distinct = piece.size() - 1;
      for (size_t i = 0; i < distinct; ++i) {
        mid.x += piece[i].x / static_cast<double>(distinct);
        mid.y += piece[i].y / static_cast<double>(distinct);
      }
      for (size_t i = 0; i + 1 < piece.size(); ++i) DrawPieceEdge(*run, piece[i], piece[i + 1], 0, true);
      AddText(ToSheet(mid), 1, letter, 0);
    }
    std::string line;
    if (piece.size() == 4 || piece.size() == 5) {
      // The more horizontal of the first two sides is printed first as the width. Multiplying
      // these two sides is right for a piece with a right angle at its second point.
      const bool wideFirst = std::fabs(piece[0].x - piece[1].x) > std::fabs(piece[1].x - piece[2].x);
      const double w = wideFirst ? Dist(piece[0], piece[1]) : Dist(piece[1], piece[2]);
      const double h = wideFirst ? Dist(piece[1], piece[2]) : Dist(piece[0], piece[1]);
      double exact, shown;
      if (piece.size() == 5) {
        exact = w * h;
        // Rounds the factors before multiplying, as a reader with a calculator would: 3.333 by
        // 2.004 prints 3.33 * 2.00 = 6.66, while the exact product is 6.68.
        shown = Round(Round(w) * Round(h));
        line = Fmt("%s : %s * %s      =   %s %s", {letter, Num(w), Num(h), Num(shown), unit});
      } else {
        exact = w * h / 2.0;
        shown = Round(Round(w) * Round(h) * 0.5);
        line = Fmt("%s : %s * %s / 2 =   %s %s", {letter, Num(w), Num(h), Num(shown), unit});
      }
      run->sumExact += exact;
      run->sumRounded += shown;
    }
    if (!run->quiet) AddFormulaLine(line, 0);
    ++n;
  }
  return n;
}

void PutArcFormulas(RoomRun* run, const std::string& unit) {
  const CalcPoly& p = run->poly;
  for (int32_t k = 0; k < p.nContours(); ++k) {
    const bool standard = IsStdContourOrient(k, p.ends.data(), p.coords.data(), static_cast<int32_t>(p.arcs.size()),
                                             p.arcs.data(), true);
    // Stops one short of the contour's end, since its last point repeats the first and starts no
    // edge.
    for (int32_t j = p.ends[static_cast<size_t>(k)]; j + 1 < p.ends[static_cast<size_t>(k) + 1]; ++j) {
      const Coord pj = p.coords[static_cast<size_t>(j)], pj1 = p.coords[static_cast<size_t>(j) + 1];
      const double a = p.ArcAt(j);
      Coord centre;
      if (a == 0.0 || !CalcArcCenter(&pj, &pj1, a, &centre)) {
        // Outline edges are shown at once, unlike the pieces, so the room's shape stays visible
        // even if the calculation fails.
        if (!run->quiet) DrawPieceEdge(*run, pj, pj1, 1, false);
        continue;
      }
      const double r = Dist(centre, pj);
      if (!run->quiet) {
        SheetArc arc{};
        arc.pen = 1;
        arc.lineType = 1;
        arc.radius = r / gSheet->drawScale;
        // Sheet arcs run counter-clockwise from beg to end, so a negative arc has its ends
        // swapped.
        arc.beg = ToSheet(a > 0.0 ? pj : pj1);
        arc.end = ToSheet(a > 0.0 ? pj1 : pj);
        arc.centre = ToSheet(centre);
        arc.shown = 1;
        AddItem(&gSheet->arcItems, &gSheet->nArcs, arc);
      }
      // One formula: its letter, then the text after "letter : ".
      auto put = [&](Coord label, const std::string& formula, double exact, double shown) {
        char letter[4];
        // The letter is used up and the sums are kept in a quiet run too; only the writing below
        // is left out.
        PieceLetter(run->letters++, letter);
        run->sumExact += exact;
        run->sumRounded += shown;
        if (run->quiet) return;
        AddText(ToSheet(label), 1, letter, 0);
        AddFormulaLine(std::string(letter) + " : " + formula, 0);
      };
      const double alpha = std::fabs(a) * kRadToDeg;
      if (IsOutwardArc(standard, a)) {
        const Coord mid{(pj.x + pj1.x) / 2.0, (pj.y + pj1.y) / 2.0};
        // The arc's midpoint: the centre moved by r along the chord's normal toward the bulge.
        const Coord m = TurnAbout(centre, pj, a / 2.0);
        // Lies halfway between the middle of the chord and the middle of the arc, inside the
        // segment it names.
        const Coord label{(pj.x + 2.0 * m.x + pj1.x) / 4.0, (pj.y + 2.0 * m.y + pj1.y) / 4.0};
        // From a half turn on, the formula is the whole sector. This fits the flattened outline,
        // which goes through the centre above a half turn; at exactly a half turn the chord
        // already passes through it.
        if (std::fabs(a) >= kPi) {
          const double shown = Round(Round(r) * (Round(r) * Round(alpha)) * kPiOver360);
          put(label,
              Num(r) + " * " + Num(r) + " * (PI/360) * " + Num(alpha) + " =   " + Num(shown) + " " + unit,
              r * r * std::fabs(a) / 2.0, shown);
        } else {
          // Below a half turn the area is the sector less the triangle between centre and chord.
          // For r 10 and 90 degrees the line prints 78.54 less half of 14.14 * 7.07, which gives
          // 28.55; the exact value is 28.54.
          const double c = Dist(pj, pj1), d = Dist(centre, mid);
          const double shown = Round(Round(r) * (Round(r) * Round(alpha)) * kPiOver360 - Round(d) * Round(c) * 0.5);
          put(label,
              Num(r) + " * " + Num(r) + " * (PI/360) * " + Num(alpha) + " - " + Num(c) + " * " + Num(d) +
                  " / 2 =   " + Num(shown) + " " + unit,
              r * r * std::fabs(a) / 2.0 - c * d / 2.0, shown);
        }
      } else {
        for (const ArcStep& s : InwardSteps(centre, pj, pj1, a, standard)) {
          if (!s.meet) continue;
          // The tangents leave out a sliver between themselves and the arc, which is added here.
          // The two radii and two tangents form a kite with diagonals c and e, and the sector is
          // taken from it: r 10 and 60 degrees give 10 * 11.55 / 2 less 52.36, so 5.39.
          const double c = Dist(s.from, s.to), e = Dist(centre, s.tangentsMeet), beta = s.angle * kRadToDeg;
          const double shown = Round(Round(c) * Round(e) * 0.5 - Round(r) * (Round(r) * Round(beta)) * kPiOver360);
          const Coord arcMid = TurnAbout(centre, s.from, (standard ? -s.angle : s.angle) / 2.0);
          const Coord label{(s.tangentsMeet.x + arcMid.x) / 2.0, (s.tangentsMeet.y + arcMid.y) / 2.0};
          put(label,
              Num(c) + " * " + Num(e) + " / 2 - " + Num(r) + " * " + Num(r) + " * (PI/360) * " + Num(beta) +
                  " =   " + Num(shown) + " " + unit,
              c * e / 2.0 - r * r * s.angle / 2.0, shown);
        }
      }
    }
  }
  // Two points joined by two arcs: the chord between them too, unless an arc reaches a half turn.
  if (!run->quiet && p.coords.size() == 3 && p.arcs.size() == 2 && std::fabs(p.arcs[0].arcAng) < kPi &&
      std::fabs(p.arcs[1].arcAng) < kPi) {
    AddLine(ToSheet(p.coords[0]), ToSheet(p.coords[1]), 1, 1);
  }
}

// The arguments are the item counts from before the room was begun, so earlier rooms, including
// failed ones with hidden items, are not touched.
void ShowSheetItems(int32_t lines, int32_t arcs, int32_t texts) {
  for (int32_t i = lines; i < gSheet->nLines; ++i) Items<SheetLine>(gSheet->lineItems)[i].shown = 1;
  for (int32_t i = arcs; i < gSheet->nArcs; ++i) Items<SheetArc>(gSheet->arcItems)[i].shown = 1;
  for (int32_t i = texts; i < gSheet->nTexts; ++i) Items<SheetText>(gSheet->textItems)[i].shown = 1;
}

// Must run before anything of the room is drawn: ToSheet needs the scale and blockCursor set here,
// and the formulas need textCursor.
void PutAreaCalcHeader(const Room* room, double width, double height) {
  // Remembered so that a failed room can take back its sheet breaks.
  gSheet->savedBandCount = SheetBreakCount();
  gSheet->savedBandEnd = gSheet->bandEnd;
  // The scale doubles until both sides fit: a width of 100 with at most 30 allowed gives 4, so 25
  // on the sheet.
  double scale = 1.0;
  while (width / scale > gSheet->maxDrawWidth || height / scale > gSheet->maxDrawHeight) scale *= 2.0;
  gSheet->drawScale = scale;
  gSheet->drawHeight = height / scale;
  char name[256], number[256];
  GetRoomName(room, name);
  GetRoomNumber(room, number);
  std::string category = CalcText(kCalcTexts, 5);
  const int16_t cat = elemfields::Read<int16_t>(room, elemfields::kRoomCategory);
  const char* catRec = cat > 0 ? GetAttrRec(kAttrRoomCat, cat) : nullptr;
  if (catRec != nullptr) {
    RoomCatRec rec;
    std::memcpy(&rec, catRec, sizeof rec);
    // The name may fill its field without a terminator, so its length is bounded by the field.
    category += std::string(rec.head.name, strnlen(rec.head.name, sizeof rec.head.name));
  }
  char story[16];
  std::snprintf(story, sizeof story, "%d", room->head.story);
  const std::string lines[4] = {CalcText(kCalcTexts, 3) + name, CalcText(kCalcTexts, 4) + number, category,
                                CalcText(kCalcTexts, 6) + story};
  double y = gSheet->blockCursor;
  for (const std::string& l : lines) {
    AddText({0.0, -y}, 0, l, 1);
    y += gSheet->textHeight + gSheet->lineGap;
  }
  gSheet->blockCursor += gSheet->headerHeight;
  gSheet->drawBottom = gSheet->blockCursor + gSheet->drawHeight;
  // The formulas start level with the top of the drawing, and the two run down side by side.
  gSheet->textCursor = gSheet->blockCursor;
}

double PutAreaCalcTotal(RoomRun* run, int32_t flatPoints, int32_t nPieces, const std::string& unit, int32_t lines,
                        int32_t arcs, int32_t texts) {
  // The area taken directly from the polygon is the yardstick. The exact sum may differ from it by
  // 0.01 and the rounded sum by one percent: for 20.00, that is 0.20. Having no pieces for more
  // than three flattened points is a failure too.
  const double net = CalcPolyArea(&run->room->poly);
  // A room whose sheet items could not all be added is reported like one whose pieces do not add up.
  const bool failed = (nPieces == 0 && flatPoints > 3) || std::fabs(run->sumExact - net) > 0.01 ||
                      std::fabs(net - run->sumRounded) > 0.01 * net || (!run->quiet && gItemLost);
  // A failed room still gets a figure, the polygon's own area.
  const double total = failed ? net : run->sumRounded;
  if (run->quiet) return total;
  if (failed) {
    // The message takes the place of the formulas, which remain hidden.
    gSheet->textCursor = gSheet->blockCursor;
    AddFormulaLine(CalcText(kCalcTexts, 2), 1);
    gBreakDist.resize(static_cast<size_t>(gSheet->savedBandCount));
    gBreakFlag.resize(static_cast<size_t>(gSheet->savedBandCount));
    gSheet->bandEnd = gSheet->savedBandEnd;
  } else {
    ShowSheetItems(lines, arcs, texts);
  }
  gSheet->textCursor += gSheet->textHeight + gSheet->lineGap;
  AddFormulaLine(Fmt("%s :   %s %s", {CalcText(kCalcTexts, 1), Num(total), unit}), 1);
  gSheet->blockCursor += gSheet->drawHeight;
  // The next room starts below the longer of the two, drawing or formulas.
  gSheet->blockCursor = std::max(gSheet->blockCursor, gSheet->textCursor);
  gSheet->blockCursor += gSheet->roomGap;
  return total;
}

}  // namespace

namespace {

bool CollectCalcRoomsIn(const uint8_t* marks, int32_t markCount, std::vector<RoomSortItem>* out, bool storyFirst) {
  out->clear();
  if (marks == nullptr) return true;
  // Marks are indexed from 1 like the rooms, so slot 0 is not used and markCount - 1 rooms can be
  // marked.
  const int32_t n = std::min(markCount - 1, GetElemCount(kRoomType, nullptr, false));
  std::vector<RoomSortItem> entries;
  bool broken = false;
  const RoomQuantScope quantScope;  // one index of the walls for the quantities of every room
  for (int32_t i = 1; i <= n; ++i) {
    if (marks[i] == 0) continue;
    Room room;
    std::memcpy(&room, GetRoomRec(i), sizeof room);
    if (room.head.state <= 0) continue;
    // Runs on a copy, of which only the area is taken back into the record.
    CalcRoomWallSurf(&room);
    // The quantities go into the room's parameters; the record keeps its new area.
    Room* rec = reinterpret_cast<Room*>(GetRoomRec(i));
    rec->poly.area = room.poly.area;
    // The checksum has to be renewed after the area was written.
    rec->head.checkSum = CalcElemCheckSum(rec);
    entries.push_back(MakeRoomSortItem(i));
    SpinBusyCursor();
    if (TestUserBreak()) {
      broken = true;
      break;
    }
  }
  // After a user break the list holds the rooms so far, unsorted, and the result is false.
  if (!broken) SortRoomItems(&entries, storyFirst);
  *out = std::move(entries);
  return !broken;
}

}  // namespace

bool CollectCalcRooms(const uint8_t* marks, int32_t markCount, std::vector<RoomSortItem>* out, bool storyFirst) {
  try {
    return CollectCalcRoomsIn(marks, markCount, out, storyFirst);
  } catch (const std::bad_alloc&) {
    // No list could be made: no room is calculated.
    out->clear();
    return true;
  }
}

int16_t AreaCalcDecimals() {
  const std::string text = CalcText(kCalcTexts, 7);
  char* end = nullptr;
  const long d = std::strtol(text.c_str(), &end, 10);
  // Text that does not start with a number, or a number outside 1 to 20, gives 2 decimals.
  return end != text.c_str() && d >= 1 && d <= 20 ? static_cast<int16_t>(d) : 2;
}

// 0 gives A, 25 gives Z, 26 gives AA and 675 gives YZ; from 676 on, and for negative numbers, it
// is a star. At most three bytes are written, terminator included.
void PieceLetter(int32_t n, char* out) {
  const int32_t q = n / 26;
  if (n < 0 || q > 25) {
    std::strcpy(out, "*");
  } else if (q == 0) {
    out[0] = static_cast<char>('A' + n);
    out[1] = 0;
  } else {
    out[0] = static_cast<char>('A' + q - 1);
    out[1] = static_cast<char>('A' + n % 26);
    out[2] = 0;
  }
}

bool IsStdContourOrient(int32_t k, const int32_t* ends, const Coord* coords, int32_t nArcs, const PolyArc* arcs,
                        bool closed) {
  const int32_t first = ends[k], last = ends[k + 1] - 1;
  double sum = 0.0;
  auto edge = [&](int32_t i, int32_t j) {
    // Adds up twice the signed area, positive for counter-clockwise: a unit square run that way
    // gives 2. An arc adds twice its segment, r * r * (a - sin a), with the sign of its angle.
    sum += (coords[j].x + coords[i].x) * (coords[j].y - coords[i].y);
    for (int32_t n = 0; n < nArcs; ++n) {
      if (arcs[n].begInd != i + 1) continue;
      Coord centre;
      if (!CalcArcCenter(&coords[i], &coords[j], arcs[n].arcAng, &centre)) break;
      const double r = Dist(centre, coords[i]), a = arcs[n].arcAng;
      sum += r * r * (a - std::sin(a));
      break;
    }
  };
  for (int32_t i = first; i < last; ++i) edge(i, i + 1);
  // With closed set, the last point repeats the first, so no closing edge is needed.
  if (!closed && last > first) edge(last, first);
  // The outline is standard when counter-clockwise, a hole when clockwise. An area of zero counts
  // as standard for a hole but not for the outline.
  return k == 0 ? sum > 0.0 : !(sum > 0.0);
}

// The break list is shared and not part of the sheet, so a new sheet clears it. Returns null when
// memory is short.
AreaCalcSheet* NewAreaCalcSheet() {
  ResetSheetBreaks();
  return new (std::nothrow) AreaCalcSheet();
}

void DisposeAreaCalcSheet(AreaCalcSheet** sheet) {
  if (sheet == nullptr || *sheet == nullptr) return;
  KillHandle(&(*sheet)->arcItems);
  KillHandle(&(*sheet)->lineItems);
  KillHandle(&(*sheet)->textItems);
  KillHandle(&(*sheet)->chars);
  // Keeps later calls from writing to a deleted sheet.
  if (gSheet == *sheet) gSheet = nullptr;
  delete *sheet;
  *sheet = nullptr;
}

// Does not take ownership. Null makes CalcAreaSteps run quietly.
void SetCurAreaCalcSheet(AreaCalcSheet* sheet) { gSheet = sheet; }

void ResetSheetBreaks() {
  gBreakDist.clear();
  gBreakFlag.clear();
}
int32_t SheetBreakCount() { return static_cast<int32_t>(gBreakDist.size()); }
double SheetBreakDist(int32_t i) {
  return i >= 0 && i < SheetBreakCount() ? gBreakDist[static_cast<size_t>(i)] : 0.0;
}
uint8_t SheetBreakFlag(int32_t i) { return i >= 0 && i < SheetBreakCount() ? gBreakFlag[static_cast<size_t>(i)] : 0; }

double CalcAreaSteps(const Room* room, bool quiet) {
  if (room == nullptr) return 0.0;
  // Without a sheet there is nowhere to write, so the area is only computed.
  if (gSheet == nullptr) quiet = true;
  gDecimals = AreaCalcDecimals();
  gItemLost = false;
  gRoundFactor = std::pow(10.0, gDecimals);
  try {
    RoomRun run{room, {}, {}, 0.0, 0.0, 0, quiet};
    if (!CopyRoomPoly(room, &run.poly)) return 0.0;
    const int32_t lines = quiet ? 0 : gSheet->nLines, arcs = quiet ? 0 : gSheet->nArcs, texts = quiet ? 0 : gSheet->nTexts;
    // Set before the first line is added; AddLine starts its search for duplicates here.
    gRoomFirstLine = lines;
    Box box;
    CalcPolyExtent(run.poly, &box);
    gFrame.left = box.xMin;
    // The highest y, as the drawing is measured downward from its top edge.
    gFrame.top = box.yMax;
    double a = 0.0, b = 1.0, c = 0.0;
    // Without holes the cut line keeps its default values.
    if (run.poly.nContours() > 1) ChooseHoleCutLine(run.poly, box, &a, &b, &c);
    if (!quiet) PutAreaCalcHeader(room, box.xMax - box.xMin, box.yMax - box.yMin);
    const CalcPoly flat = FlattenPolyArcs(run.poly);
    int32_t nPieces = 0;
    DecomposeAreaPoly(flat.nContours(), flat.ends.data(), a, b, c, static_cast<int32_t>(flat.coords.size()),
                      flat.coords.data(), &nPieces, &run.pieces);
    const std::string unit = CalcText(kUnitTexts, 2);
    // The count of pieces becomes the first arc letter: after three pieces, A to C, the first arc
    // is D.
    run.letters = PutPieceFormulas(&run, unit);
    PutArcFormulas(&run, unit);
    const double total =
        PutAreaCalcTotal(&run, static_cast<int32_t>(flat.coords.size()), nPieces, unit, lines, arcs, texts);
    // Comes last, when blockCursor is already past the whole room.
    if (!quiet) AddSheetBreak(gSheet->blockCursor, 1);
    return total;
  } catch (const std::bad_alloc&) {
    return 0.0;
  }
}
