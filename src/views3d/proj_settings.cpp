/*
 * Runs the projection settings as a loop between two modal dialogs, perspective and parallel, and
 * puts everything back on Cancel. The perspective dialog shows the plan window's drawing in a
 * preview, with the camera, target, view cone and sun drawn over it in XOR mode. Its state lives
 * in gPer, while heights, cone, roll and sun angles are kept in the dialog items. Edited items are
 * queued by their callbacks and handled after each dialog event. The XOR marks bind the order of
 * calls: a mark is erased with its old values before these change, then computed and drawn again.
 */
#include "views3d/proj_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/view3d_access.h"
#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/platform_helpers.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "geom/sun_position.h"
#include "plandraw/disp_list.h"
#include "planfile/view_keyframes.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/parallel_dlg.h"
#include "views3d/sun_position_dlg.h"
#include "windows/color_palettes.h"
#include "windows/image_worlds.h"
#include "platform/toolbox/pictures.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kPerspDlg = 1205;
// These are the item numbers of the dialog's layout; the font loops in PerspSettingsDlg use plain
// numbers from the same numbering, so renumbering touches both.
enum : int16_t {
  kPerOK = 1,
  kPerCancel = 2,
  kPerPreview = 5,
  kPerCamZ = 6,
  kPerTgtZ = 7,
  kPerDist = 8,
  kPerDir = 9,
  kPerCone = 10,
  kPerRoll = 11,
  kPerSunAlt = 12,
  kPerSunAz = 13,
  kPerSun = 24,
  kPerParallel = 25,
};
// Held during a press in the preview: the drag key moves the camera, the right-hand Alt the target.
constexpr int16_t kCameraKey = tb::kDragKeyCode, kTargetKey = tb::kRightOptionKeyCode;
// Serves both as the smallest usable camera distance and as the smallest change of the sun's
// angle, in degrees.
constexpr double kPerEps = 0.0001;
constexpr double kPerDegPerRad = 57.29577951308232;
constexpr int16_t kPlanWinKind = 20;

// The mapping has two stages. kx, ky, xo and yo relate plan coordinates to plan window pixels; s,
// oh and ov take those pixels into the preview. cam and tgt hold only x and y. The Shown flags
// tell whether an XOR mark is on the screen now, so whether another call would erase it or draw
// it.
struct PerspState {
  tb::DialogPtr dialog = nullptr;
  tb::Rect prev{};
  tb::Point centre{};
  bool mapped = false;  // the plan mapping has a finite scale
  double kx = 1, ky = 1, xo = 0, yo = 0;
  double s = 1, oh = 0, ov = 0;
  Coord cam{}, tgt{};
  double lastDist = 0;
  tb::Point camPt{}, tgtPt{}, cone[2]{};
  tb::Rect tgtRect{}, sunRect{};
  tb::Point sunAnchor{};
  bool marksShown = false, coneShown = false, sunShown = false;
};
PerspState gPer;

// The key map is a bit array: code 58 is bit 2 of byte 7.
bool KeyIsDown(int16_t code) {
  tb::KeyMap keys{};
  tb::GetKey(keys);
  return (keys[code >> 3] & (1u << (code & 7))) != 0;
}

// Saturates instead of wrapping, so a far-off point stays on its side of the preview. The negated
// first test also catches NaN, which gives -32768.
int16_t Round16(double x) {
  if (!(x > -32768.0)) return -32768;
  if (x > 32767.0) return 32767;
  return static_cast<int16_t>(std::lround(x));
}

// With kx 0.1, xo 0, s 0.5 and oh 10, x = 20 is plan pixel 200 and preview position 110. y is
// subtracted from yo because pixels count downwards. Point takes v before h.
tb::Point ToPreview(Coord p) {
  return tb::Point{Round16((gPer.yo - p.y) / gPer.ky * gPer.s + gPer.ov), Round16((p.x - gPer.xo) / gPer.kx * gPer.s + gPer.oh)};
}

// The inverse of ToPreview without the rounding. It divides by s, so it is called only once mapped
// is known to be true.
Coord FromPreview(tb::Point p) {
  return Coord{(p.h - gPer.oh) / gPer.s * gPer.kx + gPer.xo, gPer.yo - (p.v - gPer.ov) / gPer.s * gPer.ky};
}

