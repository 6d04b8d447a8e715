#include "edit/line_join.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/elem_dup.h"
#include "edit/poly_fillet.h"
#include "edit/split_at_point.h"
#include "geom/angles_arcs.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "plandraw/line_types.h"
#include "settings/default_settings.h"
#include "tools/line_services.h"
#include "tools/tool_records.h"

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;
constexpr double kFar = 1e6;
constexpr double kStartTieEps = 0.0001;
// Ends this near always close a chain, also with a radius of 0.
constexpr double kCloseEps = 0.0001;

LineJoinLengthProc gLengthProc = nullptr;

Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }
double Dot(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }
double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }
Coord UnitOf(Coord v) {
  const double l = std::hypot(v.x, v.y);
  return l > 0 ? Coord{v.x / l, v.y / l} : Coord{0, 0};
}

Line ReadLine(int32_t ind) {
  Line l;
  std::memcpy(&l, GetElemRec(kLineType, ind), sizeof l);
  return l;
}

// One selected line of the chain: its record index, its place in the selection and its ends as
// stored when the command began.
struct ChainLine {
  int32_t ind;
  int32_t pos;
  LineSeg seg;
};

// The chain's lines with a grid of their end points, for the nearest-end searches.
class ChainIndex {
 public:
  explicit ChainIndex(std::vector<ChainLine> lines) : lines_(std::move(lines)), done_(lines_.size(), false) {
    Box box{1e300, 1e300, -1e300, -1e300};
    for (const ChainLine& l : lines_) {
      for (Coord p : {l.seg.beg, l.seg.end}) {
        box.xMin = std::min(box.xMin, p.x), box.yMin = std::min(box.yMin, p.y);
        box.xMax = std::max(box.xMax, p.x), box.yMax = std::max(box.yMax, p.y);
      }
    }
    if (lines_.empty()) box = Box{0, 0, 0, 0};
    x0_ = box.xMin, y0_ = box.yMin;
    const double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
    const double side = std::sqrt(static_cast<double>(std::max<size_t>(1, lines_.size())));
    cell_ = std::max({w, h}) / side;
    if (!(cell_ > 1e-9) || !std::isfinite(cell_)) cell_ = 1.0;
    nx_ = std::clamp(static_cast<int32_t>(w / cell_) + 1, 1, 4096);
    ny_ = std::clamp(static_cast<int32_t>(h / cell_) + 1, 1, 4096);
    cells_.assign(static_cast<size_t>(nx_) * static_cast<size_t>(ny_), {});
    for (size_t i = 0; i < lines_.size(); ++i) {
      cells_[CellOf(lines_[i].seg.beg)].push_back(static_cast<int32_t>(2 * i));
      cells_[CellOf(lines_[i].seg.end)].push_back(static_cast<int32_t>(2 * i + 1));
    }
  }

  size_t size() const { return lines_.size(); }
  const ChainLine& at(size_t i) const { return lines_[i]; }
  bool done(size_t i) const { return done_[i]; }
  void SetDone(size_t i, bool on) { done_[i] = on; }

