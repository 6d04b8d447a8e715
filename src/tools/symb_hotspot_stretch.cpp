/*
 * Resizes a placed symbol by one of its hotspots. FindStretchHotspots picks the grabbed hotspot
 * and its opposites in x and y as indices into the symbol's hotspot list, DragSymbHotspot asks for
 * the new place without touching the symbol, and StretchSymbByHotspot changes the size factors,
 * mirroring, angle and position. An opposite of -1 means that this axis is not stretched.
 * Measuring is done in the symbol's local axes, while points passed in and out are model points.
 * The indices hold only as long as the part makes its hotspots in the same order.
 */
#include "tools/symb_hotspot_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "plandraw/symbol_draw.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/input_steps.h"
#include "tools/snap_dirs.h"
#include "windows/prompt_stack.h"

namespace {

// Serves both as the length tolerance for hotspots and as the smallest size factor a stretch may
// give.
constexpr double kEps = 0.0001;

// An unknown kind gives 0, which ReadInst turns into a failure.
ElemTypeCode SymbHotspotStretchTypeOf(int16_t kind) {
  return kind == 3 ? kSymbType : kind == 4 ? kLightType : kind == 5 ? kVirtSyType : 0;
}

bool ReadInst(int32_t ind, int16_t kind, Symb* out) {
  const ElemTypeCode type = SymbHotspotStretchTypeOf(kind);
  if (type == 0 || ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return out->head.state > 0;
}

// FetchSymbHotspots hands over a new[] array; it is copied and deleted here. An empty list counts
// as a failure, so callers can index it after their range checks.
bool FetchList(int32_t ind, int16_t kind, std::vector<Coord>* out) {
  Coord* pts = nullptr;
  int32_t n = 0;
  if (!FetchSymbHotspots(ind, kind, &pts, &n)) return false;
  out->assign(pts, pts + n);
  delete[] pts;
  return !out->empty();
}

// The local box of the placed symbol (its size factors applied).
bool LocalBox(int32_t ind, const Symb& rec, int16_t kind, Box* box) {
  // The corners come in model coordinates. Turning each into local axes before taking the extremes
  // gives the symbol's own width and depth, not those of its rotated outline.
  Coord c[4];
  if (!CalcVisObjCorners(ind, &rec, kind, c)) return false;
  *box = Box{1e300, 1e300, -1e300, -1e300};
  for (Coord p : c) {
    ToSymbLocal(&rec, &p);
    box->xMin = std::min(box->xMin, p.x);
    box->yMin = std::min(box->yMin, p.y);
    box->xMax = std::max(box->xMax, p.x);
    box->yMax = std::max(box->yMax, p.y);
  }
  return true;
}

// Negative indices pass, since they stand for no opposite; grabbed must be tested against 0
// separately.
bool IndexOk(int16_t k, size_t n) { return k < 0 || static_cast<size_t>(k) < n; }

}  // namespace

// Undoes the placement in reverse order: position, rotation, then mirroring. With pos (10, 0), a
// quarter turn and no mirroring, model point (10, 5) becomes local (5, 0). The size factors are
// not divided out, so local lengths are those of the placed symbol.
void ToSymbLocal(const Symb* rec, Coord* pt) {
  const double dx = pt->x - rec->pos.x, dy = pt->y - rec->pos.y;
  const double s = std::sin(-rec->angle), c = std::cos(-rec->angle);
  pt->x = c * dx - s * dy;
  pt->y = s * dx + c * dy;
  if (rec->mirror != 0) pt->x = -pt->x;
}

// Exact inverse of ToSymbLocal, so mirroring must come first here. The local (5, 0) of that
// example returns to (10, 5).
void SymbLocalToModel(const Symb* rec, Coord* pt) {
  Coord p = *pt;
  if (rec->mirror != 0) p.x = -p.x;
  const double s = std::sin(rec->angle), c = std::cos(rec->angle);
  pt->x = rec->pos.x + c * p.x - s * p.y;
  pt->y = rec->pos.y + s * p.x + c * p.y;
}

// On success the caller owns *pts and must delete[] it, even with a count of 0, when one unused
// element is allocated. On failure it is null.
bool FetchSymbHotspots(int32_t ind, int16_t kind, Coord** pts, int32_t* count) {
  *pts = nullptr;
  *count = 0;
  Symb rec;
  if (!ReadInst(ind, kind, &rec)) return false;
  tb::Handle h = NewHdl(0);
  if (h == nullptr) return false;
  int32_t n = 0, second = 0;
  DrwLibPartSymbol(kind, ind, 0, 1, 0, &n, &second, h);
  const int32_t held = GetHdlSize(h) / static_cast<int32_t>(sizeof(Coord));
  // The reported count is limited to what the block really holds, so the copy below cannot read
  // past its end.
  n = std::clamp(n, 0, held);
  *pts = new Coord[static_cast<size_t>(n > 0 ? n : 1)];
  std::memcpy(*pts, *h, static_cast<size_t>(n) * sizeof(Coord));
  *count = n;
  DisposeHdl(h);
  return true;
}

bool FindStretchHotspots(int32_t ind, int16_t kind, Coord pt, const Coord3D* pt3D, int16_t* grabbed, int16_t* xOpp,
                         int16_t* yOpp) {
  *grabbed = *xOpp = *yOpp = -1;
  if (pt3D != nullptr) pt = Coord{pt3D->x, pt3D->y};
  if (kind < 3 || kind > 5) return false;
  Symb rec;
  if (!ReadInst(ind, kind, &rec)) return false;
  // A virtual symbol takes part only when it stands for a window (11) or a door (12).
  if (kind == 5 && rec.vsTypeCode != 11 && rec.vsTypeCode != 12) return false;
  Box box;
  if (!LocalBox(ind, rec, kind, &box)) return false;
  const double width = box.xMax - box.xMin, depth = box.yMax - box.yMin;
  std::vector<Coord> hs;
  // The indices are returned as int16_t, so a longer list could not be addressed.
  if (!FetchList(ind, kind, &hs) || hs.size() > 32767) return false;
  for (Coord& h : hs) ToSymbLocal(&rec, &h);
  ToSymbLocal(&rec, &pt);
  for (size_t k = 0; k < hs.size() && *grabbed < 0; ++k) {
    if (EqualCoord(&hs[k], &pt)) *grabbed = static_cast<int16_t>(k);
  }
  if (*grabbed < 0) return false;
  // The opposite across an axis is the first hotspot at the symbol's width (depth) from the point on
  // that axis; one level with the point on the other axis is preferred, so that the corner beside the
  // grabbed one is found whatever order the part makes its hotspots in.
  auto across = [&](bool onX, double size) -> int16_t {
    // An axis without extent has no opposite; otherwise hotspots level with the point would match
    // a size of 0.
    if (size <= kEps) return -1;
    int16_t first = -1;
    for (size_t k = 0; k < hs.size(); ++k) {
      const double d = onX ? hs[k].x - pt.x : hs[k].y - pt.y, other = onX ? hs[k].y - pt.y : hs[k].x - pt.x;
      // For a width of 2 and the point at (0, 0), a hotspot at (2, 1) is only remembered, while a
      // later one at (2, 0) is returned at once.
      if (std::fabs(std::fabs(d) - size) >= kEps) continue;
      if (std::fabs(other) < kEps) return static_cast<int16_t>(k);
      if (first < 0) first = static_cast<int16_t>(k);
    }
    return first;
  };
  *xOpp = across(true, width);
  *yOpp = across(false, depth);
  return *xOpp >= 0 || *yOpp >= 0;
}

// On an axis with an opposite the rectangle runs from the grabbed hotspot to it; on the other axis
// it spans the whole local box. swapEnds exchanges the two ends in rect and so the order of
// corners. rect stays in local axes, while corners and fixed are model points; these two may be
// null.
bool GetSymbStretchBox(int32_t ind, int16_t kind, int16_t grabbed, int16_t xOpp, int16_t yOpp, Coord rect[2],
                       Coord corners[4], Coord* fixed, bool swapEnds) {
  Symb rec;
  if (!ReadInst(ind, kind, &rec)) return false;
  std::vector<Coord> hs;
  if (!FetchList(ind, kind, &hs)) return false;
  if (grabbed < 0 || !IndexOk(grabbed, hs.size()) || !IndexOk(xOpp, hs.size()) || !IndexOk(yOpp, hs.size())) {
    return false;
  }
  for (Coord& h : hs) ToSymbLocal(&rec, &h);
  Box box;
  if (!LocalBox(ind, rec, kind, &box)) return false;
  Coord p1 = hs[static_cast<size_t>(grabbed)], p2 = p1;
  if (xOpp >= 0) p2.x = hs[static_cast<size_t>(xOpp)].x;
  else {
    p1.x = box.xMin;
    p2.x = box.xMax;
  }
  if (yOpp >= 0) p2.y = hs[static_cast<size_t>(yOpp)].y;
  else {
    p1.y = box.yMin;
    p2.y = box.yMax;
  }
  if (swapEnds) std::swap(p1, p2);
  rect[0] = p1;
  rect[1] = p2;
  Coord c[4] = {{p1.x, p1.y}, {p2.x, p1.y}, {p2.x, p2.y}, {p1.x, p2.y}};
  if (xOpp >= 0 && yOpp < 0) std::rotate(c, c + 3, c + 4);  // corner 3 becomes corner 0
  const Coord g = hs[static_cast<size_t>(grabbed)];
  // The fixed point takes the opposite's coordinate on a stretched axis and the grabbed hotspot's
  // own on the other. After a swap the opposite's values are in p1, so fixed comes out the same
  // either way.
  Coord f{xOpp >= 0 ? p2.x : g.x, yOpp >= 0 ? p2.y : g.y};
  if (swapEnds) f = Coord{xOpp >= 0 ? p1.x : g.x, yOpp >= 0 ? p1.y : g.y};
  for (int k = 0; k < 4; ++k) {
    SymbLocalToModel(&rec, &c[k]);
    if (corners != nullptr) corners[k] = c[k];
  }
  SymbLocalToModel(&rec, &f);
  if (fixed != nullptr) *fixed = f;
  return true;
}

// Without opposites this is the grabbed hotspot itself. With them it takes their local coordinate
// on their axis: grabbed (0, 0) and an x opposite at (4, 1) give local (4, 0). On failure x is
// kHotspotFailMark, which callers detect by comparing with kHotspotFailX.
Coord GetSymbHotspotPos(Coord* out, int16_t kind, int32_t ind, int16_t grabbed, int16_t xOpp, int16_t yOpp) {
  Coord fail{kHotspotFailMark, 0.0};
  *out = fail;
  Symb rec;
  std::vector<Coord> hs;
  if (!ReadInst(ind, kind, &rec) || !FetchList(ind, kind, &hs)) return *out;
  if (grabbed < 0 || !IndexOk(grabbed, hs.size()) || !IndexOk(xOpp, hs.size()) || !IndexOk(yOpp, hs.size())) {
    return *out;
  }
  Coord p = hs[static_cast<size_t>(grabbed)];
  if (xOpp >= 0 || yOpp >= 0) {
    ToSymbLocal(&rec, &p);
    if (xOpp >= 0) {
      Coord q = hs[static_cast<size_t>(xOpp)];
      ToSymbLocal(&rec, &q);
      p.x = q.x;
    }
    if (yOpp >= 0) {
      Coord q = hs[static_cast<size_t>(yOpp)];
      ToSymbLocal(&rec, &q);
      p.y = q.y;
    }
    SymbLocalToModel(&rec, &p);
  }
  *out = p;
  return p;
}

// newPt is where the moving corner goes: the grabbed hotspot, or with swapEnds the opposite one.
// The size is changed first and the symbol is then shifted until that corner lies on newPt.
bool StretchSymbByHotspot(int32_t ind, int16_t kind, int16_t grabbed, int16_t xOpp, int16_t yOpp, Coord newPt,
                          bool swapEnds) {
  Symb rec;
  if (!ReadInst(ind, kind, &rec)) return false;
  Coord n = newPt;
  ToSymbLocal(&rec, &n);
  Coord r[2], corners[4], fixed{};
  if (!GetSymbStretchBox(ind, kind, grabbed, xOpp, yOpp, r, corners, &fixed, swapEnds)) return false;
  // r[0] is the moving corner.
  const double oldW = std::fabs(r[1].x - r[0].x), oldH = std::fabs(r[1].y - r[0].y);
  Coord m = r[0];
  if (xOpp >= 0) m.x = n.x;
  if (yOpp >= 0) m.y = n.y;
  // An axis is reversed when the moving corner went across the fixed one.
  const bool xRev = (r[0].x - r[1].x) * (m.x - r[1].x) < 0.0;
  const bool yRev = (r[0].y - r[1].y) * (m.y - r[1].y) < 0.0;
  const double newW = std::fabs(r[1].x - m.x), newH = std::fabs(r[1].y - m.y);
  Symb out = rec;
  // A half turn reverses both axes and mirroring reverses x alone. So y alone needs both, x alone
  // only the mirroring, and both axes together only the turn.
  if (yRev) {
    out.angle -= kPi;
    if (out.angle < 0.0) out.angle += 2.0 * kPi;
  }
  if (xRev != yRev) out.mirror = out.mirror != 0 ? 0 : 1;
  const double fx = xOpp >= 0 && oldW > kEps ? newW / oldW : 1.0;
  const double fy = yOpp >= 0 && oldH > kEps ? newH / oldH : 1.0;
  // A size that would collapse is refused before anything is stored.
  if (fx < kEps || fy < kEps) return false;
  out.sizeX *= fx;
  out.sizeY *= fy;
  const ElemTypeCode type = SymbHotspotStretchTypeOf(kind);
  Symb* stored = reinterpret_cast<Symb*>(GetElemRec(type, ind));
  // The changed record has to be stored now, because GetSymbHotspotPos measures the stored symbol;
  // keep allows going back if that fails.
  const Symb keep = *stored;
  *stored = out;
  UpdElemCheckSum(stored, false);
  Coord at{};
  if (swapEnds) GetSymbHotspotPos(&at, kind, ind, grabbed, xOpp, yOpp);
  else GetSymbHotspotPos(&at, kind, ind, grabbed, -1, -1);
  if (at.x > kHotspotFailX) {
    *stored = keep;
    UpdElemCheckSum(stored, false);
    return false;
  }
  stored = reinterpret_cast<Symb*>(GetElemRec(type, ind));
  // Shifts by what the measured corner lacks: measured at x = 9 with newPt at x = 12, the position
  // moves by 3.
  stored->pos = Coord{stored->pos.x + newPt.x - at.x, stored->pos.y + newPt.y - at.y};
  UpdElemCheckSum(stored, false);
  // The extent depends on the position, so it follows the shift, and the checksum is renewed after
  // it.
  UpdObjExtent(ind, stored, kind);
  UpdElemCheckSum(GetElemRec(type, ind), false);
  return true;
}

// Only asks for the point: in->out is written when the input was completed and otherwise keeps its
// value. The guide lines are removed in both cases.
bool DragSymbHotspot(int32_t ind, int16_t kind, SymbHotspotInput* in) {
  if (in == nullptr) return false;
  Coord r[2], corners[4], fixed{};
  const bool boxOk = GetSymbStretchBox(ind, kind, in->grabbed, in->xOpp, in->yOpp, r, corners, &fixed, true);
  // A failed box is given the fail mark too, so one test below covers both ways of having no fixed
  // point.
  if (!boxOk) fixed = Coord{kHotspotFailMark, 0.0};
  if (fixed.x > kHotspotFailX) {
    // No fixed point: only a guide at the clicked point.
    AddGuideLine(in->clicked, Coord{in->clicked.x + 1.0, in->clicked.y}, nullptr, nullptr, true, false, 0);
  } else {
    AddGuideLine(fixed, in->clicked, nullptr, nullptr, true, false, 0);
    AddPerpGuideLine(fixed, in->clicked, true);
  }
  PushPrompt(522, 30, 1);
  Coord pt = in->clicked;
  SnapInfo snap{};
  const uint8_t done = InputPointFrom(in->clicked, &pt, SnapInfo{}, &snap, nullptr);
  PopPrompt();
  ClearGuideLines();
  if (done == 0) return false;
  in->out = pt;
  return true;
}