// The plan window's mapping (the top of its zoom history over its drawing rectangle) and the
// preview's, which fits the plan's drawing rectangle into the preview, centred.
void SetUpMapping() {
  // The flag is cleared first, so each early return leaves the dialog usable without plan, camera
  // or target marks.
  gPer.mapped = false;
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  ViewHolder* holder = plan != nullptr ? GetViewHolder(plan) : nullptr;
  if (holder == nullptr || holder->view == nullptr ||
      tb::GetHandleSize(holder->view) < static_cast<int32_t>(sizeof(ViewState))) {
    return;
  }
  ViewState view{};
  std::memcpy(&view, *holder->view, sizeof view);
  // The zoom count is held to 1 up to the history length: a count of 3 takes entry 2, a count of 0
  // takes entry 0.
  const int32_t top = std::max<int32_t>(std::min<int32_t>(view.zoomCount, kZoomHistoryLen), 1) - 1;
  const Box box = view.zoomHist[top];
  const tb::Rect r = GetWinDrawRect(plan, kPlanWinKind);
  const double w = r.right - r.left, h = r.bottom - r.top;
  // A drawing rectangle without width or height gives no finite mapping: the frame only.
  if (w <= 0 || h <= 0 || !(box.xMax > box.xMin) || !(box.yMax > box.yMin)) return;
  // Chosen so that the rectangle's left edge maps to xMin and its bottom edge to yMin.
  gPer.kx = (box.xMax - box.xMin) / w;
  gPer.ky = (box.yMax - box.yMin) / h;
  gPer.xo = box.xMin - r.left * gPer.kx;
  gPer.yo = box.yMin + r.bottom * gPer.ky;
  const double pw = gPer.prev.right - gPer.prev.left, ph = gPer.prev.bottom - gPer.prev.top;
  // The smaller scale wins so that the whole plan fits. A plan of 800 by 600 in a preview of 200
  // by 100 has sH 0.25 and sV 0.167: the height is filled and 33 pixels stay free on either side.
  const double sH = pw / w, sV = ph / h;
  if (sV > sH) {
    gPer.s = sH;
    gPer.oh = gPer.prev.left - sH * r.left;
    gPer.ov = gPer.prev.top + (ph - h * sH) / 2 - r.top * sH;
  } else {
    gPer.s = sV;
    gPer.ov = gPer.prev.top - r.top * sV;
    gPer.oh = gPer.prev.left + (pw - w * sV) / 2 - r.left * sV;
  }
  gPer.mapped = std::isfinite(gPer.kx) && std::isfinite(gPer.ky) && gPer.s > 0;
}

void ClipToPreview() { tb::ClipRect(&gPer.prev); }
void ClipToPort() { tb::ClipRect(&gPer.dialog->portRect); }

// Drawing twice at the same place restores the pixels. The points are computed from cam and tgt on
// each call, so the erasing call must come before either changes. camPt and tgtRect are also what
// HitTestPreview tests against. Without a mapping nothing is drawn and the flag stays as it is.
void XorCamTarget() {
  if (!gPer.mapped) return;
  ClipToPreview();
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  gPer.camPt = ToPreview(gPer.cam);
  gPer.tgtPt = ToPreview(gPer.tgt);
  tb::MoveTo(gPer.camPt.h, gPer.camPt.v);
  tb::LineTo(gPer.tgtPt.h, gPer.tgtPt.v);
  gPer.tgtRect = tb::Rect{static_cast<int16_t>(gPer.tgtPt.v - 6), static_cast<int16_t>(gPer.tgtPt.h - 6),
                          static_cast<int16_t>(gPer.tgtPt.v + 6), static_cast<int16_t>(gPer.tgtPt.h + 6)};
  tb::FrameOval(&gPer.tgtRect);
  tb::PenNormal();
  ClipToPort();
  gPer.marksShown = !gPer.marksShown;
}

// Finds the two far corners of the cone, at right angles to the line of sight beside the target.
// The distance includes the height difference. Camera (0, 0), target (0, 10), equal heights and a
// cone of 90 degrees give w = 10 and corners (10, 10) and (-10, 10).
void CalcViewCone() {
  const double dz = GetDItemValue(kPerTgtZ) - GetDItemValue(kPerCamZ);
  const double dx = gPer.tgt.x - gPer.cam.x, dy = gPer.tgt.y - gPer.cam.y;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double w = d * std::tan(GetDItemValue(kPerCone) / 2 / kPerDegPerRad);
  const double t = std::atan2(dy, dx) - M_PI / 2;
  gPer.cone[0] = ToPreview(Coord{gPer.tgt.x + w * std::cos(t), gPer.tgt.y + w * std::sin(t)});
  gPer.cone[1] = ToPreview(Coord{gPer.tgt.x - w * std::cos(t), gPer.tgt.y - w * std::sin(t)});
}