  // The nearest end (to p) of a line not done that passes accept, ties going to the earlier
  // selection entry and to the begin before the end; best distance kFar when none. Returns the
  // line's slot or -1, and whether its end (not its begin) was the nearer.
  template <class Accept>
  int32_t Nearest(Coord p, Accept&& accept, bool* atEnd, double* dist) const {
    struct Best {
      double d = kFar;
      int32_t pos = 0;
      int end = 0;
      int32_t slot = -1;
    } best;
    const int32_t cx = std::clamp(static_cast<int32_t>(std::floor((p.x - x0_) / cell_)), 0, nx_ - 1);
    const int32_t cy = std::clamp(static_cast<int32_t>(std::floor((p.y - y0_) / cell_)), 0, ny_ - 1);
    // p clamped into the grid: no end is nearer to it than to p, so the ring bound holds for p too.
    const int32_t rings = std::max(nx_, ny_);
    for (int32_t r = 0; r <= rings; ++r) {
      for (int32_t y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= ny_) continue;
        const bool edgeRow = y == cy - r || y == cy + r;
        for (int32_t x = cx - r; x <= cx + r; x += edgeRow ? 1 : std::max(1, 2 * r)) {
          if (x < 0 || x >= nx_) continue;
          for (int32_t e : cells_[static_cast<size_t>(y) * static_cast<size_t>(nx_) + static_cast<size_t>(x)]) {
            const size_t slot = static_cast<size_t>(e / 2);
            if (done_[slot]) continue;
            const ChainLine& l = lines_[slot];
            const int end = e % 2;
            const double d = Dist(p, end != 0 ? l.seg.end : l.seg.beg);
            const bool better = d < best.d || (d == best.d && best.slot >= 0 &&
                                               (l.pos < best.pos || (l.pos == best.pos && end < best.end)));
            if (!better || !accept(l)) continue;
            best = Best{d, l.pos, end, static_cast<int32_t>(slot)};
          }
        }
      }
      if (best.d < r * cell_) break;
    }
    *atEnd = best.end != 0;
    *dist = best.d;
    return best.slot;
  }

 private:
  size_t CellOf(Coord p) const {
    const int32_t x = std::clamp(static_cast<int32_t>(std::floor((p.x - x0_) / cell_)), 0, nx_ - 1);
    const int32_t y = std::clamp(static_cast<int32_t>(std::floor((p.y - y0_) / cell_)), 0, ny_ - 1);
    return static_cast<size_t>(y) * static_cast<size_t>(nx_) + static_cast<size_t>(x);
  }

  std::vector<ChainLine> lines_;
  std::vector<bool> done_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int32_t nx_ = 1, ny_ = 1;
  std::vector<std::vector<int32_t>> cells_;
};

// The nearest line (to p) of those not done that meets the current line: test 1 both within their
// segments, test 2 ahead on the current line, test 3 anywhere.
int32_t FindNextChainLine(const ChainIndex& index, int16_t test, Coord p, const LineSeg& cur, bool* reversed,
                          double* dist) {
  auto accept = [&](const ChainLine& cand) {
    Coord x{};
    if (!LineLineInters(&cur, &cand.seg, &x)) return false;
    if (test == 3) return true;
    const double t = LineParamOf(x, cur);
    if (!(t >= 0.0)) return false;
    if (test == 2) return true;
    const double u = LineParamOf(x, cand.seg);
    return t <= 1.0 && u >= 0.0 && u <= 1.0;
  };
  return index.Nearest(p, accept, reversed, dist);
}

int32_t FindChainNeighbour(const ChainIndex& index, const LineSeg& cur, bool* reversed) {
  double d = 0;
  for (int16_t test = 1; test <= 3; ++test) {
    const int32_t slot = FindNextChainLine(index, test, cur.end, cur, reversed, &d);
    if (slot >= 0) return slot;
  }
  return -1;
}

int32_t FindChainStart(ChainIndex& index) {
  int32_t winner = -1;
  double best = -1.0;
  for (size_t i = 0; i < index.size(); ++i) {
    const LineSeg& seg = index.at(i).seg;
    index.SetDone(i, true);
    bool rev = false;
    double d1 = kFar, d2 = kFar;
    FindNextChainLine(index, 3, seg.beg, seg, &rev, &d1);
    FindNextChainLine(index, 3, seg.end, seg, &rev, &d2);
    index.SetDone(i, false);
    const double m = std::max(d1, d2);
    if (winner < 0 || m > best + kStartTieEps) {
      winner = static_cast<int32_t>(i);
      best = m;
    }
  }
  return winner;
}

bool SameLineType(int16_t a, int16_t b) { return a == b && (a < 2 || IsPlainLineType(a)); }

