/*
 * Works out where witness lines start and where the texts of a linear dimension stand. UpdDimTexts
 * walks the chain, formats the values that need it and fills one slot per point with its running
 * position and text width, then calls PlaceDimTexts. That lets FitDimTexts (chainMode 0) or
 * StackDimTexts choose an x and a row for each text, and turns these into note positions and an
 * angle. Slots count from 1: slot i holds the text between points i-1 and i, so texts occupy 2 to
 * n. Positions run along the line from the first foot, already scaled to the plan.
 */
#include "dimensions/dim_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_refs.h"
#include "dimensions/dim_texts.h"
#include "geom/geom_tolerances.h"

namespace {

DimTextGaps gGaps;

constexpr int16_t kMaxRows = 20;

template <typename T>
const T* RecAt(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A run of slots first..last with the stretch lo..hi its texts would need along the line; a count
// of 0 means no run was found.
struct TextGroup {
  int32_t first = 0, last = 0, count = 0;
  double lo = 0, hi = 0;
};

// Left edge of text i when centred between its two points: points at 100 and 140 with width 10
// give 115.
double Centred(const DimTextSlots& s, int32_t i) { return (s[i - 1].pos + s[i].pos) / 2 - s[i].w / 2; }

// The run of unplaced texts from slot `from` on (slots 2..n).
TextGroup NextTextGroup(const DimTextSlots& s, int32_t from, int32_t n, double h) {
  TextGroup g;
  // Starts at 2 at the earliest because the extents below read the slot before.
  int32_t i = std::max(from, 2);
  while (i <= n && s[i].row >= 0) ++i;
  if (i > n) return g;
  g.first = i;
  while (i <= n && s[i].row < 0) ++i;
  g.last = i - 1;
  g.count = g.last - g.first + 1;
  g.lo = 1e300;
  g.hi = -1e300;
  for (int32_t j = g.first; j <= g.last; ++j) {
    // For four or more texts this is the widest reach: each may stand left of its right point or
    // right of its left point. Shorter runs get an exact layout below.
    g.lo = std::min(g.lo, s[j].pos - s[j].w);
    g.hi = std::max(g.hi, s[j - 1].pos + s[j].w);
  }
  const int32_t f = g.first;
  if (g.count == 1) {
    g.lo = Centred(s, f);
    g.hi = g.lo + s[f].w;
  } else if (g.count == 2) {
    // Two texts meet at their shared point with the gap h split between them. A shared point at
    // 100, widths 20 and 30 and h = 4 give 78 to 132.
    g.lo = s[f].pos - s[f].w - h / 2;
    g.hi = s[f].pos + h / 2 + s[g.last].w;
  } else if (g.count == 3) {
    // The middle text is centred between its points and the outer ones stand h away. Points at 100
    // and 140, widths 20, 50, 20 and h = 4 give 71 to 169.
    g.lo = (s[f].pos + s[f + 1].pos - s[f + 1].w) / 2 - s[f].w - h;
    g.hi = g.lo + s[f].w + s[f + 1].w + s[f + 2].w + 2 * h;
  }
  return g;
}

// The unplaced texts of a group, in order.
std::vector<int32_t> GroupTexts(const DimTextSlots& s, const TextGroup& g) {
  std::vector<int32_t> out;
  for (int32_t j = g.first; j <= g.last; ++j) {
    // A merged group can span texts that already have a row; those are passed over.
    if (s[j].row < 0) out.push_back(j);
  }
  return out;
}

void SpreadTextGroup(DimTextSlots* slots, const TextGroup& g, double h) {
  DimTextSlots& s = *slots;
  const std::vector<int32_t> texts = GroupTexts(s, g);
  if (texts.empty()) return;
  if (texts.size() <= 3) {
    double x = g.lo;
    for (int32_t j : texts) {
      s[j].x = x;
      s[j].row = 1;
      x += s[j].w + h;
    }
    return;
  }
  int16_t rows = 0;
  // Tries one row, then two and so on, dealing the texts out in turn: with two rows the first,
  // third and fifth go to row 1. A trial sets only x, so a failed one is simply overwritten by the
  // next.
  for (int16_t k = 1; k <= kMaxRows && rows == 0; ++k) {
    std::vector<double> end(static_cast<size_t>(k) + 1, 0.0), room(static_cast<size_t>(k) + 1, 0.0);
    std::vector<std::vector<int32_t>> inRow(static_cast<size_t>(k) + 1);
    bool fits = true;
    for (size_t idx = 0; idx < texts.size() && fits; ++idx) {
      const int32_t j = texts[idx];
      const size_t r = idx % static_cast<size_t>(k) + 1;
      const double c = Centred(s, j);
      if (idx < static_cast<size_t>(k)) {
        s[j].x = c;
        end[r] = c + s[j].w;
        // How far the row's last text can still slide left: until its right end meets its right
        // point.
        room[r] = end[r] - s[j].pos;
      } else {
        // How far this text can slide right before its left edge meets its left point. Together
        // with the room of the earlier texts it bounds the overlap o that can be cleared.
        const double d = std::fabs(s[j - 1].pos - c);
        const double avail = d + room[r];
        const double o = end[r] - c + h;
        if (o <= 0) {
          s[j].x = c;
          end[r] = c + s[j].w;
          room[r] = std::min(d, room[r] - o);
        } else if (o > avail) {
          fits = false;
        } else {
          // The overlap is shared in proportion to the room on each side. With d = 6, room 4 and o
          // = 5 the ratio is 0.5: this text goes 3 to the right and the one before it 2 to the
          // left.
          const double ratio = avail > 0 ? o / avail : 0.0;
          s[j].x = c + ratio * d;
          // The earlier texts of the row make way, each ending h before the text after it.
          double next = s[j].x;
          for (auto it = inRow[r].rbegin(); it != inRow[r].rend(); ++it) {
            if (s[*it].x + s[*it].w + h <= next) break;
            s[*it].x = next - h - s[*it].w;
            next = s[*it].x;
          }
          end[r] = s[j].x + s[j].w;
          room[r] = std::min(ratio * d + d, room[r] - ratio * room[r]);
        }
      }
      inRow[r].push_back(j);
    }
    if (fits) rows = k;
  }
  // Not even the largest number of rows worked, so the texts are centred and may overlap within a
  // row.
  if (rows == 0) {
    rows = kMaxRows;
    for (int32_t j : texts) s[j].x = Centred(s, j);
  }
  for (size_t idx = 0; idx < texts.size(); ++idx) {
    // Has to deal the texts out exactly as the trial did, or the x values would belong to other
    // rows.
    s[texts[idx]].row = static_cast<int16_t>(idx % static_cast<size_t>(rows) + 1);
  }
}

// Finds a row for a single text FitDimTexts left over. In each row e and d bound the free stretch
// between the nearest placed neighbours, gap included; a side without a neighbour counts as
// unlimited.
void PlaceTextOutside(DimTextSlots* slots, int32_t i, int32_t n, double h) {
  DimTextSlots& s = *slots;
  const double m = (s[i - 1].pos + s[i].pos) / 2;
  for (int16_t k = 1; k <= kMaxRows; ++k) {
    double e = -1e9, d = 1e9;
    for (int32_t b = i - 1; b >= 2; --b) {
      if (s[b].row == k) {
        e = s[b].x + s[b].w + h;
        break;
      }
    }
    for (int32_t j = i + 1; j <= n; ++j) {
      if (s[j].row == k) {
        d = s[j].x - h;
        break;
      }
    }
    if (2 * std::min(m - e, d - m) >= s[i].w) {
      s[i].x = m - s[i].w / 2;
      s[i].row = k;
      return;
    }
    if (d - e >= s[i].w) {
      // No room when centred, but the stretch is wide enough, so the text is pushed against the
      // nearer neighbour. With e = 90, d = 120, m = 100 and width 24 it starts at 90.
      s[i].x = m - e < d - m ? e : d - s[i].w;
      s[i].row = k;
      return;
    }
  }
  s[i].x = m - s[i].w / 2;
  // One row beyond those searched, so it cannot collide with a text placed in them.
  s[i].row = kMaxRows + 1;
}

// The chain of a dimension in order (at most as many points as the table holds; a link outside the
// table or to a free record ends it).
std::vector<int32_t> ChainOf(int32_t first) {
  std::vector<int32_t> out;
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  for (int32_t e = first; static_cast<int32_t>(out.size()) < count && IsInElemTable(kDimElemType, e);) {
    const DimElem* p = RecAt<DimElem>(kDimElemType, e);
    if (p->head.state <= 0) break;
    out.push_back(e);
    e = p->nextLink;
  }
  return out;
}

bool LiveNote(int32_t note) { return IsInElemTable(kNoteType, note) && GetNoteRec(note)->state > 0; }

}  // namespace

// The names cross over: this one returns the marker's overshoot, on which PlaceDimTexts bases its
// gap, and MarkerDrawFactor returns its length factor.
double MarkerLenFactor(int16_t kind) { return DimMarkerOvershoot(kind); }
double MarkerDrawFactor(int16_t kind) { return DimMarkerLenFactor(kind); }

// Hands out the shared settings themselves, so a change applies from the next placement on.
// PlaceDimTexts divides them by 100, so they are percentages of the text height.
DimTextGaps& CurDimTextGaps() { return gGaps; }

// Sets only witnessStart, from the foot, the measured place, the length and the style. Nothing is
// stored, so the caller has to put the record back; styles outside 0 to 3 leave the start
// untouched.
void UpdDimElemPos(DimElem* p) {
  if (p == nullptr) return;
  const Coord P = p->measuredPt, F = p->pt;
  const double len = p->witnessLen;
  Coord dir{1, 0};
  if (IsInElemTable(kDimType, p->dim)) dir = RecAt<Dim>(kDimType, p->dim)->dir;
  const Coord perp{-dir.y, dir.x};
  switch (p->witnessStyle) {
    case 0:
    case 1: p->witnessStart = F; break;
    case 2: {
      const bool face = (p->ref.kind == 2 || p->ref.kind == 21) && (p->ref.part == 10 || p->ref.part == 20);
      Coord a{}, b{};
      bool haveWall = false;
      if (face && p->ref.kind == 2 && IsInElemTable(kWallType, p->ref.index)) {
        const Wall* w = RecAt<Wall>(kWallType, p->ref.index);
        if (IsInElemTable(kNodeType, w->begNode) && IsInElemTable(kNodeType, w->endNode)) {
          a = RecAt<Node>(kNodeType, w->begNode)->pos;
          b = RecAt<Node>(kNodeType, w->endNode)->pos;
          haveWall = true;
        }
      } else if (face && p->ref.kind == 21 && IsInElemTable(kWall2Type, p->ref.index)) {
        const Wall2* w = RecAt<Wall2>(kWall2Type, p->ref.index);
        a = w->begC;
        b = w->endC;
        haveWall = true;
      }
      if (haveWall) {
        const double dA = (a.x - F.x) * perp.x + (a.y - F.y) * perp.y;
        const double dB = (b.x - F.x) * perp.x + (b.y - F.y) * perp.y;
        // The wall's ends lie on opposite sides of the dimension line, or one lies on it, so no
        // witness line is needed and it starts at the foot.
        if (dA * dB <= 0) {
          p->witnessStart = F;
          break;
        }
        const double d = std::fabs(dA) < std::fabs(dB) ? dA : dB;
        if (std::fabs(d) < len) {
          p->witnessStart = F;
        } else {
          // The start lies len short of the nearer wall end, on that end's side. An end at 50 with
          // length 30 gives 20 from the foot, an end at -50 gives -20.
          const double t = d > 0 ? d - len : d + len;
          p->witnessStart = Coord{F.x + perp.x * t, F.y + perp.y * t};
        }
        break;
      }
      const double D = Dist(P, F);
      if (D < len) {
        p->witnessStart = F;
      } else {
        // The length counts from the measured place towards the foot: 80 apart with length 30, the
        // start is 30 from the measured place.
        p->witnessStart = Coord{P.x + (F.x - P.x) * len / D, P.y + (F.y - P.y) * len / D};
      }
      break;
    }
    case 3: {
      const double D = Dist(P, F);
      // Here the length counts from the foot. When foot and measured place coincide there is no
      // direction between them, so the line's perpendicular is used instead of dividing by almost
      // nothing.
      if (D > 0.0001) {
        p->witnessStart = Coord{F.x + (P.x - F.x) * len / D, F.y + (P.y - F.y) * len / D};
      } else {
        p->witnessStart = Coord{F.x + perp.x * len, F.y + perp.y * len};
      }
      break;
    }
    default: break;
  }
}

// Rows mean: -1 not placed yet, 0 beside the dimension line, 1 and up stacked away from it. A
// fixed text, with a second note or a place of its own, is not shifted by its neighbours.
void FitDimTexts(DimTextSlots* slots, int32_t n, double g, double h, bool kind13, bool onLine) {
  DimTextSlots& s = *slots;
  for (int32_t i = 2; i <= n; ++i) {
    s[i].row = -1;
    s[i].fixed = (s[i].extra != 0 || s[i].custom != 0) ? 1 : 0;
  }
  for (int32_t i = 2; i <= n; ++i) {
    if (kind13) {
      s[i].x = Centred(s, i);
      s[i].row = s[i].fixed;
      continue;
    }
    if (s[i].extra != 0 && s[i].custom == 0) s[i].x = Centred(s, i);
    if (s[i].fixed != 0) {
      s[i].row = onLine ? 1 : 0;
    } else if (s[i].pos - s[i - 1].pos - 2 * g >= s[i].w) {
      s[i].x = Centred(s, i);
      s[i].row = 0;
    }
  }
  if (kind13) return;
  // Texts too wide for their own interval first try a neighbouring one, left before right. With
  // onLine set this is skipped and they go straight to the groups.
  if (!onLine) {
    for (int32_t i = 2; i <= n; ++i) {
      if (s[i].row != -1) continue;
      // The room on the left.
      double L = 1e9;
      bool reduced = false;
      if (i > 2) {
        const double P = s[i - 1].pos - s[i - 2].pos;
        if (s[i - 1].row != 0) L = P - 2 * g - h;
        else if (s[i - 1].fixed == 0) L = P - 2 * g - h - s[i - 1].w - h;
        else L = (s[i - 1].pos - s[i - 1].x) - s[i - 1].w - h - g;
        // The text two slots back may have been moved right into the previous interval, where it
        // takes up room too.
        if (i >= 4 && s[i - 2].row == 0 && s[i - 1].fixed == 0 && s[i - 2].x > s[i - 2].pos) {
          L -= s[i - 2].w;
          reduced = true;
        }
      }
      if (s[i].w <= L) {
        s[i].x = s[i - 1].pos - s[i].w - g;
        s[i].row = 0;
        if (i > 2 && s[i - 1].row == 0 && s[i - 1].fixed == 0) {
          // The neighbour is centred again in what remains. Points at 0 and 100, g = 5, neighbour
          // width 20 and new text width 30: the new text starts at 65 and the neighbour at 25.
          s[i - 1].x = (s[i].x - s[i - 1].w + s[i - 2].pos + g + (reduced ? s[i - 2].w : 0.0)) / 2;
        }
        continue;
      }
      // The first text can leave its interval past the first point, which frees its width and one
      // gap for the third slot's text.
      if (i == 3 && s[2].row == 0 && s[2].fixed == 0 && s[3].w <= s[2].w + h + L) {
        s[3].x = s[2].pos - s[3].w - g;
        s[3].row = 0;
        s[2].x = s[1].pos - s[2].w - g;
        continue;
      }
      // The room on the right.
      double R = 1e9;
      if (i < n) {
        const double N = s[i + 1].pos - s[i].pos;
        if (s[i + 1].row != 0) R = N - 2 * g - h;
        else if (s[i + 1].fixed == 0) R = N - 2 * g - h - s[i + 1].w - h;
        else R = (s[i + 1].x - s[i].pos) - (h + g);
      }
      if (s[i].w <= R) {
        s[i].x = s[i].pos + g;
        s[i].row = 0;
        if (i < n && s[i + 1].row == 0 && s[i + 1].fixed == 0) {
          s[i + 1].x = (s[i].w + s[i].x + s[i + 1].pos - g - s[i + 1].w) / 2;
        }
        continue;
      }
      // The same exchange at the other end: the last text moves out past the last point to make
      // room.
      if (i == n - 1 && s[n].row == 0 && s[n].fixed == 0 && s[i].w <= s[n].w + h + R) {
        s[i].x = s[i].pos + g;
        s[i].row = 0;
        s[n].x = s[n].pos + g;
      }
    }
  }
  // Groups of the texts still unplaced.
  TextGroup r = NextTextGroup(s, 2, n, h);
  while (r.count > 0) {
    TextGroup t = NextTextGroup(s, r.last + 1, n, h);
    if (t.count > 0 && r.hi + h > t.lo) {
      // A single text in conflict with a group of up to three stays unplaced for now, so that the
      // small group keeps its simple one-row layout.
      if (r.count == 1 && t.count < 4) {
        r = t;
      } else if (t.count == 1 && r.count < 4) {
        SpreadTextGroup(slots, r, h);
        r = NextTextGroup(s, t.last + 1, n, h);
      } else {
        // Otherwise the two runs become one, and SpreadTextGroup can divide it over several rows.
        r.count += t.count;
        r.last = t.last;
        r.lo = std::min(r.lo, t.lo);
        r.hi = std::max(r.hi, t.hi);
      }
    } else {
      SpreadTextGroup(slots, r, h);
      r = t;
    }
  }
  // Comes last because PlaceTextOutside looks at the rows of texts already placed.
  for (int32_t i = 2; i <= n; ++i) {
    if (s[i].row < 0) PlaceTextOutside(slots, i, n, h);
  }
}

// Each text ends g before its own point. It stays in row 0 if it clears the previous point, else
// takes the lowest row whose last text ends more than h before it. With points at 100 and 120,
// width 30 and g = 5 it starts at 85 and is raised.
void StackDimTexts(DimTextSlots* slots, int32_t n, double g, double h, bool kind13) {
  DimTextSlots& s = *slots;
  double end[kMaxRows + 1];
  std::fill(std::begin(end), std::end(end), -1e25);
  for (int32_t i = 2; i <= n; ++i) {
    s[i].x = s[i].pos - s[i].w - g;
    if (s[i - 1].pos + g >= s[i].x && !kind13) {
      // Row 20 takes whatever rows 1 to 19 cannot, even where texts then overlap.
      int16_t o = kMaxRows;
      for (int16_t k = 1; k < kMaxRows; ++k) {
        if (s[i].x > end[k] + h) {
          o = k;
          break;
        }
      }
      s[i].row = o;
      end[o] = s[i].x + s[i].w;
    } else {
      s[i].row = 0;
    }
  }
}

void PlaceDimTexts(int32_t dimInd, int32_t n, DimTextSlots* slots) {
  if (!IsInElemTable(kDimType, dimInd) || slots == nullptr || n < 2 ||
      static_cast<int32_t>(slots->size()) < n + 1) {
    return;
  }
  DimTextSlots& s = *slots;
  Dim dim;
  std::memcpy(&dim, GetDimRec(dimInd), sizeof dim);
  const std::vector<int32_t> chain = ChainOf(dim.firstDimElem);
  if (static_cast<int32_t>(chain.size()) < n) return;
  const double pf = CurDrawScale().factor;
  const double tg = gGaps.textGap / 100, rg = gGaps.rowGap / 100;
  // The low four bits are the marker kind, the high four the text position: 0x21 gives k = 1 and
  // tp = 2.
  const int16_t k = static_cast<int16_t>(dim.markerByte & 0x0F);
  int16_t tp = static_cast<int16_t>(dim.markerByte >> 4);
  const DimElem* second = RecAt<DimElem>(kDimElemType, chain[1]);
  // The first note of the second point sets the text height for the whole chain; without a live
  // note it is 0.
  const double h = LiveNote(second->note1) ? RecAt<Note>(kNoteType, second->note1)->size * pf : 0.0;
  double g = MarkerLenFactor(k) * dim.markerSize * pf;
  if (tp == 1) g += 0.2 * dim.markerSize * pf;
  for (int32_t i = 2; i <= n; ++i) {
    // Filled here because FitDimTexts reads it, so it must come before the layout call.
    s[i].extra = LiveNote(RecAt<DimElem>(kDimElemType, chain[static_cast<size_t>(i - 1)])->note2) ? 1 : 0;
  }
  if (k == 13) tp = 1;
  if (dim.chainMode == 0) FitDimTexts(slots, n, g, h, k == 13, tp == 1);
  else StackDimTexts(slots, n, g, h, k == 13);
  // Offset of row 0 across the line: tg * h above it for tp 0, half a text height down for tp 1,
  // which centres the text on the line, and (1 + tg) * h down for tp 2, where further rows go down
  // as well.
  const double baseY = (tg - (tg + 0.5) * tp) * h;
  const double rowStep = (tp == 2 ? -1.0 : 1.0) * (1 + rg) * h;
  const DimElem* first = RecAt<DimElem>(kDimElemType, chain[0]);
  const Coord base = first->pt;
  double A = std::atan2(second->pt.y - base.y, second->pt.x - base.x);
  A = WrapAng2Pi(A);
  // Keeps texts from standing upside down: 120 degrees becomes 300 and 270 becomes 90, while 90
  // stays.
  if (A > kPi / 2 + 0.0001 && A < 3 * kPi / 2 + 0.0001) A += kPi;
  if (A >= 2 * kPi) A -= 2 * kPi;
  const Coord dir = dim.dir;
  // When the line runs leftwards or straight down the text reads against it. It then starts from
  // the other end, t.x + t.w, and its offset across changes sign.
  const bool forward = dir.x > 0.0001 || (std::fabs(dir.x) <= 0.0001 && dir.y > 0);
  const Coord perp{-dir.y, dir.x};
  // X runs along the line from the first foot and Y across it; a note that is not live is passed
  // over.
  auto place = [&](int32_t noteInd, double X, double Y) {
    if (!LiveNote(noteInd)) return;
    Note note;
    std::memcpy(&note, GetNoteRec(noteInd), sizeof note);
    note.pos = Coord{base.x + X * dir.x + Y * perp.x, base.y + X * dir.y + Y * perp.y};
    note.angle = A;
    PutNoteRec(noteInd, &note);
  };
  for (int32_t i = 1; i <= n; ++i) {
    DimElem p;
    std::memcpy(&p, GetDimElemRec(chain[static_cast<size_t>(i - 1)]), sizeof p);
    // The texts are now in place, so mode 0 of UpdDimTexts will not renew this one again until the
    // mark is set anew.
    p.linkChanged = 0;
    if (i >= 2) {
      const DimTextSlot& t = s[i];
      const double lift = (tp == 1 && t.row > 0) ? 0.2 * h : 0.0;
      double X = forward ? t.x : t.x + t.w;
      double Y = forward ? baseY + t.row * rowStep + lift : -(baseY + t.row * rowStep) - lift;
      // With a second note the value goes above the line and the second note below it, centred
      // between the points by its own width.
      if (t.extra != 0) {
        Y = forward ? tg * h : -tg * h;
        const double w2 = RecAt<Note>(kNoteType, p.note2)->width * pf;
        const double S = (s[i - 1].pos + t.pos) / 2 + (forward ? -w2 / 2 : w2 / 2);
        place(p.note2, S, forward ? -(1 + tg) * h : (1 + tg) * h);
      }
      // A text with its own place keeps its stored offset across the line; its offset along the
      // line came in through the slot's x.
      if (p.flag193 != 0) Y = forward ? p.textOffset[1] : -p.textOffset[1];
      place(p.note1, X, Y);
    }
    PutDimElemRec(chain[static_cast<size_t>(i - 1)], &p);
  }
}

// The mode decides which values are formatted again: 0 those marked as changed, 1 those whose
// value or link differs, 3 all of them. Modes 2 and 4 format none but drop the texts' own places.
void UpdDimTexts(int32_t dimInd, int16_t mode) {
  if (!IsInElemTable(kDimType, dimInd) || GetDimRec(dimInd)->state <= 0) return;
  Dim dim;
  std::memcpy(&dim, GetDimRec(dimInd), sizeof dim);
  const std::vector<int32_t> chain = ChainOf(dim.firstDimElem);
  const int32_t n = static_cast<int32_t>(chain.size());
  if (n < 2) return;
  DimTextSlots s(static_cast<size_t>(n) + 1);
  const double pf = CurDrawScale().factor;
  DimStandard std;
  GetCurDimStandard(&std);
  for (int32_t i = 2; i <= n; ++i) {
    const int32_t qi = chain[static_cast<size_t>(i - 1)];
    DimElem q;
    std::memcpy(&q, GetDimElemRec(qi), sizeof q);
    const Coord prevFoot = RecAt<DimElem>(kDimElemType, chain[static_cast<size_t>(i - 2)])->pt;
    const double l = std::hypot(q.pt.x - prevFoot.x, q.pt.y - prevFoot.y);
    s[i].pos = s[i - 1].pos + l;
    // With points at 0, 30 and 50 the third shows 50 when the chain runs from its start, and 20
    // when each interval counts alone.
    const double m = dim.chainMode != 0 ? s[i].pos : l;
    bool renew = false;
    switch (mode) {
      case 0: renew = q.linkChanged != 0; break;
      case 1: renew = std::fabs(q.lastValue - m) > 1e-6 || q.prevLink2 != q.prevLink; break;
      case 3: renew = true; break;
      case 2:
      case 4: q.flag193 = 0; break;
      default: break;
    }
    // Updated only after the switch, since mode 1 compares against the former values.
    q.prevLink2 = q.prevLink;
    q.lastValue = m;
    // A renewed text gives up its own place and is laid out with the others.
    if (renew) q.flag193 = 0;
    if (q.flag193 != 0) {
      s[i].x = q.textOffset[0] + s[i].pos;
      s[i].custom = 1;
    }
    if (LiveNote(q.note1)) {
      Note note;
      std::memcpy(&note, GetNoteRec(q.note1), sizeof note);
      if (renew) {
        double w = 0.0;
        FormatDimValue(&std.entries[kDimUseLinear], &std.angle, m, &note, &w);
        PutNoteRec(q.note1, &note);
        s[i].w = w;
      } else {
        // The width kept in the note is in paper units and needs the scale; the one FormatDimValue
        // returns is used as it is.
        s[i].w = note.width * pf;
      }
    }
    // Only windows (kind 5) and doors (kind 8) have their second value renewed, and both are read
    // through the Wind layout.
    if (renew && LiveNote(q.note2) && (q.ref.kind == 5 || q.ref.kind == 8)) {
      const ElemTypeCode t = q.ref.kind == 5 ? kWindType : kDoorType;
      if (IsInElemTable(t, q.ref.index)) {
        Wind opening;
        std::memcpy(&opening, GetElemRec(t, q.ref.index), sizeof opening);
        Note second;
        std::memcpy(&second, GetNoteRec(q.note2), sizeof second);
        double w2 = 0.0;
        FormatDimValue(&std.entries[kDimUseLinear], &std.angle,
                       GetOpeningSecondValue(opening, dim.openingHeightSrc != 0, q.lastValue), &second, &w2);
        PutNoteRec(q.note2, &second);
      }
    }
    PutDimElemRec(qi, &q);
  }
  // Placement reads the points and notes from the tables again, so the loop has to have stored
  // them all by now.
  PlaceDimTexts(dimInd, n, &s);
}