// The corners come from the last CalcViewCone but the camera point from the current cam, so erase
// before moving the camera and before calculating new corners.
void XorViewCone() {
  if (!gPer.mapped) return;
  ClipToPreview();
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  tb::PenSize(2, 2);
  const tb::Point cam = ToPreview(gPer.cam);
  tb::MoveTo(gPer.cone[0].h, gPer.cone[0].v);
  tb::LineTo(cam.h, cam.v);
  tb::LineTo(gPer.cone[1].h, gPer.cone[1].v);
  tb::PenNormal();
  ClipToPort();
  gPer.coneShown = !gPer.coneShown;
}

// The sun mark's anchor: where the ray from the preview's centre in the azimuth's direction meets
// the preview frame.
void PlaceSunMark() {
  // The angle runs anticlockwise from the right, hence the minus for v. The nearer frame side
  // gives t: with half sizes 100 and 50 and 30 degrees, t is min(115.5, 100) = 100, which lands 87
  // right and 50 up, on the top edge. A component near 0 never meets its side and is left out to
  // avoid the division.
  const double a = GetDItemValue(kPerSunAz) / kPerDegPerRad;
  const double w = (gPer.prev.right - gPer.prev.left) / 2.0, h = (gPer.prev.bottom - gPer.prev.top) / 2.0;
  const double c = std::cos(a), s = std::sin(a);
  double t = 1e9;
  if (std::fabs(c) > 1e-12) t = std::min(t, w / std::fabs(c));
  if (std::fabs(s) > 1e-12) t = std::min(t, h / std::fabs(s));
  gPer.sunAnchor = tb::Point{Round16(gPer.centre.v - s * t), Round16(gPer.centre.h + c * t)};
  gPer.sunRect = tb::Rect{static_cast<int16_t>(gPer.sunAnchor.v - 16), static_cast<int16_t>(gPer.sunAnchor.h - 16),
                          static_cast<int16_t>(gPer.sunAnchor.v + 16), static_cast<int16_t>(gPer.sunAnchor.h + 16)};
}

// Uses only what PlaceSunMark stored, so it erases correctly as long as that has not run again. It
// needs no plan mapping, so the sun can be set without a plan window.
void XorSunMark() {
  ClipToPreview();
  tb::PenNormal();
  tb::PenMode(tb::patXor);
  const tb::Rect& r = gPer.sunRect;
  tb::Rect disc = r;
  tb::InsetRect(&disc, 12, 12);
  tb::FrameOval(&disc);
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  for (int k = 0; k < 16; ++k) {
    const double a = (k + 0.5) * M_PI / 8;
    const double c = std::cos(a), s = std::sin(a);
    // Stretches each ray to a square of half size 15.5 rather than a circle, so the rays fill the
    // mark's rectangle.
    const double reach = 15.5 / std::max(std::fabs(c), std::fabs(s));
    tb::MoveTo(Round16(cx + c * reach), Round16(cy - s * reach));
    tb::LineTo(Round16(cx + c * 7), Round16(cy - s * 7));
  }
  tb::PenPat(&tb::qd.gray);
  tb::MoveTo(gPer.centre.h, gPer.centre.v);
  tb::LineTo(gPer.sunAnchor.h, gPer.sunAnchor.v);
  tb::PenNormal();
  ClipToPort();
  gPer.sunShown = !gPer.sunShown;
}

// The distance is measured in plan, without heights. lastDist must follow the shown value, since
// an edit of the distance or direction starts from it.
void ShowCamDistance() {
  gPer.lastDist = std::hypot(gPer.cam.x - gPer.tgt.x, gPer.cam.y - gPer.tgt.y);
  SetDItemValue(kPerDist, false, gPer.lastDist);
}

// The direction is the one from the target to the camera, shown from 0 up to 360: a camera
// straight below the target in plan gives -90, shown as 270.
void ShowCamDirection() {
  double a = std::atan2(gPer.cam.y - gPer.tgt.y, gPer.cam.x - gPer.tgt.x) * kPerDegPerRad;
  if (a < 0) a += 360;
  SetDItemValue(kPerDir, false, a);
}

// ---- The plan's drawing replayed into the preview ----

// A plan pixel point in the preview.
tb::Point PlanPixToPreview(double h, double v) { return tb::Point{Round16(v * gPer.s + gPer.ov), Round16(h * gPer.s + gPer.oh)}; }