// Stores a new record of the made arc or segment with the pen, line type and layer of the lines
// when both agree, else the tool's.
void MakeArcOrSegment(const Line& l1, const Line& l2, bool arc, Coord centre, Coord beg, Coord end) {
  // A radius of 0 rounds or cuts nothing: the lines meet at the corner and no empty arc or
  // zero-length segment is stored.
  if (Dist(beg, end) < kCloseEps) return;
  const bool samePen = l1.head.state == l2.head.state;
  const bool sameType = SameLineType(l1.lineType, l2.lineType);
  const bool sameLayer = l1.head.layer == l2.head.layer;
  if (arc) {
    const int32_t ind = NewArcInd();
    if (ind <= 0) {
      SetMemFullFlag();
      return;
    }
    const ArcSettings& s = ToolDefaults().arc;
    Arc rec;
    std::memset(&rec, 0, sizeof rec);
    rec.head.state = static_cast<int8_t>(samePen ? std::abs(l2.head.state) : s.pen);
    rec.head.layer = sameLayer ? l2.head.layer : s.layer;
    rec.head.story = UndoCurStory();
    rec.head.unId = GetNewUnId();
    std::memcpy(rec.text, ToolDefaults().lineIdText, sizeof rec.text);
    rec.text[sizeof rec.text - 1] = 0;
    rec.lineType = sameType ? l2.lineType : s.lineType;
    rec.centre = centre;
    rec.radius = Dist(centre, beg);
    rec.axisRatio = 1.0;  // circular
    rec.beg = beg;
    rec.end = end;
    rec.begAng = CalcAng(&centre, &beg);
    rec.endAng = CalcAng(&centre, &end);
    UpdArcBox(&rec);
    PutArcRec(ind, &rec);
    DrawNewElem(kArcType, ind);
    LogElemChange(kArcChange, ind);
    return;
  }
  const int32_t ind = NewLineInd();
  if (ind <= 0) {
    SetMemFullFlag();
    return;
  }
  const LineSettings& s = LineToolSets();
  Line rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = static_cast<int8_t>(samePen ? std::abs(l2.head.state) : s.pen);
  rec.head.layer = sameLayer ? l2.head.layer : s.layer;
  rec.head.story = UndoCurStory();
  rec.head.unId = GetNewUnId();
  std::memcpy(rec.text, ToolDefaults().lineIdText, sizeof rec.text);
  rec.text[sizeof rec.text - 1] = 0;
  rec.lineType = sameType ? l2.lineType : s.lineType;
  rec.beg = beg;
  rec.end = end;
  PutLineRec(ind, &rec);
  DrawNewElem(kLineType, ind);
  LogElemChange(kLineChange, ind);
}

// Replaces line 1 (current index) by a copy with the trimmed geometry, and makes the arc or the
// segment of the corner; the copy's index, 0 when no record could be had.
int32_t ApplyLineFillet(int32_t line1, int32_t line2, const LineSeg& trimmed, bool makeArc, bool makeSegment,
                        bool reversed, Coord centre, Coord arcBeg, Coord arcEnd) {
  const Line old1 = ReadLine(line1);
  const Line rec2 = ReadLine(line2);
  int32_t copy = 0;
  DupLine(line1, &copy, false);
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return 0;
  }
  Line c = ReadLine(copy);
  c.beg = trimmed.beg;
  c.end = trimmed.end;
  if (reversed && c.arrow >= 1 && c.arrow <= GetElemCount(kArrowType, nullptr, false)) {
    Arrow* a = reinterpret_cast<Arrow*>(GetElemRec(kArrowType, c.arrow));
    std::swap(a->end1, a->end2);
    const uint8_t kind = static_cast<uint8_t>(a->head.state) & 3;
    // Bit 0 marks an arrow at the begin, bit 1 at the end: they change places.
    const uint8_t swapped = static_cast<uint8_t>(((kind & 1) << 1) | ((kind & 2) >> 1));
    a->head.state = static_cast<int8_t>((a->head.state & ~3) | swapped);
    UpdElemCheckSum(a, false);
  }
  PutLineRec(copy, &c);
  DrawElemAs(kLineType, line1, true);
  DrawElemAs(kLineType, copy, false);
  SetElemSelFlag(kLineType, line1, true);
  RmveLine(line1);
  LogElemChange(kLineChange, copy);
  MapElemIndex(kLineType, line1, copy);
  if (makeArc || makeSegment) MakeArcOrSegment(old1, rec2, makeArc, centre, arcBeg, arcEnd);
  return MemFullFlag() != 0 ? 0 : copy;
}