// Copies a value out of a record only when it lies wholly inside; on false the output is
// untouched. The copy also allows for offsets that are not aligned for the type.
template <typename T>
bool ReadAt(const uint8_t* rec, int32_t size, int32_t at, T* out) {
  if (at < 0 || at + static_cast<int32_t>(sizeof(T)) > size) return false;
  std::memcpy(out, rec + at, sizeof(T));
  return true;
}

void PreviewLine(tb::Point a, tb::Point b) {
  tb::MoveTo(a.h, a.v);
  tb::LineTo(b.h, b.v);
}

void PointLine(const uint8_t* rec, int32_t size, int32_t at) {
  tb::Point a{}, b{};
  if (!ReadAt(rec, size, at, &a) || !ReadAt(rec, size, at + 4, &b)) return;
  PreviewLine(PlanPixToPreview(a.h, a.v), PlanPixToPreview(b.h, b.v));
}

// Polygons of 16-byte entries (plan pixels): a contour count, then per contour its point count, an
// entry passed over and the points, drawn as open lines. A contour of fewer than two points, or one
// reaching past the entries, ends the polygon; one polygon only with single.
void PreviewPolygons(const uint8_t* rec, int32_t size, int32_t from, int32_t entries, bool single) {
  // An entry is two doubles, 16 bytes, which carry either a count or a point.
  auto entry = [&](int32_t i, double* x, double* y) {
    return ReadAt(rec, size, from + 16 * i, x) && ReadAt(rec, size, from + 16 * i + 8, y);
  };
  int32_t i = 0;
  while (i < entries) {
    double first = 0, second = 0;
    if (!entry(i, &first, &second)) return;
    ++i;
    const double contours = std::isfinite(first) ? std::trunc(first) : 0;
    for (double c = 0; c < contours && i < entries; ++c) {
      double count = 0;
      if (!entry(i, &count, &second)) return;
      // The clamp keeps the conversion to an integer defined for huge values, and a count that is
      // not finite becomes 0, which ends the polygon below.
      const int64_t n = std::isfinite(count) ? static_cast<int64_t>(std::trunc(std::clamp(count, -1.0, 1e9))) : 0;
      // Steps over the count and the entry after it. A lone contour of 4 points thus takes 7
      // entries: contour count, point count, the passed entry and 4 points. Nothing closes the
      // line, so the data must repeat the first point to get a closed shape.
      i += 2;
      if (n < 2 || i + n > entries) {
        i = entries;
        break;
      }
      for (int64_t k = 0; k < n; ++k) {
        double h = 0, v = 0;
        if (!entry(static_cast<int32_t>(i + k), &h, &v)) return;
        if (k == 0) {
          tb::MoveTo(Round16(h * gPer.s + gPer.oh), Round16(v * gPer.s + gPer.ov));
        } else {
          tb::LineTo(RoundPix(h * gPer.s + gPer.oh), RoundPix(v * gPer.s + gPer.ov));
        }
      }
      i += static_cast<int32_t>(n);
    }
    if (single) return;
  }
}

// One record of the plan's display list; returns the bytes to advance (0: stop).
int32_t PreviewRecord(const uint8_t* rec, int32_t left) {
  if (left < 16) return 0;
  uint8_t kind = rec[0], flags = rec[1], pen = rec[2];
  int32_t key = 0, size = 0;
  std::memcpy(&key, rec + 8, 4);
  std::memcpy(&size, rec + 12, 4);
  if (size < 16 || size > left) return 0;
  tb::PenNormal();
  if (pen != 0) SetPenFore(pen);
  switch (kind) {
    case 1:
      // A record of this kind with a negative key is not drawn but is still stepped over.
      if (key >= 0) PointLine(rec, size, 16);
      break;
    case 2: {
      Coord c{}, b{};
      double sweep = 0;
      if (!ReadAt(rec, size, 16, &c) || !ReadAt(rec, size, 32, &b) || !ReadAt(rec, size, 48, &sweep)) break;
      // The radius is measured in plan coordinates, then brought to plan pixels and preview pixels
      // by the horizontal scale alone.
      const double r = std::hypot(b.x - c.x, b.y - c.y) / gPer.kx * gPer.s;
      double deg = sweep * kPerDegPerRad;
      if (deg < 0) deg += 360;
      double start = std::atan2(b.y - c.y, b.x - c.x) * kPerDegPerRad;
      if (start < 0) start += 360;
      // The starting angle is the angle of b less the sweep, kept within 0 to 360: b at 30 degrees
      // with a sweep of 90 gives -60, so 300.
      start -= deg;
      if (start < 0) start += 360;
      const tb::Point m = ToPreview(c);
      const tb::Rect sq{Round16(m.v - r), Round16(m.h - r), Round16(m.v + r + 1), Round16(m.h + r + 1)};
      if (std::isfinite(r)) tb::FrameArc(&sq, Round16(start), Round16(deg));
      break;
    }
    case 3: {
      Coord c{};
      double r = 0;
      if (!ReadAt(rec, size, 16, &c) || !ReadAt(rec, size, 32, &r)) break;
      const tb::Point a = ToPreview(Coord{c.x - r, c.y + r}), b = ToPreview(Coord{c.x + r, c.y - r});
      // A rectangle's right and bottom edges lie outside it, hence the extra pixel.
      const tb::Rect sq{a.v, a.h, static_cast<int16_t>(b.v + 1), static_cast<int16_t>(b.h + 1)};
      tb::FrameOval(&sq);
      break;
    }
    case 7: {
      tb::Point p{};
      if (ReadAt(rec, size, 16, &p)) PreviewLine(PlanPixToPreview(p.h, p.v), PlanPixToPreview(p.h, p.v));
      break;
    }
    case 8: case 9: case 10: {
      int32_t n = 0;
      if (!ReadAt(rec, size, 20, &n) || n < 0) break;
      if (flags == 3) tb::PenSize(2, 2);
      // Segments are 8 bytes each from offset 24. The size test stops the loop when the stored
      // count promises more than the record holds.
      for (int32_t k = 0; k < n && 24 + 8 * (k + 1) <= size; ++k) PointLine(rec, size, 24 + 8 * k);
      break;
    }
    case 17: case 18: {
      // Here the step comes from the record's own data instead of its size, so it gets the same
      // limits: at least 16 and no more than what is left.
      int32_t skip = 0;
      if (!ReadAt(rec, size, 16, &skip) || skip < 16 || skip > left) return 0;
      return skip;
    }
    case 19: case 21: {
      int16_t n = 0;
      if (ReadAt(rec, size, 16, &n) && n > 0) PreviewPolygons(rec, size, kind == 19 ? 24 : 32, n, false);
      break;
    }
    // Only the header is passed over, whatever size the record gives, so the bytes behind it are
    // read as records in their own right.
    case 20: case 22: case 28: case 29: case 30: case 47: case 48: return 16;
    case 49: {
      int32_t n = 0;
      if (key >= 0 && ReadAt(rec, size, 20, &n) && n > 0) PreviewPolygons(rec, size, 24, n, true);
      break;
    }
    case 51: {
      double h1 = 0, v1 = 0, h2 = 0, v2 = 0;
      if (key < 0 || !ReadAt(rec, size, 32, &h1) || !ReadAt(rec, size, 40, &v1) || !ReadAt(rec, size, 48, &h2) ||
          !ReadAt(rec, size, 56, &v2)) {
        break;
      }
      PreviewLine(PlanPixToPreview(std::round(h1), std::round(v1)), PlanPixToPreview(std::round(h2), std::round(v2)));
      PointLine(rec, size, 16);
      break;
    }
    default: break;
  }
  return size;
}

// The plan window's display lists (fill, room, main, top) replayed through the preview mapping.
void DrawPlanInPreview() {
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  ViewHolder* holder = plan != nullptr ? GetViewHolder(plan) : nullptr;
  if (!gPer.mapped || holder == nullptr || holder->sel == nullptr ||
      tb::GetHandleSize(holder->sel) < static_cast<int32_t>(sizeof(SelContext))) {
    return;
  }
  // The list headers are copied out, so the loop does not depend on the selection's handle staying
  // in place while it draws.
  DispList lists[kDispListCount];
  std::memcpy(lists, reinterpret_cast<const SelContext*>(*holder->sel)->disp, sizeof lists);
  for (const DispList& list : lists) {
    if (list.data == nullptr) continue;
    // The used length is held to the handle's real size, and the handle stays locked while base
    // points into it. A bad record ends its own list only; the next list is still drawn.
    const int32_t used = std::min(list.used, tb::GetHandleSize(list.data));
    tb::HLock(list.data);
    const auto* base = reinterpret_cast<const uint8_t*>(*list.data);
    for (int32_t at = 0; at < used;) {
      const int32_t step = PreviewRecord(base + at, used - at);
      if (step <= 0) break;
      at += step;
    }
    tb::HUnlock(list.data);
  }
  tb::PenNormal();
  // Records leave their pen colour behind, so black is set again for what the dialog draws next.
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
}

// Null means that the plan has not been replayed yet. It is dropped when the dialog opens and
// closes, so a later opening shows the plan as it is then.
tb::PicHandle gPlanPicture = nullptr;