// The end of the chain: a chain that comes back near its first line is closed with one more corner,
// else the last line's trimmed copy is stored. first is the first line's record index after its first
// corner (the index map's image of the start line), firstSeg its trimmed work copy.
void FinishLineChain(int16_t command, int32_t lineCount, int32_t firstInd, const LineSeg& firstSeg, int32_t lastInd,
                     LineSeg last, bool reversed) {
  // No line meets the start line (parallel lines): nothing was done, which the beep tells.
  if (lineCount <= 1) {
    Beep(1);
    return;
  }
  const double r = command == kJoinCmd ? 0.0 : FilletRadius();
  // The chain is closed when it comes back to its first line: within three radii for a fillet or
  // chamfer, and for a join (which has no radius) within half the shorter of the two lines, so that
  // a ring of lines with gaps or overshoots at its corners gets its last corner too.
  const double closeDist = command == kJoinCmd
                               ? 0.5 * std::min(Dist(last.beg, last.end), Dist(firstSeg.beg, firstSeg.end))
                               : 3 * r;
  if (lineCount >= 3 && Dist(last.end, firstSeg.beg) < std::max(closeDist, kCloseEps)) {
    Coord centre{}, ab{}, ae{};
    LineSeg firstWork = firstSeg;
    if (!CalcLineFillet(&last, &firstWork, r, &centre, &ab, &ae)) {
      Beep(1);
      return;
    }
    if (ApplyLineFillet(lastInd, firstInd, last, command == kFilletCmd, command == kChamferCmd, reversed, centre, ab,
                        ae) == 0) {
      Beep(1);
      return;
    }
    // The first line, trimmed at its begin by the closing corner, is stored again.
    Line f = ReadLine(firstInd);
    DrawElemAs(kLineType, firstInd, true);
    f.beg = firstWork.beg;
    f.end = firstWork.end;
    PutLineRec(firstInd, &f);
    DrawElemAs(kLineType, firstInd, false);
    return;
  }
  if (ApplyLineFillet(lastInd, lastInd, last, false, false, reversed, Coord{}, Coord{}, Coord{}) == 0) Beep(1);
}

}  // namespace

void SetLineJoinLengthProc(LineJoinLengthProc proc) { gLengthProc = proc; }

double LineParamOf(Coord p, const LineSeg& line) {
  const Coord d = Sub(line.end, line.beg);
  const double l2 = Dot(d, d);
  if (!(l2 > 0.0)) return 0.0;
  return Dot(Sub(p, line.beg), d) / l2;
}

bool CalcLineFillet(LineSeg* line1, LineSeg* line2, double radius, Coord* centre, Coord* arcBeg, Coord* arcEnd) {
  const Coord a1 = line1->beg, b1 = line1->end, a2 = line2->beg, b2 = line2->end;
  const Coord u1 = UnitOf(Sub(b1, a1)), u2 = UnitOf(Sub(b2, a2));
  const Coord n1{-u1.y, u1.x}, n2{-u2.y, u2.x};
  const double s1 = (Dot(n1, Sub(a2, a1)) + Dot(n1, Sub(b2, a1))) / 2;
  const double s2 = (Dot(n2, Sub(a1, a2)) + Dot(n2, Sub(b1, a2))) / 2;
  const double k1 = s1 > 0 ? radius : -radius, k2 = s2 > 0 ? radius : -radius;
  const LineSeg off1{{a1.x + k1 * n1.x, a1.y + k1 * n1.y}, {b1.x + k1 * n1.x, b1.y + k1 * n1.y}};
  const LineSeg off2{{a2.x + k2 * n2.x, a2.y + k2 * n2.y}, {b2.x + k2 * n2.x, b2.y + k2 * n2.y}};
  Coord c{};
  if (!LineLineInters(&off1, &off2, &c)) return false;
  Coord t1{}, t2{};
  ProjToLine(&t1, c, a1, b1);
  ProjToLine(&t2, c, a2, b2);
  if (std::fabs(Dot(n2, Sub(a1, a2))) >= std::fabs(Dot(n2, Sub(b1, a2)))) line1->end = t1;
  else line1->beg = t1;
  if (std::fabs(Dot(n1, Sub(a2, a1))) >= std::fabs(Dot(n1, Sub(b2, a1)))) line2->end = t2;
  else line2->beg = t2;
  const double g1 = CalcAng(&c, &t1), g2 = CalcAng(&c, &t2);
  const bool t1First = std::fabs(g2 - g1) >= kHalfTurn ? g1 > g2 : g2 > g1;
  *centre = c;
  *arcBeg = t1First ? t1 : t2;
  *arcEnd = t1First ? t2 : t1;
  return true;
}