void DisposePlanPicture() {
  if (gPlanPicture != nullptr) tb::KillPicture(gPlanPicture);
  gPlanPicture = nullptr;
}

// The preview white with the plan's drawing and the frame: replayed once and kept as a picture of
// the dialog's pixels, which later redraws show.
void DrawPreviewFrame() {
  tb::Rect grown = gPer.prev;
  tb::InsetRect(&grown, static_cast<int16_t>(-GetEdgeWidth()), static_cast<int16_t>(-GetEdgeHeight()));
  // Showing the picture also wipes the marks, so DrawAllMarks has to follow.
  if (gPlanPicture != nullptr) {
    tb::DrawPicture(gPlanPicture, &grown);
    return;
  }
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor back{};
  tb::GetBackColor(&back);
  tb::RGBBackColor(&white);
  tb::EraseRect(&gPer.prev);
  tb::RGBBackColor(&back);
  ClipToPreview();
  DrawPlanInPreview();
  ClipToPort();
  DrawSunkenFrame(&gPer.prev, true);
  // Taken before any mark is drawn; otherwise the marks would be part of the picture and XOR could
  // not remove them.
  gPlanPicture = MakePictFromRect(&grown);
  tb::ValidRect(&grown);
}

// Call this only on a freshly painted preview: it takes all marks as gone, so a mark still on the
// screen would be erased instead of drawn.
void DrawAllMarks() {
  gPer.marksShown = gPer.coneShown = gPer.sunShown = false;
  PlaceSunMark();
  XorSunMark();
  XorCamTarget();
  CalcViewCone();
  XorViewCone();
}

// Brings the marks in line with an edited item. The cases share one order: erase what is shown,
// change the values, draw again. Heights and cone angle affect only the cone, so the camera and
// target marks are left alone there.
void HandleItem(int16_t item) {
  switch (item) {
    case kPerPreview:
      DrawPreviewFrame();
      DrawAllMarks();
      break;
    case kPerCamZ:
    case kPerTgtZ:
    case kPerCone:
      if (gPer.coneShown) XorViewCone();
      CalcViewCone();
      XorViewCone();
      break;
    case kPerDist: {
      if (gPer.coneShown) XorViewCone();
      if (gPer.marksShown) XorCamTarget();
      const double now = GetDItemValue(kPerDist);
      if (gPer.lastDist > kPerEps) {
        // Moves the camera along its line from the target: target (0, 0), camera (3, 4), old
        // distance 5 and new distance 10 give (6, 8). From a distance of about 0 there is no
        // direction to scale, so the camera stays on the target, but lastDist keeps the new value
        // and a later direction edit uses it.
        gPer.cam.x = gPer.tgt.x + (gPer.cam.x - gPer.tgt.x) * now / gPer.lastDist;
        gPer.cam.y = gPer.tgt.y + (gPer.cam.y - gPer.tgt.y) * now / gPer.lastDist;
      } else {
        gPer.cam = gPer.tgt;
      }
      gPer.lastDist = now;
      XorCamTarget();
      CalcViewCone();
      XorViewCone();
      break;
    }
    case kPerDir: {
      if (gPer.coneShown) XorViewCone();
      if (gPer.marksShown) XorCamTarget();
      const double a = GetDItemValue(kPerDir) / kPerDegPerRad;
      // Turns the camera round the target at the stored distance: 90 degrees and distance 5 put it
      // 5 above the target in plan.
      gPer.cam = Coord{gPer.tgt.x + gPer.lastDist * std::cos(a), gPer.tgt.y + gPer.lastDist * std::sin(a)};
      XorCamTarget();
      CalcViewCone();
      XorViewCone();
      break;
    }
    case kPerSunAz:
      if (gPer.sunShown) XorSunMark();
      PlaceSunMark();
      XorSunMark();
      break;
    default: break;
  }
}

void TrackPreviewPress() {
  tb::Point m{};
  tb::GetMouse(&m);
  // What is dragged is decided once, at the press, so passing over another mark does not change
  // it. The cone is hidden during a camera or target drag and calculated once at the end.
  const int16_t what = HitTestPreview(m.h, m.v);
  const bool moving = what != 1;
  if (moving && gPer.coneShown) XorViewCone();
  // An impossible starting point makes the first mouse position count as a move.
  tb::Point last{-32768, -32768};
  do {
    tb::GetMouse(&m);
    // In this loop continue goes to the StillDown test, so a mouse that is outside or at rest is
    // polled again until the button is released.
    if (!tb::PtInRect(m, &gPer.prev) || (m.h == last.h && m.v == last.v)) continue;
    last = m;
    if (what == 1) {
      // The angle stays between -180 and 180 in the item while dragging; it goes through
      // ReduceAngle360 when the settings are stored.
      double a = std::atan2(-(m.v - gPer.centre.v), m.h - gPer.centre.h) * kPerDegPerRad;
      if (std::fabs(a - GetDItemValue(kPerSunAz)) < kPerEps) continue;
      if (gPer.sunShown) XorSunMark();
      SetDItemValue(kPerSunAz, false, a);
      PlaceSunMark();
      XorSunMark();
      continue;
    }
    if (!gPer.mapped) continue;
    if (gPer.marksShown) XorCamTarget();
    const Coord p = FromPreview(m);
    if (what == 2) {
      gPer.cam = p;
    } else if (what == 3) {
      gPer.tgt = p;
    } else {
      // A press on no mark swings the camera round the target at a fixed distance. The key is read
      // on each move, so pressing it during the drag lets the camera go freely to the mouse.
      const double a = std::atan2(p.y - gPer.tgt.y, p.x - gPer.tgt.x);
      if (KeyIsDown(kCameraKey)) gPer.cam = p;
      else gPer.cam = Coord{gPer.tgt.x + gPer.lastDist * std::cos(a), gPer.tgt.y + gPer.lastDist * std::sin(a)};
    }
    ShowCamDirection();
    ShowCamDistance();
    XorCamTarget();
  } while (tb::StillDown());
  if (moving) {
    CalcViewCone();
    XorViewCone();
  }
}

}  // namespace

// Tests against the places where the marks were last drawn. The order settles overlaps: sun (1),
// then camera (2), then target (3), and 4 for anywhere else. A held key picks camera or target
// wherever the press is, but not over the sun mark.
int16_t HitTestPreview(int16_t h, int16_t v) {
  const tb::Point p{v, h};
  if (tb::PtInRect(p, &gPer.sunRect)) return 1;
  const tb::Rect camBox{static_cast<int16_t>(gPer.camPt.v - 4), static_cast<int16_t>(gPer.camPt.h - 4),
                        static_cast<int16_t>(gPer.camPt.v + 4), static_cast<int16_t>(gPer.camPt.h + 4)};
  if (tb::PtInRect(p, &camBox) || KeyIsDown(kCameraKey)) return 2;
  if (tb::PtInRect(p, &gPer.tgtRect) || KeyIsDown(kTargetKey)) return 3;
  return 4;
}