void JoinLineChain(int16_t command) {
  std::vector<ChainLine> lines;
  const int32_t n = SelListCount();
  const int32_t count = GetElemCount(kLineType, nullptr, false);
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    if (!GetSelItem(pos, &item) || (item.kind != 25 && item.kind != 26)) continue;
    if (item.index < 1 || item.index > count || GetElemRec(kLineType, item.index)->state == 0) continue;
    if (CheckSelEditRight(item, 2, false) != 0 || GetElemTopGroup(kLineType, item.index) != 0) continue;
    bool twice = false;
    for (const ChainLine& l : lines) twice = twice || l.ind == item.index;
    if (twice) continue;
    const Line rec = ReadLine(item.index);
    lines.push_back(ChainLine{item.index, pos, LineSeg{rec.beg, rec.end}});
  }
  if (lines.size() < 2) {
    Beep(1);
    return;
  }
  ChainIndex index(std::move(lines));
  const int32_t start = FindChainStart(index);
  if (start < 0) {
    Beep(1);
    return;
  }
  const double r = command == kJoinCmd ? 0.0 : FilletRadius();
  const bool makeArc = command == kFilletCmd, makeSeg = command == kChamferCmd;
  index.SetDone(static_cast<size_t>(start), true);
  LineSeg cur = index.at(static_cast<size_t>(start)).seg;
  int32_t curInd = index.at(static_cast<size_t>(start)).ind;
  bool curRev = false;
  {
    bool rev = false;
    double dBeg = kFar, dEnd = kFar;
    FindNextChainLine(index, 3, cur.beg, cur, &rev, &dBeg);
    FindNextChainLine(index, 3, cur.end, cur, &rev, &dEnd);
    if (dBeg < dEnd) {
      std::swap(cur.beg, cur.end);
      curRev = true;
    }
  }
  int32_t firstInd = curInd;
  LineSeg first = cur;
  int32_t lineCount = 1;
  for (;;) {
    bool rev = false;
    const int32_t slot = FindChainNeighbour(index, cur, &rev);
    if (slot < 0) break;
    index.SetDone(static_cast<size_t>(slot), true);
    ++lineCount;
    LineSeg next = index.at(static_cast<size_t>(slot)).seg;
    const int32_t nextInd = index.at(static_cast<size_t>(slot)).ind;
    if (rev) std::swap(next.beg, next.end);
    Coord centre{}, ab{}, ae{};
    if (!CalcLineFillet(&cur, &next, r, &centre, &ab, &ae)) {
      Beep(1);
      return;
    }
    const int32_t copy = ApplyLineFillet(curInd, nextInd, cur, makeArc, makeSeg, curRev, centre, ab, ae);
    if (copy == 0) {
      Beep(1);
      return;
    }
    if (curInd == firstInd && lineCount == 2) firstInd = copy, first = cur;
    cur = next;
    curInd = nextInd;
    curRev = rev;
  }
  FinishLineChain(command, lineCount, firstInd, first, curInd, cur, curRev);
}

void DoLineJoinCmd(int16_t command) {
  if (command != kFilletCmd && command != kChamferCmd && command != kJoinCmd) return;
  if (command != kJoinCmd && gLengthProc != nullptr) {
    double radius = FilletRadius();
    if (!gLengthProc(&radius)) return;
    if (std::isfinite(radius) && radius >= 0.0 && radius <= 1000.0) FilletRadius() = radius;
  }
  BegUndoStep(command);
  JoinLineChain(command);
  EndUndoStep(command);
}