// Returns 1 for OK, 0 for a change to the parallel dialog, and 2 for Cancel or when the dialog
// cannot be shown.
uint8_t PerspSettingsDlg(Proj3DSettings* settings, int16_t mode) {
  (void)mode;
  if (settings == nullptr) return 2;
  // Drawing the marks changes the clip region, so the one found on entry is kept and set again at
  // the end.
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  tb::DialogPtr dialog = OpenDlg(kPerspDlg, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    if (savedClip != nullptr) tb::DisposeRgn(savedClip);
    return 2;
  }
  gPer = PerspState{};
  DisposePlanPicture();
  gPer.dialog = dialog;
  tb::SetPort(dialog);
  SetWinPenPalette(dialog);
  // The callbacks only queue the item number; HandleItem does the work from the loop below, after
  // ModalDialog has returned.
  for (int16_t i : {kPerDist, kPerDir, kPerCamZ, kPerTgtZ, kPerSunAz, kPerCone}) SetDItemProc(i, PushPendingItem);
  SetDItemDrawProc(kPerPreview, PushVisibleItem);
  for (int16_t i = 16; i <= 23; ++i) SetDItemSmallFont(i);
  for (int16_t i = 6; i <= 13; ++i) SetDItemSmallFont(i);
  ShowDlg();
  GetDItemRect(dialog, kPerPreview, &gPer.prev);
  tb::InsetRect(&gPer.prev, GetEdgeWidth(), GetEdgeHeight());
  gPer.centre = tb::Point{static_cast<int16_t>((gPer.prev.top + gPer.prev.bottom) / 2),
                          static_cast<int16_t>((gPer.prev.left + gPer.prev.right) / 2)};
  // Needs the final preview rectangle, so it comes after the inset. The items and positions are
  // filled in next, because the marks are computed from them.
  SetUpMapping();
  SetDItemValue(kPerSunAz, false, ReduceAngle360(settings->sunAzimuth));
  SetDItemValue(kPerSunAlt, false, settings->sunAltitude);
  SetDItemValue(kPerCone, false, settings->viewCone);
  SetDItemValue(kPerRoll, false, settings->rollAngle);
  SetDItemValue(kPerCamZ, false, settings->viewPoint.z);
  SetDItemValue(kPerTgtZ, false, settings->targetPoint.z);
  gPer.cam = Coord{settings->viewPoint.x, settings->viewPoint.y};
  gPer.tgt = Coord{settings->targetPoint.x, settings->targetPoint.y};
  ShowCamDistance();
  ShowCamDirection();
  DrawPreviewFrame();
  DrawAllMarks();
  // Anything queued while the items were being filled is dropped, since the preview has just been
  // drawn with those values.
  ClearPendingItems();
  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    tb::SetPort(dialog);
    if (item == kPerPreview) {
      TrackPreviewPress();
    } else if (item == kPerSun) {
      // The sun dialog works on local copies, so its Cancel leaves the items and the mark
      // unchanged.
      double az = ReduceAngle360(GetDItemValue(kPerSunAz)), alt = GetDItemValue(kPerSunAlt);
      const bool ok = SunPositionDlg(CurSunPosState(), &az, &alt);
      tb::SetPort(dialog);
      if (ok) {
        if (gPer.sunShown) XorSunMark();
        SetDItemValue(kPerSunAz, false, ReduceAngle360(az));
        SetDItemValue(kPerSunAlt, false, alt);
        PlaceSunMark();
        XorSunMark();
      }
    }
    // The queue is emptied before the loop tests for its end, so a distance or direction edited
    // just before OK still moves the camera before its position is stored.
    int16_t pending = 0;
    while (PopPendingItem(&pending)) HandleItem(pending);
  } while (item != kPerOK && item != kPerCancel && item != kPerParallel);
  // Changing to the parallel dialog stores the edits just as OK does; only the perspective flag
  // differs, and the caller's loop uses it to choose the next dialog.
  if (item != kPerCancel) {
    CountModification();
    settings->viewPoint = Coord3D{gPer.cam.x, gPer.cam.y, GetDItemValue(kPerCamZ)};
    settings->targetPoint = Coord3D{gPer.tgt.x, gPer.tgt.y, GetDItemValue(kPerTgtZ)};
    settings->rollAngle = GetDItemValue(kPerRoll);
    settings->viewCone = GetDItemValue(kPerCone);
    settings->perspective = item == kPerOK ? 1 : 0;
    settings->sunAzimuth = ReduceAngle360(GetDItemValue(kPerSunAz));
    settings->sunAltitude = GetDItemValue(kPerSunAlt);
  }
  CloseDlg();
  DisposePlanPicture();
  gPer.prev = tb::Rect{};
  gPer.dialog = nullptr;
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  }
  return item == kPerOK ? 1 : item == kPerParallel ? 0 : 2;
}

// Keeps showing dialogs until one ends with 1 (accepted) or 2 (cancelled). Cancel undoes the edits
// of all the dialogs shown, not just the last. changed is set to 1 on acceptance and otherwise
// left untouched.
bool DoProjSettings(Proj3DSettings* settings, uint8_t* changed, int16_t mode) {
  if (settings == nullptr) return false;
  // What Cancel puts back. Without them the dialogs are not shown: a Cancel that cannot restore
  // would keep the edits.
  auto* copy = reinterpret_cast<Proj3DSettings*>(tb::NewPtr(static_cast<tb::Size>(sizeof(Proj3DSettings))));
  if (copy == nullptr) return false;
  std::memcpy(copy, settings, sizeof *settings);
  // The sun position, the light and the view key list lie outside the settings record, so each
  // needs its own copy.
  const SunPosState sun = *CurSunPosState();
  const Light3DSettings light = *CurLight3D();
  ViewKeyListCopy keys{};
  if (!SaveViewKeyList(&keys)) {
    tb::DisposePtr(reinterpret_cast<tb::Ptr>(copy));
    return false;
  }
  uint8_t result = 0;
  do {
    result = settings->perspective != 0 ? PerspSettingsDlg(settings, mode) : ParallelSettingsDlg(settings);
  } while (result != 1 && result != 2);
  if (result == 2) {
    std::memcpy(settings, copy, sizeof *settings);
    *CurSunPosState() = sun;
    SetLight3DSettings(light);
    RestoreViewKeyList(&keys);
    ApplyPrefColors3D(false);
  } else {
    // The saved key list is used up exactly once, restored on Cancel or dropped here.
    DropViewKeyListCopy(&keys);
    if (changed != nullptr) *changed = 1;
  }
  tb::DisposePtr(reinterpret_cast<tb::Ptr>(copy));
  return result == 1;
}
